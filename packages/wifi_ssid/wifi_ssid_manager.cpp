/*
 * Asks the host over a method channel for the Wi-Fi name and for the permission to read it, and
 * turns the untyped answers into C++ values. Both permission calls share one decoder. Types are
 * checked before converting, because QVariant would otherwise quietly turn a wrong type into some
 * value.
 */
#include "packages/wifi_ssid/wifi_ssid_manager.h"

#include "packages/channel/method_channel.h"

WifiSsidPermission decodeWifiSsidPermission(const QVariant &answer)
{
    if (answer.isNull())
        return WifiSsidPermission::denied;
    // Refuses booleans and doubles even though they would convert: true would read as 1 and pass
    // for denied.
    if (answer.typeId() != QMetaType::Int && answer.typeId() != QMetaType::LongLong)
        throw ChannelTypeError("wifi_ssid answered a permission state that is no integer");
    switch (answer.toLongLong()) {
    case 0:
        return WifiSsidPermission::granted;
    case 1:
        return WifiSsidPermission::denied;
    case 2:
        return WifiSsidPermission::permanentlyDenied;
    default:
        throw ChannelError(QStringLiteral("INVALID_PERMISSION_STATE"),
                           QStringLiteral("Native wifi_ssid returned an invalid permission state."), answer);
    }
}

WifiSsidManager::WifiSsidManager(MethodChannel &channel)
    : _channel(channel)
{
}

QCoro::Task<std::optional<QString>> WifiSsidManager::getSsid()
{
    const QVariant answer = co_await _channel.invokeMethod(QStringLiteral("getSsid"));
    // Tested before the type, since an empty answer holds no string and would otherwise be
    // reported as a type error.
    if (answer.isNull())
        co_return std::nullopt;
    if (answer.typeId() != QMetaType::QString)
        throw ChannelTypeError("getSsid answered no text");
    co_return answer.toString();
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::checkPermission()
{
    co_return decodeWifiSsidPermission(co_await _channel.invokeMethod(QStringLiteral("checkPermission")));
}

QCoro::Task<WifiSsidPermission> WifiSsidManager::requestPermission()
{
    co_return decodeWifiSsidPermission(co_await _channel.invokeMethod(QStringLiteral("requestPermission")));
}

WifiSsidManager &wifiSsidManager()
{
    // Keeps a reference to the channel until the process ends, so the channel has to live as long.
    static WifiSsidManager instance(MethodChannel::appEnd(QStringLiteral("wifi_ssid")));
    return instance;
}

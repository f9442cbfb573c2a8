#pragma once

#include <QString>
#include <QThreadPool>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>

class MethodChannel;
class PluginRegistrar;

namespace hostwifi {

// The host side of the "wifi_ssid" channel. "getSsid" answers the name of
// the joined Wi-Fi network, or null, read from NetworkManager on one worker
// thread (reads that overlap run one after the other). Reading the name
// takes no permission here, so "checkPermission" and "requestPermission"
// answer 0 (granted) at once. No method reads arguments; other methods are
// not implemented (letter case counts).
class WifiSsidPlugin
{
public:
    static constexpr char channelName[] = "wifi_ssid";
    static constexpr int granted = 0;

    [[nodiscard]] static std::unique_ptr<WifiSsidPlugin> registerWith(PluginRegistrar &registrar);
    // Waits for a read in progress.
    ~WifiSsidPlugin();
    WifiSsidPlugin(const WifiSsidPlugin &) = delete;
    WifiSsidPlugin &operator=(const WifiSsidPlugin &) = delete;

private:
    explicit WifiSsidPlugin(MethodChannel &channel);

    // Throws `ChannelError` for a method it does not have.
    [[nodiscard]] static QCoro::Task<QVariant> handle(QThreadPool &worker, QString method);

    MethodChannel &_channel;
    QThreadPool _worker;
};

} // namespace hostwifi

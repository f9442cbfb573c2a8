#pragma once

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

class MethodChannel;

// Whether the host may read the Wi-Fi network name (on macOS 14 and later
// that takes the user's location authorisation).
enum class WifiSsidPermission { granted, denied, permanentlyDenied };

// The host's permission answer: 0 granted, 1 or null denied, 2 permanently
// denied. Another integer fails with `ChannelError`
// "INVALID_PERMISSION_STATE" carrying the answer; a value that is no integer
// with `ChannelTypeError`.
[[nodiscard]] WifiSsidPermission decodeWifiSsidPermission(const QVariant &answer);

// The application side of the "wifi_ssid" channel. It caches nothing: every
// call asks the host again, and calls are not queued against each other.
// The host's errors fail the calls as they are.
class WifiSsidManager
{
public:
    explicit WifiSsidManager(MethodChannel &channel);

    // None when the computer is on no Wi-Fi network or the name may not be
    // read.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getSsid();
    [[nodiscard]] QCoro::Task<WifiSsidPermission> checkPermission();
    // Answers once the user has decided.
    [[nodiscard]] QCoro::Task<WifiSsidPermission> requestPermission();

private:
    MethodChannel &_channel;
};

// The process-wide manager on the process's "wifi_ssid" channel.
WifiSsidManager &wifiSsidManager();

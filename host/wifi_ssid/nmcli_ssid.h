#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Wi-Fi network name from NetworkManager's command-line tool.
namespace nmcli {

// The name on the first active line of `nmcli -t -f active,ssid dev wifi`
// ("yes:<name>", the name's ':' and '\' escaped with '\'); none when no
// line is active or the active network has no name.
[[nodiscard]] std::optional<QString> activeSsid(const QByteArray &terseOutput);

// Runs `nmcli` from PATH and reads its answer, blocking until it ends (at
// most `timeoutMs`; then it is killed). None when `nmcli` is missing or
// fails, Wi-Fi is off or no network is joined.
[[nodiscard]] std::optional<QString> readActiveSsid(int timeoutMs = 10'000);

} // namespace nmcli

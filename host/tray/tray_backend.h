#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIcon;

namespace hosttray {

// The desktop's side of the status item: an icon in the system tray with a
// tooltip. It installs no menu of its own; every click goes to the owner.
class TrayIconBackend
{
public:
    virtual ~TrayIconBackend() = default;

    virtual void setIcon(const QIcon &icon) = 0;
    virtual void setToolTip(const QString &text) = 0;
    virtual void setVisible(bool visible) = 0;
};

// Makes a backend whose clicks (left or right) call `onClicked`; none when the
// desktop has no tray to put it in.
using TrayBackendFactory =
    std::function<std::unique_ptr<TrayIconBackend>(std::function<void()> onClicked)>;

// Backends over `QSystemTrayIcon` (system_tray_backend.h).
[[nodiscard]] TrayBackendFactory systemTrayBackends();

} // namespace hosttray

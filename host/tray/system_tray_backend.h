#pragma once

#include "host/tray/tray_backend.h"

#include <QSystemTrayIcon>

namespace hosttray {

// The status item as a `QSystemTrayIcon`. A left click is a trigger and a
// right click a context request; with no context menu installed both reach
// `onClicked` and neither opens anything by itself.
class SystemTrayBackend : public TrayIconBackend
{
public:
    explicit SystemTrayBackend(std::function<void()> onClicked);

    void setIcon(const QIcon &icon) override;
    void setToolTip(const QString &text) override;
    void setVisible(bool visible) override;

    [[nodiscard]] QSystemTrayIcon &icon() { return _icon; }

private:
    QSystemTrayIcon _icon;
};

} // namespace hosttray

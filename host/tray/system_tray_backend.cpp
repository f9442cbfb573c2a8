/*
 * Adapts `QSystemTrayIcon` to the tray backend interface: the factory asks whether the desktop has
 * a tray, then builds the icon, whose clicks go to the callback given at construction.
 */
#include "host/tray/system_tray_backend.h"

#include <QIcon>

namespace hosttray {

SystemTrayBackend::SystemTrayBackend(std::function<void()> onClicked)
{
    QObject::connect(&_icon, &QSystemTrayIcon::activated, &_icon,
                     [onClicked = std::move(onClicked)](QSystemTrayIcon::ActivationReason reason) {
                         // Double and middle clicks have reasons of their own and are dropped
                         // here.
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                             onClicked();
                     });
}

void SystemTrayBackend::setIcon(const QIcon &icon)
{
    _icon.setIcon(icon);
}

void SystemTrayBackend::setToolTip(const QString &text)
{
    _icon.setToolTip(text);
}

void SystemTrayBackend::setVisible(bool visible)
{
    _icon.setVisible(visible);
}

TrayBackendFactory systemTrayBackends()
{
    return [](std::function<void()> onClicked) -> std::unique_ptr<TrayIconBackend> {
        // Asked on each call, so a tray that appears later is found by a later call.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return nullptr;
        return std::make_unique<SystemTrayBackend>(std::move(onClicked));
    };
}

} // namespace hosttray

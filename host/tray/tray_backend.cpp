#include "host/tray/tray_backend.h"

#include <QIcon>
#include <QSystemTrayIcon>

namespace hosttray {

namespace {

class SystemTrayBackend : public TrayIconBackend
{
public:
    explicit SystemTrayBackend(std::function<void()> onClicked)
    {
        // A left click is a trigger, a right click a context request; with no
        // context menu installed both reach us and neither opens anything.
        QObject::connect(&_icon, &QSystemTrayIcon::activated, &_icon,
                         [onClicked = std::move(onClicked)](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                                 onClicked();
                         });
    }

    void setIcon(const QIcon &icon) override { _icon.setIcon(icon); }
    void setToolTip(const QString &text) override { _icon.setToolTip(text); }
    void setVisible(bool visible) override { _icon.setVisible(visible); }

private:
    QSystemTrayIcon _icon;
};

} // namespace

TrayBackendFactory systemTrayBackends()
{
    return [](std::function<void()> onClicked) -> std::unique_ptr<TrayIconBackend> {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return nullptr;
        return std::make_unique<SystemTrayBackend>(std::move(onClicked));
    };
}

} // namespace hosttray

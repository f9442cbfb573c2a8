#pragma once

#include "host/tray/tray_backend.h"
#include "host/tray/tray_menu.h"
#include "host/tray/tray_status_item.h"

#include <QString>
#include <QVariant>

#include <memory>

class MethodChannel;
class PluginRegistrar;

namespace hosttray {

// The host side of the "tray" channel. It owns the status item and the
// menu the application last sent; a click on the item opens nothing by
// itself but sends "onMenuRequested", and the application answers with
// "openMenu", so the menu shown is always the newest one.
//
// "show" {icon, toolTip, title, menu} → whether the item shows them;
// "setTitle" {title} → false without an item; "hide" → true; "openMenu" →
// false without an item or a menu. A chosen row is sent as
// "onMenuItemSelected" {"id"}. Failures are answered false, never as
// errors; other methods are not implemented.
class TrayPlugin
{
public:
    static constexpr char channelName[] = "tray";

    // Builds the plug-in on the registrar's "tray" channel; it answers calls
    // until it is destroyed.
    [[nodiscard]] static std::unique_ptr<TrayPlugin> registerWith(PluginRegistrar &registrar,
                                                                  TrayBackendFactory backends = systemTrayBackends());
    ~TrayPlugin();
    TrayPlugin(const TrayPlugin &) = delete;
    TrayPlugin &operator=(const TrayPlugin &) = delete;

    // Answers one call of the channel; throws `ChannelError` only for a
    // method it does not have.
    [[nodiscard]] QVariant handle(const QString &method, const QVariant &argument);

    [[nodiscard]] const TrayStatusItem *statusItem() const { return _statusItem.get(); }
    [[nodiscard]] const TrayMenu *menu() const { return _menu.get(); }

private:
    TrayPlugin(MethodChannel &channel, TrayBackendFactory backends);

    [[nodiscard]] bool show(const QVariant &argument);
    [[nodiscard]] bool setTitle(const QVariant &argument);
    void hide();
    [[nodiscard]] bool openMenu();
    // Drops the current menu (closing it if open) for `menu`.
    void replaceMenu(std::unique_ptr<TrayMenu> menu);
    void send(const QString &method, const QVariant &argument = {});

    MethodChannel &_channel;
    TrayBackendFactory _backends;
    std::unique_ptr<TrayStatusItem> _statusItem;
    std::unique_ptr<TrayMenu> _menu;
};

} // namespace hosttray

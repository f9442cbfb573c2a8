/*
 * Answers the tray calls of a method channel and sends menu requests and row choices back over it.
 * `show` creates the status item when there is none, otherwise updates it, and may swap the menu;
 * `hide` drops both. The status item may still refer to an open menu, so menus are exchanged
 * through `replaceMenu`, which detaches the old one first.
 */
#include "host/tray/tray_plugin.h"

#include "host/channel_answers.h"
#include "host/plugin_registrar.h"

#include "packages/channel/method_channel.h"

#include <QVariantMap>

#include <exception>

namespace hosttray {

namespace {

QString titleOf(const QVariant &argument)
{
    const QVariant title = argument.toMap().value(QStringLiteral("title"));
    return title.typeId() == QMetaType::QString ? title.toString() : QString();
}

} // namespace

std::unique_ptr<TrayPlugin> TrayPlugin::registerWith(PluginRegistrar &registrar, TrayBackendFactory backends)
{
    std::unique_ptr<TrayPlugin> plugin(
        new TrayPlugin(registrar.methodChannel(QLatin1String(channelName)), std::move(backends)));
    // The handler holds a bare pointer while the caller owns the plug-in; the destructor clears
    // the handler before the rest is torn down, so no call reaches a dead object.
    TrayPlugin *raw = plugin.get();
    raw->_channel.setHandler(answerAtOnce(
        [raw](const QString &method, const QVariant &argument) { return raw->handle(method, argument); }));
    return plugin;
}

TrayPlugin::TrayPlugin(MethodChannel &channel, TrayBackendFactory backends)
    : _channel(channel)
    , _backends(std::move(backends))
{
}

TrayPlugin::~TrayPlugin()
{
    _channel.setHandler({});
    hide();
}

QVariant TrayPlugin::handle(const QString &method, const QVariant &argument)
{
    // A standard exception from a tray call is answered with `false`. The throw for an unknown
    // method stands outside the block, so it passes on to the caller.
    try {
        if (method == QLatin1String("show"))
            return show(argument);
        if (method == QLatin1String("setTitle"))
            return setTitle(argument);
        if (method == QLatin1String("hide")) {
            hide();
            return true;
        }
        if (method == QLatin1String("openMenu"))
            return openMenu();
    } catch (const std::exception &) {
        return false;
    }
    throw notImplemented(method + QStringLiteral(" is not a tray method"));
}

bool TrayPlugin::show(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap arguments = argument.toMap();
    if (!_statusItem) {
        // The item stays even when this call fails below.
        _statusItem = TrayStatusItem::create(_backends, [this] { send(QStringLiteral("onMenuRequested")); });
        if (!_statusItem)
            return false;
    }
    const QVariant icon = arguments.value(QStringLiteral("icon"));
    // Without an icon map the current image stays; one that yields no image ends the call before
    // tooltip, title and menu change.
    if (icon.typeId() == QMetaType::QVariantMap) {
        const std::optional<QIcon> image = makeTrayImage(icon.toMap());
        if (!image)
            return false;
        _statusItem->setImage(*image);
    }
    const QVariant toolTip = arguments.value(QStringLiteral("toolTip"));
    // Unlike the icon, a tooltip or title that is missing or no string clears the earlier text.
    _statusItem->setToolTip(toolTip.typeId() == QMetaType::QString ? toolTip.toString() : QString());
    _statusItem->setTitle(titleOf(argument));
    // Anything but a list of maps keeps the current menu; an empty list counts as valid and
    // installs a menu without rows.
    if (const std::optional<QVariantList> items = trayItemMaps(arguments.value(QStringLiteral("menu")))) {
        replaceMenu(std::make_unique<TrayMenu>(
            *items, [this](qint64 id) { send(QStringLiteral("onMenuItemSelected"), QVariantMap{{"id", id}}); },
            [this] {
                if (_statusItem)
                    _statusItem->detachMenu();
            }));
    }
    return true;
}

bool TrayPlugin::setTitle(const QVariant &argument)
{
    if (!_statusItem)
        return false;
    _statusItem->setTitle(titleOf(argument));
    return true;
}

void TrayPlugin::hide()
{
    // The menu goes first, while the status item is still there to be detached from it.
    replaceMenu(nullptr);
    _statusItem.reset();
}

bool TrayPlugin::openMenu()
{
    if (!_statusItem || !_menu)
        return false;
    _statusItem->openMenu(*_menu);
    return true;
}

void TrayPlugin::replaceMenu(std::unique_ptr<TrayMenu> menu)
{
    if (_statusItem && _menu && _statusItem->attachedMenu() == _menu.get())
        _statusItem->detachMenu();
    // This destroys the old menu, possibly inside one of its own callbacks; `~TrayMenu` then puts
    // off deleting the widget.
    _menu = std::move(menu);
}

void TrayPlugin::send(const QString &method, const QVariant &argument)
{
    sendWithoutAnswer(_channel, method, argument);
}

} // namespace hosttray

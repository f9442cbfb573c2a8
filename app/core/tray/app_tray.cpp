/*
 * Turns a snapshot of the application's state into a tray icon, tooltip, title and menu, and hands
 * them to the tray. update() builds the whole spec anew each time, shows it, and then sets the
 * title; updateTitle() can also run alone when just the traffic changes. Menu rows hold closures
 * that run later, on a click, so they own copies of what they need and act through the shared
 * `TrayReader`. After shutdown() has set its flag, new updates return without touching the tray.
 */
#include "app/core/tray/app_tray.h"

#include "app/foundation/text/common_print.h"
#include "app/foundation/text/message_lookup.h"
#include "app/common/input/shortcut_labels.h"
#include "app/common/proxies/delay_text.h"
#include "app/core/window/window.h"
#include "app/enum/enum_labels.h"
#include "packages/tray/tray.h"

namespace {

const QString trayAppName = QStringLiteral("Larkmoor");

QString message(const char *key)
{
    return lookupMessage(QString::fromLatin1(key));
}

// The show row's step; nobody awaits it, so its failure is logged here.
QCoro::Task<void> showWindowFromTray(Window *window)
{
    // An exception left to escape would end up in a task whose result nobody reads.
    try {
        co_await window->show();
    } catch (...) {
        commonPrint().log(QStringLiteral("Tray: showing the window failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

// Outside the coroutine: GCC 12 mishandles the temporaries of a conditional
// between two strings inside a coroutine frame and releases a title string
// that is still in use.
QString titleText(bool showTrayTitle, const Traffic &traffic)
{
    return showTrayTitle ? traffic.trayTitle() : QString();
}

} // namespace

// Both objects are kept by reference and must outlive this one.
AppTray::AppTray(Tray &tray, Window &window)
    : _tray(tray)
    , _window(window)
{
}

// Safe mode gives "assets/images/tray/macos/status_4.png", and normal mode "status_1.png" in the
// same folder.
QString AppTray::getTrayIcon(bool safeMode)
{
    return QStringLiteral("assets/images/tray/macos") + QStringLiteral("/status_") + QString::number(safeMode ? 4 : 1)
        + QStringLiteral(".png");
}

// The parameters are taken by value because the coroutine may still be suspended after the
// caller's own objects are gone.
QCoro::Task<void> AppTray::update(std::shared_ptr<TrayReader> read, Traffic traffic, TrayState state)
{
    // A late update would otherwise bring back the icon that shutdown() hides.
    if (_isShutdown)
        co_return;
    TraySpec item = _buildSpec(read, state);
    co_await _tray.show(std::move(item));
    // Passes through the shutdown check again, since shutdown() may have run while show() was
    // suspended.
    co_await updateTitle(state.showTrayTitle, traffic);
}

TraySpec AppTray::_buildSpec(const std::shared_ptr<TrayReader> &read, const TrayState &state) const
{
    TraySpec item;
    item.icon.asset = getTrayIcon(state.safeMode);
    // macOS draws a template image from its alpha channel alone and tints it to suit the menu bar.
    item.icon.isTemplate = true;
    item.icon.size = 18;
    item.icon.position = TrayIconPosition::leading;
    item.toolTip = state.safeMode ? lookupMessage(QStringLiteral("safeModeAppTitle"), {trayAppName}) : trayAppName;
    item.menu = _buildMenu(read, state);
    return item;
}

QCoro::Task<void> AppTray::updateTitle(bool showTrayTitle, Traffic traffic)
{
    if (_isShutdown)
        co_return;
    // With the option off an empty string is still sent, so that a title set earlier is replaced.
    QString title = titleText(showTrayTitle, traffic);
    co_await _tray.setTitle(std::move(title));
}

QCoro::Task<void> AppTray::shutdown()
{
    // Set before the first suspension, so an update that starts while hide() is pending already
    // sees it.
    _isShutdown = true;
    co_await _tray.hide();
}

// Each handler that captures `read` holds a share of it, which keeps the reader alive as long as
// the menu exists.
std::vector<TrayMenuItem> AppTray::_buildMenu(const std::shared_ptr<TrayReader> &read, const TrayState &state) const
{
    std::vector<TrayMenuItem> menu;
    // The show row captures this pointer instead of `this`, so it depends on the window's lifetime
    // and not on the AppTray's.
    Window *window = &_window;
    menu.emplace_back(TrayMenuAction{message("show"), _shortcut(state, HotAction::view), true,
                                     [window] { static_cast<void>(showWindowFromTray(window)); }});
    // The tick stays off in both states; the label carries the state by naming what a click will
    // do, "stop" while running.
    menu.emplace_back(TrayMenuCheckbox{message(state.isStart ? "stop" : "start"), false,
                                       _shortcut(state, HotAction::start), true, [read] { read->toggleRunning(); }});
    menu.emplace_back(TrayMenuCheckbox{message("speedStatistics"), state.showTrayTitle, std::nullopt, true,
                                       [read] { read->updateSpeedStatistics(); }});
    menu.emplace_back(TrayMenuSeparator{});

    struct ModeRow
    {
        Mode mode;
        const char *label;
        HotAction action;
    };
    for (const ModeRow &row : {ModeRow{Mode::rule, "rule", HotAction::ruleMode},
                               ModeRow{Mode::global, "global", HotAction::globalMode},
                               ModeRow{Mode::direct, "direct", HotAction::directMode}}) {
        // Copied because `row` refers into the loop's temporary list, which is gone by the time
        // the handler runs.
        const Mode mode = row.mode;
        menu.emplace_back(TrayMenuCheckbox{message(row.label), state.mode == mode, _shortcut(state, row.action), true,
                                           [read, mode] { read->changeMode(mode); }});
    }
    menu.emplace_back(TrayMenuSeparator{});

    // Adds its own trailing separator, so that an empty group list does not leave two separators
    // in a row.
    _buildGroupMenu(menu, read, state);

    // These two switches and their separator appear only while running; the rows below are present
    // in either state.
    if (state.isStart) {
        menu.emplace_back(TrayMenuCheckbox{message("tun"), state.tunEnable, _shortcut(state, HotAction::tun), true,
                                           [read] { read->updateTun(); }});
        menu.emplace_back(TrayMenuCheckbox{message("systemProxy"), state.systemProxy,
                                           _shortcut(state, HotAction::proxy), true,
                                           [read] { read->updateSystemProxy(); }});
        menu.emplace_back(TrayMenuSeparator{});
    }
    menu.emplace_back(TrayMenuCheckbox{message("autoLaunch"), state.autoLaunch, std::nullopt, true,
                                       [read] { read->updateAutoLaunch(); }});
    menu.emplace_back(TrayMenuAction{message("copyEnvVar"), _shortcut(state, HotAction::copyEnv), true,
                                     [read] { read->copyProxyEnv(); }});
    menu.emplace_back(TrayMenuSeparator{});
    menu.emplace_back(
        TrayMenuAction{message("exit"), _shortcut(state, HotAction::exit), true, [read] { read->handleExit(); }});
    return menu;
}

void AppTray::_buildGroupMenu(std::vector<TrayMenuItem> &menu, const std::shared_ptr<TrayReader> &read,
                              const TrayState &state) const
{
    if (state.groups.isEmpty())
        return;
    // Read once per build, so all submenus show delays from the same snapshot.
    const TrayDelays delays = read->trayDelays();
    for (const Group &group : state.groups) {
        const std::optional<QString> selected = read->selectedProxyName(group.name);
        menu.emplace_back(_buildGroupSubmenu(read, group, delays.value(group.name), selected));
    }
    // The handler needs its own list, since `state` belongs to the update that built this menu. A
    // click tests the groups as they were at that time.
    const QList<Group> groups = state.groups;
    menu.emplace_back(TrayMenuAction{label(HotAction::delayTest), _shortcut(state, HotAction::delayTest), true,
                                     [read, groups] { read->delayTestGroups(groups); }});
    menu.emplace_back(TrayMenuSeparator{});
}

TrayMenuSubmenu AppTray::_buildGroupSubmenu(const std::shared_ptr<TrayReader> &read, const Group &group,
                                            const OrderedMap<QString, qint64> &delays,
                                            const std::optional<QString> &selected)
{
    // Keeps a proxy without a delay entry apart from one whose recorded value is 0: the first
    // shows no text, the second a failure text.
    const auto delayOf = [&](const QString &name) -> std::optional<qint64> {
        if (const qint64 *found = delays.find(name))
            return *found;
        return std::nullopt;
    };
    TrayMenuSubmenu submenu;
    submenu.label = group.name;
    // The group's own row shows the delay of its selected proxy, or nothing when none is selected.
    submenu.detail = selected ? _delayText(delayOf(*selected)) : std::nullopt;
    const QString groupName = group.name;
    for (const Proxy &member : group.all) {
        const QString proxyName = member.name;
        // Ticked by comparing names with the selection; without a selection no row is ticked.
        submenu.items.emplace_back(TrayMenuCheckbox{proxyName, selected && *selected == proxyName,
                                                    _delayText(delayOf(proxyName)), true,
                                                    [read, groupName, proxyName] {
                                                        read->changeProxy(groupName, proxyName);
                                                    }});
    }
    return submenu;
}

// A delay of 120 gives "120". -1 is passed on to delayFailureText() as it is, while 0 and other
// negatives such as -5 are passed as 0.
std::optional<QString> AppTray::_delayText(std::optional<qint64> delay)
{
    if (!delay)
        return std::nullopt;
    if (*delay < 1)
        return delayFailureText(*delay == -1 ? -1 : 0);
    return QString::number(*delay);
}

std::optional<QString> AppTray::_shortcut(const TrayState &state, HotAction action)
{
    const HotKeyAction *binding = state.hotKeys.find(action);
    // An action may have an entry without a key assigned; both cases show no shortcut.
    if (!binding || !binding->key)
        return std::nullopt;
    return ShortcutLabels().text(binding->modifiers, quint32(*binding->key));
}

AppTray &appTray()
{
    // Built on the first call, which is also when tray() and appWindow() are called; later calls
    // return the same object.
    static AppTray instance(tray(), appWindow());
    return instance;
}

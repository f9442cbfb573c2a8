/*
 * Turns what the user picks on the settings screens into writes of the provider cells that hold
 * the settings. A typical setter copies the cell's current record, changes one field or a few that
 * belong together, and hands the copy back through the notifier's `update`, so the neighbouring
 * fields survive. The list settings and the service order first pass through pure helpers that
 * drop duplicates or move entries. A few methods also answer the caller: the proxies style setters
 * and `addPrimaryColor` say whether anything changed, and the location permission request is a
 * coroutine.
 */
#include "app/actions/settings_action.h"

#include "app/common/input/hot_key_bindings.h"
#include "app/core/probes/service_probes.h"
#include "app/providers/service_status.h"
#include "app/providers/settings_cells.h"
#include "app/foundation/base/collection_helpers.h"
#include "app/foundation/text/text_helpers.h"
#include "app/models/log.h"
#include "app/models/theme_colors.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/foundation/text/common_print.h"

#include "packages/channel/method_channel.h"

#include "platform/cells/cells.h"

#include <algorithm>

namespace {

// Stores `change` applied to a copy of the cell's value; the cell keeps an
// equal result to itself.
template <class Notifier, class Change>
void changeCell(cells::ProviderContainer &container, const cells::NotifierProvider<Notifier> &provider, Change change)
{
    // The current value arrives as const, so the change works on a copy. `change` is only borrowed
    // by the closure, which therefore must not be kept beyond this call.
    container.notifier(provider).update([&change](const auto &current) {
        auto next = current;
        change(next);
        return next;
    });
}

// The length of a generated proxy user name; its password takes that of a
// controller secret.
constexpr int generatedAccountLength = 8;

} // namespace

// The dashboard's switches.

void SettingsAction::setTunEnabled(bool enabled)
{
    // `tun` is nested in the whole configuration: copying the configuration first keeps the stack,
    // MTU and routes as they were while the switch flips.
    _container.notifier(patchClashConfigProvider).update([enabled](const PatchClashConfig &config) {
        PatchClashConfig next = config;
        next.tun.enable = enabled;
        return next;
    });
}

void SettingsAction::setSystemProxyEnabled(bool enabled)
{
    _container.notifier(networkSettingProvider).update([enabled](const NetworkProps &props) {
        NetworkProps next = props;
        next.systemProxy = enabled;
        return next;
    });
}

void SettingsAction::setDashboardWidgets(const QList<DashboardWidget> &widgets)
{
    // The list replaces the stored one whole, order included, so the caller passes the complete
    // dashboard and not just the widget that was added or moved.
    _container.notifier(appSettingProvider).update([&widgets](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.dashboardWidgets = widgets;
        return next;
    });
}

void SettingsAction::setHideIp(bool hideIp)
{
    _container.notifier(appSettingProvider).update([hideIp](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.hideIp = hideIp;
        return next;
    });
}

// The network page.

namespace {

// Does the same copy and change as `changeCell`, but takes the notifier itself, so the caller
// looks it up.
template <class Notifier, class F>
void replaceField(Notifier &notifier, F change)
{
    notifier.update([&change](const auto &current) {
        auto next = current;
        change(next);
        return next;
    });
}

} // namespace

void SettingsAction::setSystemProxy(bool enabled)
{
    // The network page and the dashboard share one stored switch; going through the dashboard's
    // setter keeps a single place that writes it.
    setSystemProxyEnabled(enabled);
}

void SettingsAction::setBypassDomains(const QList<QString> &domains)
{
    // Replaces the whole list; an empty one clears it.
    replaceField(_container.notifier(networkSettingProvider), [&](NetworkProps &p) { p.bypassDomain = domains; });
}

void SettingsAction::setBypassPrivateRoute(bool enabled)
{
    replaceField(_container.notifier(networkSettingProvider), [&](NetworkProps &p) { p.bypassPrivateRoute = enabled; });
}

void SettingsAction::setAutoSetSystemDns(bool enabled)
{
    replaceField(_container.notifier(networkSettingProvider), [&](NetworkProps &p) { p.autoSetSystemDns = enabled; });
}

void SettingsAction::setTunStack(TunStack stack)
{
    // The tun fields live inside the clash configuration, not in the network or VPN settings, so
    // this writes the same cell as the ports and the log level.
    replaceField(_container.notifier(patchClashConfigProvider), [&](PatchClashConfig &c) { c.tun.stack = stack; });
}

void SettingsAction::setTunMtu(qint64 mtu)
{
    // Stored as given: a sensible range is up to the caller.
    replaceField(_container.notifier(patchClashConfigProvider), [&](PatchClashConfig &c) { c.tun.mtu = mtu; });
}

void SettingsAction::setCongestionController(const QString &controller)
{
    replaceField(_container.notifier(patchClashConfigProvider),
                 [&](PatchClashConfig &c) { c.tun.congestionController = controller; });
}

void SettingsAction::setRouteAddresses(const QList<QString> &addresses)
{
    // Included and excluded routes are two separate lists. Writing one leaves the other alone, and
    // an address present in both stays in both.
    replaceField(_container.notifier(patchClashConfigProvider),
                 [&](PatchClashConfig &c) { c.tun.routeAddress = addresses; });
}

void SettingsAction::setRouteExcludeAddresses(const QList<QString> &addresses)
{
    replaceField(_container.notifier(patchClashConfigProvider),
                 [&](PatchClashConfig &c) { c.tun.routeExcludeAddress = addresses; });
}

void SettingsAction::setInterfaceNameMode(InterfaceNameMode mode)
{
    // Only the mode changes. The interface name stays stored, so switching the mode away and back
    // finds the earlier name again.
    replaceField(_container.notifier(patchClashConfigProvider), [&](PatchClashConfig &c) { c.interfaceNameMode = mode; });
}

void SettingsAction::setInterfaceName(const QString &name)
{
    replaceField(_container.notifier(patchClashConfigProvider), [&](PatchClashConfig &c) { c.interfaceName = name; });
}

void SettingsAction::setDisableKeepAlive(bool disabled)
{
    // The idle time and the interval keep their values while keep-alive is disabled, and are there
    // again once it is enabled.
    replaceField(_container.notifier(patchClashConfigProvider),
                 [&](PatchClashConfig &c) { c.disableKeepAlive = disabled; });
}

void SettingsAction::setKeepAliveIdle(qint64 seconds)
{
    replaceField(_container.notifier(patchClashConfigProvider), [&](PatchClashConfig &c) { c.keepAliveIdle = seconds; });
}

void SettingsAction::setKeepAliveInterval(qint64 seconds)
{
    replaceField(_container.notifier(patchClashConfigProvider),
                 [&](PatchClashConfig &c) { c.keepAliveInterval = seconds; });
}

void SettingsAction::setVpnEnabled(bool enabled)
{
    // The VPN switch has a cell of its own and does not touch `tun.enable`, which `setTunEnabled`
    // writes.
    replaceField(_container.notifier(vpnSettingProvider), [&](VpnProps &p) { p.enable = enabled; });
}

void SettingsAction::setVpnSystemProxy(bool enabled)
{
    // Not the switch of `setSystemProxy`: that one is in the network settings, this one in the VPN
    // settings, and neither follows the other.
    replaceField(_container.notifier(vpnSettingProvider), [&](VpnProps &p) { p.systemProxy = enabled; });
}

void SettingsAction::setVpnAllowBypass(bool enabled)
{
    replaceField(_container.notifier(vpnSettingProvider), [&](VpnProps &p) { p.allowBypass = enabled; });
}

void SettingsAction::setVpnIpv6(bool enabled)
{
    replaceField(_container.notifier(vpnSettingProvider), [&](VpnProps &p) { p.ipv6 = enabled; });
}

void SettingsAction::setVpnDnsHijacking(bool enabled)
{
    replaceField(_container.notifier(vpnSettingProvider), [&](VpnProps &p) { p.dnsHijacking = enabled; });
}

// The on-demand page.

namespace {

// Copies the list in order, keeping the first of equal entries and leaving out `dropped` wherever
// it occurs. With no `dropped` it only removes duplicates. For example, [a, b, a, c] without b
// gives [a, c]. The comparison is exact, so names differing in case are different entries.
QList<QString> distinctWithout(const QList<QString> &list, const std::optional<QString> &dropped)
{
    QList<QString> out;
    QSet<QString> seen;
    for (const QString &entry : list) {
        if ((dropped && entry == *dropped) || seen.contains(entry))
            continue;
        seen.insert(entry);
        out.append(entry);
    }
    return out;
}

} // namespace

// Adding a name that is already listed moves it to the end instead of listing it twice: [a, b]
// with a added becomes [b, a].
void SettingsAction::addExcludedSsid(const QString &ssid)
{
    _container.notifier(excludeSSIDsProvider).update([&](const QList<QString> &list) {
        QList<QString> next = distinctWithout(list, ssid);
        next.append(ssid);
        return next;
    });
}

void SettingsAction::replaceExcludedSsid(const QString &old, const QString &ssid)
{
    // An unchanged name must stop here, or saving an edit without changes would move the entry to
    // the end.
    if (old == ssid)
        return;
    _container.notifier(excludeSSIDsProvider).update([&](const QList<QString> &list) {
        // Both names are taken out before the new one is appended, so renaming onto an existing
        // entry merges the two: with [a, b, c], replacing a by c gives [b, c]. The renamed entry
        // ends up last, not in its old place, and it is added even if `old` is no longer in the
        // list.
        QList<QString> next = distinctWithout(distinctWithout(list, old), ssid);
        next.append(ssid);
        return next;
    });
}

void SettingsAction::removeExcludedSsids(const QSet<QString> &ssids)
{
    // Filters the list the cell holds now, so names in the set that are gone already do no harm,
    // and the remaining entries keep their order.
    _container.notifier(excludeSSIDsProvider).update([&](const QList<QString> &list) {
        QList<QString> next;
        for (const QString &entry : list)
            if (!ssids.contains(entry))
                next.append(entry);
        return next;
    });
}

void SettingsAction::moveExcludedSsid(int from, int to)
{
    _container.notifier(excludeSSIDsProvider).update([&](const QList<QString> &list) {
        // Indexes are checked against the list as it is at the write, which may be shorter than
        // the one the page drew. If either is outside it, the same list is returned and nothing
        // moves; with three entries, 0 to 2 are accepted.
        if (from < 0 || from >= list.size() || to < 0 || to >= list.size())
            return list;
        return ListExt::copyAndReorder(list, from, to);
    });
}

void SettingsAction::setExcludedSsidSelection(const QString &key, const QSet<QString> &selection)
{
    // The selection sits in a cell chosen by `key`, apart from the stored names: selecting changes
    // no setting. The set replaces the previous selection, so an empty set deselects everything.
    _container.notifier(itemsProvider(key)).setValue(selection);
}

QCoro::Task<std::optional<WifiSsidPermission>> SettingsAction::requestLocationPermission()
{
    // Keeps this object alive while the request is suspended, as the user may take a long time to
    // answer. It requires that the object is owned by a shared_ptr, as the provider below makes
    // it.
    const auto self = shared_from_this();
    try {
        auto asking = _container.notifier(locationPermissionsProvider).request();
        const std::optional<WifiSsidPermission> answer = co_await std::move(asking);
        co_return answer;
    } catch (const ChannelError &) {
        // Only a channel error ends here, logged as a warning and answered with none; other
        // exceptions reach the awaiting caller. None can also be the request's own answer, so the
        // caller cannot tell the two apart by the value.
        commonPrint().log(QStringLiteral("requestPermission error ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    co_return std::nullopt;
}

// The tools page and the developer page.

void SettingsAction::setLocale(const std::optional<QString> &locale)
{
    // None is stored as such and replaces an earlier choice, so a locale can be unset through the
    // same call.
    _container.notifier(appSettingProvider).update([&locale](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.locale = locale;
        return next;
    });
}

void SettingsAction::setDavProps(const std::optional<DAVProps> &props)
{
    // The current value is ignored because the whole record is replaced; none removes the stored
    // account.
    _container.notifier(davSettingProvider).update([&props](const std::optional<DAVProps> &) { return props; });
}

void SettingsAction::setDavFileName(const QString &fileName)
{
    _container.notifier(davSettingProvider).update([&fileName](const std::optional<DAVProps> &props) {
        // Without a stored account there is nothing to attach a file name to. The empty value is
        // handed back, so this call cannot create a half-filled record.
        if (!props)
            return props;
        std::optional<DAVProps> next = props;
        next->fileName = fileName;
        return next;
    });
}

void SettingsAction::setRestoreStrategy(RestoreStrategy strategy)
{
    _container.notifier(appSettingProvider).update([strategy](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.restoreStrategy = strategy;
        return next;
    });
}

void SettingsAction::setDeveloperMode(bool enabled)
{
    _container.notifier(appSettingProvider).update([enabled](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.developerMode = enabled;
        return next;
    });
}

// The theme page.

void SettingsAction::setThemeMode(ThemeMode mode)
{
    _container.notifier(themeSettingProvider).update([mode](const ThemeProps &props) {
        return props.copyWith([mode](ThemeProps &next) { next.themeMode = mode; });
    });
}

void SettingsAction::selectPrimaryColor(std::optional<qint64> color)
{
    // The rule for what a selection does to the palette is in `themecolors`, which answers a
    // complete new record; the setter only carries it into the cell. Deleting and resetting work
    // the same way.
    _container.notifier(themeSettingProvider).update(
        [color](const ThemeProps &props) { return themecolors::selected(props, color); });
}

bool SettingsAction::addPrimaryColor(qint64 color)
{
    // `update` has no answer of its own for the caller, so the closure reports through this local.
    // That relies on `update` running the closure before it returns.
    bool added = false;
    _container.notifier(themeSettingProvider).update([color, &added](const ThemeProps &props) {
        std::optional<ThemeProps> next = themecolors::added(props, color);
        added = next.has_value();
        // When `themecolors::added` answers none, the current record is returned unchanged and the
        // caller gets false.
        return next ? *next : props;
    });
    return added;
}

void SettingsAction::deletePrimaryColor(qint64 color)
{
    _container.notifier(themeSettingProvider).update(
        [color](const ThemeProps &props) { return themecolors::deleted(props, color); });
}

void SettingsAction::resetThemeColors()
{
    // Only the record `themecolors::reset` returns decides which theme fields go back; nothing
    // else is cleared here.
    _container.notifier(themeSettingProvider).update([](const ThemeProps &props) { return themecolors::reset(props); });
}

void SettingsAction::setSchemeVariant(DynamicSchemeVariant variant)
{
    _container.notifier(themeSettingProvider).update([variant](const ThemeProps &props) {
        return props.copyWith([variant](ThemeProps &next) { next.schemeVariant = variant; });
    });
}

void SettingsAction::setTextScale(const TextScale &scale)
{
    _container.notifier(themeSettingProvider).update([scale](const ThemeProps &props) {
        return props.copyWith([&scale](ThemeProps &next) { next.textScale = scale; });
    });
}

void SettingsAction::setFontFamily(const std::optional<QString> &family)
{
    // A missing family is a value too: none overwrites the stored one.
    _container.notifier(themeSettingProvider).update([family](const ThemeProps &props) {
        return props.copyWith([&family](ThemeProps &next) { next.fontFamily = family; });
    });
}

void SettingsAction::setPureBlack(bool pureBlack)
{
    _container.notifier(themeSettingProvider).update([pureBlack](const ThemeProps &props) {
        return props.copyWith([pureBlack](ThemeProps &next) { next.pureBlack = pureBlack; });
    });
}

void SettingsAction::setFloatingNavigationBar(bool floating)
{
    _container.notifier(appSettingProvider).update([floating](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.floatingNavigationBar = floating;
        return next;
    });
}

void SettingsAction::setTabAnimation(TabAnimation animation)
{
    _container.notifier(appSettingProvider).update([animation](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.tabAnimation = animation;
        return next;
    });
}

void SettingsAction::saveHotKeyBinding(const HotKeyAction &binding)
{
    // The whole list of bindings goes through `withBinding`, which decides how the new one is
    // merged with those already there. The reference to `binding` is used only during the update.
    _container.notifier(hotKeyActionsProvider).update([&binding](const QList<HotKeyAction> &bindings) {
        return withBinding(bindings, binding);
    });
}

void SettingsAction::setHotKeyRecording(bool recording)
{
    // A plain flag, set outright; whoever turns recording on also has to turn it off.
    _container.notifier(hotKeyRecordingProvider).setValue(recording);
}

void SettingsAction::addTestLogs()
{
    Logs &logs = _container.notifier(logsProvider);
    // Fills the log list with 1000 entries for trying it out. The index in brackets, from [0] to
    // [999], shows the order and any gap, while the random text makes the entries differ.
    for (int i = 0; i < 1000; ++i)
        logs.add(std::make_shared<const Log>(Log::app(u'[' + QString::number(i) + u']' + generateRandomString())));
}

// The proxies page's look.

namespace {

// Stores `change` applied to a copy of the proxies style when the copy
// differs; answers whether it did.
template <class Change>
bool updateProxiesStyle(cells::ProviderContainer &container, Change change)
{
    // Reads and compares by hand instead of using `update`, because the caller needs to know
    // whether the style really changed.
    const ProxiesStyleProps current = container.read(proxiesStyleSettingProvider);
    ProxiesStyleProps next = current;
    change(next);
    // The comparison covers the whole record, so choosing the option already in force answers
    // false and writes nothing.
    if (next == current)
        return false;
    container.notifier(proxiesStyleSettingProvider).setValue(std::move(next));
    return true;
}

} // namespace

bool SettingsAction::setProxiesType(ProxiesType type)
{
    return updateProxiesStyle(_container, [type](ProxiesStyleProps &p) { p.type = type; });
}

bool SettingsAction::setProxiesSortType(ProxiesSortType sortType)
{
    return updateProxiesStyle(_container, [sortType](ProxiesStyleProps &p) { p.sortType = sortType; });
}

bool SettingsAction::setProxiesLayout(ProxiesLayout layout)
{
    return updateProxiesStyle(_container, [layout](ProxiesStyleProps &p) { p.layout = layout; });
}

bool SettingsAction::setProxyCardType(ProxyCardType cardType)
{
    return updateProxiesStyle(_container, [cardType](ProxiesStyleProps &p) { p.cardType = cardType; });
}

bool SettingsAction::setProxiesIconStyle(ProxiesIconStyle iconStyle)
{
    return updateProxiesStyle(_container, [iconStyle](ProxiesStyleProps &p) { p.iconStyle = iconStyle; });
}

bool SettingsAction::setHideTimeoutProxies(bool hide)
{
    return updateProxiesStyle(_container, [hide](ProxiesStyleProps &p) { p.hideTimeoutProxies = hide; });
}

// The object must be created by make_shared, since `requestLocationPermission` takes a shared
// pointer to itself. Kept alive, the same instance serves every reader of the container.
const cells::Provider<std::shared_ptr<SettingsAction>> settingsActionProvider{
    "settingsActionProvider", [](cells::Ref &ref) { return std::make_shared<SettingsAction>(ref.container()); },
    cells::Lifetime::keepAlive};

// The service-status card.

namespace {

// The new list of disabled ids after `target` is switched: `value` true means enabled, so its id
// is removed, false adds it. Repeated ids are first reduced to one. With services A, B and C, [A,
// A] and B switched off gives [A, B].
QList<QString> toggledDisabledServices(const QList<QString> &disabled, ServiceTarget target, bool value)
{
    QList<QString> ids;
    for (const QString &id : disabled)
        if (!ids.contains(id))
            ids.append(id);
    // An empty order makes `orderServiceTargets` supply the list of targets that coverage is
    // measured against.
    const QList<ServiceTarget> every = orderServiceTargets({});
    const bool coversAll = std::all_of(every.begin(), every.end(),
                                       [&ids](ServiceTarget t) { return ids.contains(serviceTargetId(t)); });
    // A stored list that names every service counts as none disabled, and is emptied before the
    // switch is applied. So [A, B, C] with C switched off becomes [C], and with C switched on
    // becomes empty. The test comes before the change, so it judges the stored list and not the
    // result.
    if (coversAll)
        ids.clear();
    const QString id = serviceTargetId(target);
    if (value)
        ids.removeAll(id);
    else if (!ids.contains(id))
        ids.append(id);
    return ids;
}

// The ids of `all` after moving one entry, where `to` is its final index. From [A, B, C], moving 0
// to 2 takes A out, leaving [B, C], and inserts it at 2: [B, C, A].
QList<QString> reorderedServiceOrder(const QList<ServiceTarget> &all, int from, int to)
{
    QList<ServiceTarget> order = all;
    // A `from` outside the list moves nothing, and the ids come back in their current order.
    if (from >= 0 && from < order.size()) {
        const ServiceTarget moved = order.takeAt(from);
        // The upper bound is the size after the removal, so the end is a legal place: in a list of
        // three, a `to` of 9 becomes 2 and a negative one becomes 0.
        order.insert(std::clamp(to, 0, int(order.size())), moved);
    }
    QList<QString> ids;
    for (ServiceTarget target : order)
        ids.append(serviceTargetId(target));
    return ids;
}

} // namespace

void SettingsAction::setCurrentService(ServiceTarget target)
{
    _container.notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        // Stored as the text id, the same form the disabled list and the order use.
        next.currentService = serviceTargetId(target);
        return next;
    });
}

void SettingsAction::setServiceEnabled(ServiceTarget target, bool enabled)
{
    _container.notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        // Settings keep the disabled services, not the enabled ones, so the switch is inverted
        // inside the helper. Working from the `settings` handed in keeps earlier switches.
        next.disabledServices = toggledDisabledServices(settings.disabledServices, target, enabled);
        return next;
    });
}

void SettingsAction::moveService(int from, int to)
{
    // The indexes refer to this list, so it is read from the cell and not rebuilt from the stored
    // ids. The result is a complete order that replaces the old `serviceOrder`, even if that named
    // only some services.
    const QList<ServiceTarget> all = _container.read(serviceTargetsProvider);
    _container.notifier(appSettingProvider).update([&](const AppSettingProps &settings) {
        AppSettingProps next = settings;
        next.serviceOrder = reorderedServiceOrder(all, from, to);
        return next;
    });
}

// The editor page's view menu.

void SettingsAction::setEditorFontSize(EditorFontSize size)
{
    _container.notifier(appSettingProvider).update([size](const AppSettingProps &settings) {
        return settings.copyWith([size](AppSettingProps &s) { s.editorFontSize = size; });
    });
}

void SettingsAction::toggleEditorLineWrap()
{
    _container.notifier(appSettingProvider).update([](const AppSettingProps &settings) {
        // Flips the copy's own value, so no state is passed in and two calls cancel out.
        return settings.copyWith([](AppSettingProps &s) { s.editorLineWrap = !s.editorLineWrap; });
    });
}

// The general page.

void SettingsAction::setAutoLaunch(bool enabled)
{
    // Stores the preference only; this call neither registers nor removes anything with the
    // system.
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.autoLaunch = enabled; });
}

void SettingsAction::setSilentLaunch(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.silentLaunch = enabled; });
}

void SettingsAction::setAutoRun(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.autoRun = enabled; });
}

void SettingsAction::setMinimizeOnExit(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.minimizeOnExit = enabled; });
}

void SettingsAction::setCheckCertificate(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.checkCertificate = enabled; });
}

void SettingsAction::setAutoCheckUpdate(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.autoCheckUpdate = enabled; });
}

void SettingsAction::setCloseConnections(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.closeConnections = enabled; });
}

void SettingsAction::setOnlyStatisticsProxy(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.onlyStatisticsProxy = enabled; });
}

void SettingsAction::setOpenLogs(bool enabled)
{
    changeCell(_container, appSettingProvider, [enabled](AppSettingProps &s) { s.openLogs = enabled; });
}

void SettingsAction::setAllowLan(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) { c.allowLan = enabled; });
}

void SettingsAction::setUnifiedDelay(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) { c.unifiedDelay = enabled; });
}

void SettingsAction::setTcpConcurrent(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) { c.tcpConcurrent = enabled; });
}

void SettingsAction::setFindProcess(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) {
        // The configuration holds a mode where the page has a switch: on is `always`, off is
        // `off`, and any other mode stored before is overwritten by either.
        c.findProcessMode = enabled ? FindProcessMode::always : FindProcessMode::off;
    });
}

void SettingsAction::setIpv6(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) { c.ipv6 = enabled; });
}

void SettingsAction::setAppendSystemDns(bool enabled)
{
    changeCell(_container, networkSettingProvider, [enabled](NetworkProps &n) { n.appendSystemDns = enabled; });
}

void SettingsAction::setGeoLowMemory(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) {
        // The switch picks between two loaders, `memconservative` when on and `standard` when off.
        c.geodataLoader = enabled ? GeodataLoader::memconservative : GeodataLoader::standard;
    });
}

void SettingsAction::setExternalController(bool open)
{
    changeCell(_container, patchClashConfigProvider, [open](PatchClashConfig &c) {
        c.externalController = open ? ExternalControllerStatus::open : ExternalControllerStatus::close;
        // `ensureControllerSecret` answers a new configuration, so it has to be assigned back to
        // the copy. It runs after the status is set and therefore sees the new one, for closing as
        // well as opening.
        c = c.ensureControllerSecret();
    });
}

void SettingsAction::setControllerSecret(const QString &secret)
{
    // Replaces the secret as given, an empty one included; this setter does not generate one.
    changeCell(_container, patchClashConfigProvider, [&secret](PatchClashConfig &c) { c.secret = secret; });
}

void SettingsAction::setAuthenticationEnabled(bool enabled)
{
    changeCell(_container, networkSettingProvider, [enabled](NetworkProps &n) {
        n.authentication.enable = enabled;
        // An account is generated only when switching on with no user name, so a chosen one
        // survives switching off and on. Name and password are made together: a password stored
        // beside an empty name is replaced too. The name gets 8 characters, the password
        // `controllerSecretLength`.
        if (enabled && n.authentication.username.isEmpty()) {
            n.authentication.username = generateRandomSecret(generatedAccountLength);
            n.authentication.password = generateRandomSecret(controllerSecretLength);
        }
    });
}

void SettingsAction::setProxyAccount(const QString &account)
{
    // The name alone changes. If it is emptied, the next switching on of authentication generates
    // a new pair.
    changeCell(_container, networkSettingProvider, [&account](NetworkProps &n) { n.authentication.username = account; });
}

void SettingsAction::setProxyPassword(const QString &password)
{
    changeCell(_container, networkSettingProvider,
               [&password](NetworkProps &n) { n.authentication.password = password; });
}

void SettingsAction::setPorts(const PortSet &ports)
{
    changeCell(_container, patchClashConfigProvider, [&ports](PatchClashConfig &c) {
        // All five ports go in with one write, so watchers of the cell never see a mix of old and
        // new ports.
        c.mixedPort = ports.mixed;
        c.port = ports.http;
        c.socksPort = ports.socks;
        c.redirPort = ports.redir;
        c.tproxyPort = ports.tproxy;
    });
}

void SettingsAction::resetPorts()
{
    // The defaults are those of a default-made `PortSet`, so they are defined in one place; the
    // other settings of the configuration stay.
    setPorts(PortSet{});
}

void SettingsAction::setTestUrl(const QString &url)
{
    changeCell(_container, appSettingProvider, [&url](AppSettingProps &s) { s.testUrl = url; });
}

void SettingsAction::setHosts(const OrderedMap<QString, QString> &hosts)
{
    // The whole map is replaced, so an entry missing from `hosts` is dropped.
    changeCell(_container, patchClashConfigProvider, [&hosts](PatchClashConfig &c) { c.hosts = hosts; });
}

void SettingsAction::setLogLevel(LogLevel level)
{
    changeCell(_container, patchClashConfigProvider, [level](PatchClashConfig &c) { c.logLevel = level; });
}

void SettingsAction::setGeoAutoUpdate(bool enabled)
{
    changeCell(_container, patchClashConfigProvider, [enabled](PatchClashConfig &c) { c.geoAutoUpdate = enabled; });
}

void SettingsAction::setGeoUpdateInterval(qint64 hours)
{
    // The interval is kept in hours and apart from the automatic update switch, so it survives
    // while updating is off.
    changeCell(_container, patchClashConfigProvider, [hours](PatchClashConfig &c) { c.geoUpdateInterval = hours; });
}

void SettingsAction::setUserAgents(const QStringList &userAgents)
{
    changeCell(_container, appSettingProvider, [&userAgents](AppSettingProps &s) { s.userAgents = userAgents; });
}

void SettingsAction::setGlobalUa(const std::optional<QString> &userAgent)
{
    // None clears the global user agent. The list offered for choosing is held in the app settings
    // by `setUserAgents`, and removing an entry there does not change this value.
    changeCell(_container, patchClashConfigProvider, [&userAgent](PatchClashConfig &c) { c.globalUa = userAgent; });
}

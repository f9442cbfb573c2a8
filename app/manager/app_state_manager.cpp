/*
 * Connects provider cells, the host's lifecycle reports and the desktop's preferences to actions
 * and other cells. setUp installs the lifecycle handler, the cell listeners and the desktop
 * connections in that order, then queues a first visibility update; dispose ends them. Deferred
 * steps hold a weak pointer and check the mounted flag, while listeners and connections capture
 * the bare object and so depend on dispose dropping them. The widget at the end owns the state and
 * ties setUp and dispose to its own life.
 */
#include "app/manager/app_state_manager.h"

#include "app/common/tasks/timing.h"
#include "app/manager/desktop_preferences.h"
#include "app/manager/manager_layer.h"
#include "app/models/config.h"
#include "app/actions/proxies_action.h"
#include "app/actions/setup_action.h"
#include "app/actions/store_action.h"
#include "app/actions/theme_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/icon_sets.h"
#include "app/providers/location_permissions.h"
#include "app/providers/route_tracker.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/providers/state/run_state.h"
#include "packages/channel/method_channel.h"

#include "platform/cells/cells.h"
#include "platform/cells/microtask.h"
#include "platform/ui/motion/motion.h"


#include <array>
#include <unordered_map>
#include <utility>

namespace app_state_manager_detail {

constexpr std::array<std::pair<AppLifecycleState, const char *>, 5> lifecycleTexts{{
    {AppLifecycleState::resumed, "AppLifecycleState.resumed"},
    {AppLifecycleState::inactive, "AppLifecycleState.inactive"},
    {AppLifecycleState::hidden, "AppLifecycleState.hidden"},
    {AppLifecycleState::paused, "AppLifecycleState.paused"},
    {AppLifecycleState::detached, "AppLifecycleState.detached"},
}};

const QString lifecycleMethod = QStringLiteral("onLifecycleState");

// The state whose handler each lifecycle channel holds: a rebuilt root sets
// up its new manager before the old one goes, and the old one must not
// remove the new handler.
std::unordered_map<const MethodChannel *, const AppStateManagerState *> &lifecycleOwners()
{
    static std::unordered_map<const MethodChannel *, const AppStateManagerState *> owners;
    return owners;
}

// Takes its arguments by value: the handler may be replaced while it runs.
QCoro::Task<QVariant> answerLifecycle(std::weak_ptr<AppStateManagerState> weak, QString method, QVariant argument)
{
    // An unknown method fails the call. An unknown state text, or a report that arrives after the
    // state was disposed or destroyed, is ignored and still answered with an empty value.
    if (method != lifecycleMethod)
        throw notImplemented(method);
    const std::optional<AppLifecycleState> state = appLifecycleStateFromText(argument.toString());
    const std::shared_ptr<AppStateManagerState> self = weak.lock();
    if (state && self && self->mounted())
        self->didChangeAppLifecycleState(*state);
    co_return QVariant();
}

} // namespace app_state_manager_detail

std::optional<AppLifecycleState> appLifecycleStateFromText(const QString &text)
{
    for (const auto &[state, name] : app_state_manager_detail::lifecycleTexts) {
        if (text == QLatin1String(name))
            return state;
    }
    return std::nullopt;
}

bool isAppVisibleIn(std::optional<AppLifecycleState> state)
{
    return !state || *state == AppLifecycleState::resumed || *state == AppLifecycleState::inactive;
}

std::shared_ptr<AppStateManagerState> AppStateManagerState::create(cells::ProviderContainer &container,
                                                                   AppStateManagerServices services)
{
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required, because setUp hands out weak_from_this.
    return std::shared_ptr<AppStateManagerState>(new AppStateManagerState(container, std::move(services)));
}

AppStateManagerState::AppStateManagerState(cells::ProviderContainer &container, AppStateManagerServices services)
    : _container(container)
    , _services(std::move(services))
{
}

AppStateManagerState::~AppStateManagerState()
{
    // Covers an owner that never called dispose; after an earlier dispose this does nothing.
    dispose();
}

void AppStateManagerState::setUp()
{
    // A second call while set up would register every listener again and double each reaction.
    if (_mounted || _context)
        return;
    _mounted = true;
    _context = std::make_unique<QObject>();
    if (_services.lifecycle) {
        // The channel keeps this handler, so it holds the state weakly; a shared pointer here
        // would keep the state alive for as long as the handler stays set.
        const std::weak_ptr<AppStateManagerState> weak = weak_from_this();
        _services.lifecycle->setHandler([weak](QString method, QVariant argument) {
            return app_state_manager_detail::answerLifecycle(weak, std::move(method), std::move(argument));
        });
        // Replaces the entry of an earlier state on the same channel, which is how that state's
        // dispose learns that the handler is no longer its own.
        app_state_manager_detail::lifecycleOwners()[_services.lifecycle] = this;
    }
    _listenToCells();
    _followDesktop();
    const std::weak_ptr<AppStateManagerState> weak = weak_from_this();
    // Reads _lifecycleState when the step runs, not when it is queued: if the host reports paused
    // in between, the cell is set to false, whereas a value captured here would be none and would
    // set it back to true.
    cells::queueMicrotask(_context.get(), [weak] {
        if (const std::shared_ptr<AppStateManagerState> self = weak.lock(); self && self->_mounted)
            self->_updateVisible(self->_lifecycleState);
    });
}

void AppStateManagerState::dispose()
{
    if (!_mounted)
        return;
    _mounted = false;
    auto &owners = app_state_manager_detail::lifecycleOwners();
    // Only the recorded owner may clear the handler. If state B was set up on the channel after
    // state A, the entry names B, so A's dispose finds no match and B keeps receiving reports.
    // Without a channel the lookup for null finds nothing, since setUp records only channels that
    // exist.
    if (const auto owner = owners.find(_services.lifecycle); owner != owners.end() && owner->second == this) {
        owners.erase(owner);
        _services.lifecycle->setHandler({});
    }
    _subscriptions.clear();
    // Qt drops a connection when its context object is destroyed, which ends the desktop callbacks
    // that capture this.
    _context.reset();
}

void AppStateManagerState::_listenToCells()
{
    cells::ProviderContainer &c = _container;
    _subscriptions.push_back(c.listen(configProvider, [this](const std::optional<Config> &previous, const Config &next) {
        // A notice without a previous value, or with an equal one, is no edit and must not cause a
        // save.
        if (previous && !(*previous == next))
            _container.read(storeActionProvider)->savePreferencesDebounce();
    }));
    _subscriptions.push_back(c.listen(
        groupsProvider,
        [this](const std::optional<QList<Group>> &previous, const QList<Group> &next) {
            // Without a previous value the check lets the list through, so the first run still
            // warms the icons of the groups already there.
            if (previous && *previous == next)
                return;
            QStringList icons;
            for (const Group &group : next)
                icons.append(group.icon);
            _precache(icons);
        },
        {.fireImmediately = true}));
    _subscriptions.push_back(c.listen(
        iconSetsProvider,
        [this](const cells::AsyncValue<QList<IconSet>> &next) {
            // requireValue below needs a value, so a notice that carries none stops here and
            // leaves the covers warmed earlier alone.
            if (!next.hasValue())
                return;
            QStringList covers;
            for (const IconSet &set : next.requireValue())
                covers.append(set.cover());
            _precache(covers);
        },
        {.fireImmediately = true}));
    _subscriptions.push_back(c.listen(
        needUpdateGroupsProvider, [this](const std::optional<NeedUpdateGroups> &previous, const NeedUpdateGroups &next) {
            if (previous && !(*previous == next))
                _container.read(proxiesActionProvider)->updateGroupsDebounce();
        }));
    _subscriptions.push_back(c.listen(suspendProvider, [this](const std::optional<bool> &previous, bool next) {
        // Only a flip counts: false to true or true to false synchronises, true to true does not.
        if (previous && *previous != next)
            _container.read(setupActionProvider)->syncSuspend();
    }));
    // Firing at once tells the coordinator the current wish even if the cell never changes
    // afterwards.
    if (_services.syncSystemDns) {
        _subscriptions.push_back(c.listen(
            shouldPatchSystemDnsProvider, [this](bool wanted) { _services.syncSystemDns(wanted); },
            {.fireImmediately = true}));
    }
}

void AppStateManagerState::_followDesktop()
{
    DesktopPreferences *desktop = _services.desktop;
    if (!desktop)
        return;
    QObject::connect(desktop, &DesktopPreferences::brightnessChanged, _context.get(), [this] {
        cells::guarded(QStringLiteral("brightness change"), [this] { didChangePlatformBrightness(); })();
    });
    QObject::connect(desktop, &DesktopPreferences::reduceMotionChanged, _context.get(),
                     [](bool reduce) { ui::setReduceMotion(reduce); });
    QObject::connect(desktop, &DesktopPreferences::textScaleChanged, _context.get(),
                     [this](double scale) { _container.read(themeActionProvider)->setSystemTextScale(scale); });
    // The signals tell of changes only, so the values held now are applied by hand. The load
    // starts last, with the connections in place, so that a change signalled while it runs finds
    // its handler.
    ui::setReduceMotion(desktop->reduceMotion());
    _container.read(themeActionProvider)->setSystemTextScale(desktop->textScale());
    cells::spawn(desktop->load(), QStringLiteral("desktop preferences"));
}

void AppStateManagerState::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Stored first, so that the step queued by setUp works from the newest report.
    _lifecycleState = state;
    _updateVisible(state);
    // Every report updates the visibility, but only a return to the foreground goes on to refresh
    // the location permission and mark the route tracker.
    if (state != AppLifecycleState::resumed)
        return;
    cells::spawn(_container.notifier(locationPermissionsProvider).refresh(), QStringLiteral("location permission"));
    const std::weak_ptr<AppStateManagerState> weak = weak_from_this();
    runAfterFrame([weak] {
        // Locking alone is not enough: another holder of the shared pointer can keep a disposed
        // state alive, so the mounted flag is checked as well.
        if (const std::shared_ptr<AppStateManagerState> self = weak.lock(); self && self->_mounted)
            self->_container.notifier(routeTrackerProvider).markResumed();
    });
}

void AppStateManagerState::didChangePlatformBrightness()
{
    _container.read(themeActionProvider)->updateBrightness();
}

void AppStateManagerState::_updateVisible(std::optional<AppLifecycleState> state)
{
    _container.notifier(appVisibleProvider).setValue(isAppVisibleIn(state));
}

void AppStateManagerState::_precache(const QStringList &icons) const
{
    // Calling an empty std::function throws, so a missing service is skipped.
    if (_services.precacheTargetIcons)
        _services.precacheTargetIcons(icons);
}

AppStateManager::AppStateManager(cells::ProviderContainer &container, AppStateManagerServices services,
                                 QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _state(AppStateManagerState::create(container, std::move(services)))
{
    showChildOnly(this, child);
    // Must follow create: weak_from_this yields an empty pointer until a shared pointer owns the
    // state, and the lifecycle handler would then never find it.
    _state->setUp();
}

// The listeners end before the child goes.
AppStateManager::~AppStateManager()
{
    // Called explicitly because state() hands out the shared pointer, so releasing this one need
    // not destroy the state. Qt deletes child widgets later, in the base class destructor.
    _state->dispose();
}

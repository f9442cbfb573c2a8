/*
 * Keeps the global hot keys in step with the stored bindings and runs the command behind each
 * press. A change of the bindings or of the recording flag queues an update, which registers the
 * whole set anew and publishes the bindings that were refused. Presses come back as numeric ids
 * and are mapped to actions. It also serves the window's close and Escape shortcuts, which work in
 * safe mode as well, where no hot key is registered. A state is set up once, and dispose ends its
 * listening for good.
 */
#include "app/manager/hot_key_manager_state.h"

#include "app/foundation/text/common_print.h"
#include "app/manager/hot_key_manager_actions.h"
#include "app/models/proxies_view_state.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/groups_view.h"
#include "app/state/global_state.h"
#include "packages/tenlow/hot_keys.h"
#include "packages/tenlow/tenlow_errors.h"

#include "platform/cells/cells.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"

#include <algorithm>
#include <limits>

namespace hot_key_manager_detail {

void warn(const QString &line)
{
    commonPrint().log(line, LogLevel::warning);
}

HotKeyModifier hotKeyModifierOf(KeyboardModifier modifier)
{
    switch (modifier) {
    case KeyboardModifier::alt:
        return HotKeyModifier::alt;
    case KeyboardModifier::capsLock:
        return HotKeyModifier::capsLock;
    case KeyboardModifier::control:
        return HotKeyModifier::control;
    case KeyboardModifier::fn:
        return HotKeyModifier::fn;
    case KeyboardModifier::meta:
        return HotKeyModifier::meta;
    case KeyboardModifier::shift:
        return HotKeyModifier::shift;
    }
    // Reached only by a value that no case above names.
    return HotKeyModifier::shift;
}

// Whether a back request on the first route would close something the user
// opened: a sub-page shown in a navigator inside the page. The first route's
// guard closes such a page and otherwise closes the window.
bool showsOpenSubPage(const ui::Route &route)
{
    const QWidget *page = route.page();
    if (!page)
        return false;
    // The search covers all depths, so a navigator inside another counts; one that is hidden or
    // has nothing to pop does not.
    const QList<ui::Navigator *> inner = page->findChildren<ui::Navigator *>();
    return std::any_of(inner.begin(), inner.end(),
                       [](const ui::Navigator *navigator) { return navigator->isVisible() && navigator->canPop(); });
}

// Whether the root navigator's back request closes something.
bool hasSomethingToClose(const ui::Navigator &navigator)
{
    const ui::Route *route = navigator.currentRoute();
    if (!route)
        return false;
    // A later route can be popped, and a first route may have something of its own to close.
    if (!route->isFirst() || route->willHandlePopInternally())
        return true;
    // Without an open sub-page the answer is false, which keeps Escape from reaching the guard
    // that would close the window.
    return route->popDisposition() == ui::RoutePopDisposition::doNotPop && showsOpenSubPage(*route);
}

} // namespace hot_key_manager_detail

using namespace hot_key_manager_detail;

HotKeyLibrary tenlowHotKeyLibrary()
{
    return HotKeyLibrary{.setHotKeys = &setHotKeys, .hotKeyEvents = &hotKeyEvents};
}

std::optional<HotAction> hotActionOfId(quint32 id)
{
    constexpr auto actions = enumValues<HotAction>();
    // The id is used as a position here, while toHotKeySpec writes the action's numeric value, so
    // the two agree only while HotAction's values count up from 0 without gaps.
    if (id >= actions.size())
        return std::nullopt;
    return actions[id];
}

std::optional<HotKeySpec> toHotKeySpec(const HotKeyAction &binding)
{
    // No key means nothing is bound; a key without modifiers is skipped too, since a global hot
    // key on a bare key would catch ordinary typing.
    if (!binding.key || binding.modifiers.isEmpty())
        return std::nullopt;
    // A stored key outside the HID usage range would register another key.
    if (*binding.key < 0 || *binding.key > std::numeric_limits<quint32>::max())
        return std::nullopt;
    HotKeySpec spec;
    spec.id = quint32(binding.action);
    // Exact because of the range check above; without it 4294967300 would wrap to 4.
    spec.keyCode = quint32(*binding.key);
    for (const KeyboardModifier modifier : binding.modifiers)
        spec.modifiers.append(hotKeyModifierOf(modifier));
    return spec;
}

std::shared_ptr<HotKeyManagerState> HotKeyManagerState::create(cells::ProviderContainer &container,
                                                               std::shared_ptr<HotKeyManagerActions> actions,
                                                               HotKeyLibrary library)
{
    // Shared ownership from the start is what makes weak_from_this usable for the event listener
    // and the queued updates.
    return std::shared_ptr<HotKeyManagerState>(
        new HotKeyManagerState(container, std::move(actions), std::move(library)));
}

HotKeyManagerState::HotKeyManagerState(cells::ProviderContainer &container,
                                       std::shared_ptr<HotKeyManagerActions> actions, HotKeyLibrary library)
    : _container(container)
    , _actions(std::move(actions))
    , _library(std::move(library))
{
}

HotKeyManagerState::~HotKeyManagerState()
{
    dispose();
}

void HotKeyManagerState::setUp()
{
    if (_setUp)
        return;
    _setUp = true;
    _mounted = true;
    // The state is already mounted at this point, so closeWindow and escapeBack still act.
    if (_container.read(safeModeProvider))
        return;
    // Listening begins before the first registration, so an early press finds its handler.
    subscribeHotKeyEvents();
    // The immediate call has no previous list and so causes the first registration; later notices
    // with an equal list are ignored.
    _subscriptions.push_back(_container.listen(
        hotKeyActionsProvider,
        [this](const std::optional<QList<HotKeyAction>> &previous, const QList<HotKeyAction> &next) {
            if (!previous || *previous != next)
                scheduleUpdate();
        },
        {.fireImmediately = true}));
    _subscriptions.push_back(
        _container.listen(hotKeyRecordingProvider, [this](const std::optional<bool> &previous, bool next) {
            if (previous != next)
                scheduleUpdate();
        }));
}

void HotKeyManagerState::dispose()
{
    if (!_mounted)
        return;
    // An update still waiting for its turn then registers nothing, and one waiting for the
    // library's answer does not publish its failures.
    _mounted = false;
    _subscriptions.clear();
    _events.cancel();
}

void HotKeyManagerState::closeWindow()
{
    if (!_mounted)
        return;
    // False asks for the window to be hidden rather than for an exit.
    cells::spawn(_actions->handleClose(false), QStringLiteral("close window"));
}

void HotKeyManagerState::escapeBack()
{
    if (!_mounted)
        return;
    ui::Navigator *navigator = ui::rootNavigator();
    if (navigator && hasSomethingToClose(*navigator))
        navigator->maybePop();
}

void HotKeyManagerState::subscribeHotKeyEvents()
{
    const std::weak_ptr<HotKeyManagerState> weak = weak_from_this();
    try {
        tenlow::TenlowStream<quint32> stream = _library.hotKeyEvents();
        // The listener locks the state for each event, so it cannot vanish while a command starts.
        // Errors arrive in two ways, through the callback or as an exception from subscribing, and
        // both end as a warning.
        _events = stream.listen(
            [weak](quint32 id) {
                if (const auto self = weak.lock())
                    self->handleHotKeyEvent(id);
            },
            [](std::exception_ptr error) { warn(QStringLiteral("hotkey events unavailable: ") + compactError(error)); });
    } catch (const TenlowStateError &e) {
        // Registration is still tried: its failures show on the hot-key page.
        warn(QStringLiteral("hotkey events unavailable: ") + compactError(e));
    }
}

void HotKeyManagerState::handleHotKeyEvent(quint32 id)
{
    // Guards against an event delivered after dispose.
    if (!_mounted)
        return;
    if (const std::optional<HotAction> action = hotActionOfId(id))
        handleHotKeyAction(*action);
}

void HotKeyManagerState::handleHotKeyAction(HotAction action)
{
    const QString what = QStringLiteral("hotkey ") + enumName(action);
    HotKeyManagerActions &actions = *_actions;
    // Catches what a command throws directly; the coroutine commands are handed to spawn under the
    // same label.
    try {
        switch (action) {
        case HotAction::start:
            actions.toggleRunning();
            break;
        case HotAction::view:
            cells::spawn(actions.updateVisible(), what);
            break;
        case HotAction::mode:
            actions.updateMode();
            break;
        case HotAction::proxy:
            actions.updateSystemProxy();
            break;
        case HotAction::tun:
            actions.updateTun();
            break;
        case HotAction::ruleMode:
            actions.changeMode(Mode::rule);
            break;
        case HotAction::globalMode:
            actions.changeMode(Mode::global);
            break;
        case HotAction::directMode:
            actions.changeMode(Mode::direct);
            break;
        case HotAction::delayTest:
            // The groups are read at the press, so the test covers those current at that moment.
            cells::spawn(actions.delayTestGroups(_container.read(currentGroupsStateProvider).value), what);
            break;
        case HotAction::updateProfiles: {
            // A failure becomes an error notice.
            std::shared_ptr<HotKeyManagerActions> held = _actions;
            cells::spawn(globalState().safeRun([held] { return held->updateProfiles(); }), what);
            break;
        }
        case HotAction::copyEnv:
            cells::spawn(actions.copyProxyEnv(), what);
            break;
        case HotAction::exit:
            cells::spawn(actions.handleExit(), what);
            break;
        }
    } catch (...) {
        cells::reportError(what, std::current_exception());
    }
}

void HotKeyManagerState::scheduleUpdate()
{
    // The turn is taken here and not inside the coroutine, so updates run in the order in which
    // the changes came.
    cells::spawn(runUpdate(weak_from_this(), _updates.take()), QStringLiteral("update hotkeys"));
}

// Takes a weak pointer, so a waiting update does not keep the state alive. The coroutine owns its
// turn until it ends, which holds the next update back; overlapping registrations could otherwise
// finish out of order and leave an older set in force.
QCoro::Task<> HotKeyManagerState::runUpdate(std::weak_ptr<HotKeyManagerState> weak,
                                            std::unique_ptr<SerialQueue::Turn> turn)
{
    co_await turn->ready();
    // Held while the update runs; `mounted` says whether it may still act.
    if (const std::shared_ptr<HotKeyManagerState> self = weak.lock())
        co_await self->updateHotKeys();
}

QCoro::Task<> HotKeyManagerState::updateHotKeys()
{
    if (!_mounted)
        co_return;
    // While the hot-key page records a binding, the pressed keys must reach
    // it rather than run a command: nothing stays registered.
    const bool recording = _container.read(hotKeyRecordingProvider);
    QList<HotKeySpec> specs;
    if (!recording) {
        // Read when the update runs, not when it was scheduled, so one that had to wait registers
        // the latest bindings.
        for (const HotKeyAction &binding : _container.read(hotKeyActionsProvider)) {
            if (std::optional<HotKeySpec> spec = toHotKeySpec(binding))
                specs.append(std::move(*spec));
        }
    }
    const Failures failures = co_await registerHotKeys(std::move(specs));
    // While recording, the empty set has no failures to report, and publishing that would wipe the
    // ones found for the real bindings. The mounted flag is checked again because of the wait
    // above.
    if (!recording && _mounted)
        _container.notifier(hotKeyFailuresProvider).setValue(failures);
}

QCoro::Task<HotKeyManagerState::Failures> HotKeyManagerState::registerHotKeys(QList<HotKeySpec> specs)
{
    Failures out;
    QList<HotKeyFailure> rejected;
    std::exception_ptr error;
    try {
        rejected = co_await _library.setHotKeys(specs);
    } catch (...) {
        error = std::current_exception();
    }
    // A failed call says nothing about single keys, so each one asked for gets the same text:
    // three specs give three entries. An empty set gives none.
    if (error) {
        const QString text = compactError(error);
        warn(QStringLiteral("update hotkeys failed: ") + text);
        for (const HotKeySpec &spec : specs) {
            if (const std::optional<HotAction> action = hotActionOfId(spec.id))
                out.insert(*action, text);
        }
        co_return out;
    }
    // The call itself succeeded; only the refused keys are entered, each with its own message, and
    // an id that matches no action is passed over.
    for (const HotKeyFailure &failure : rejected) {
        if (const std::optional<HotAction> action = hotActionOfId(failure.id))
            out.insert(*action, failure.message);
    }
    out.forEach([](HotAction action, const QString &message) {
        warn(QStringLiteral("hotkey ") + enumName(action) + QStringLiteral(" not registered: ") + message);
    });
    co_return out;
}

/*
 * Connects the desktop window's events, the settings cells and the termination signal to the
 * application's actions. Setup subscribes to the cells and registers with the window; disposal
 * undoes both. Blur and geometry work runs in coroutines that may outlive the object, so each
 * carries a generation number and publishes its result only while the object is mounted and that
 * number is the newest. Geometry is captured a delay after the window leaves the maximized or
 * full-screen state; minimizing, maximizing or entering full screen cancels it.
 */
#include "app/manager/window_container_state.h"

#include "app/foundation/text/common_print.h"
#include "app/common/system/terminate_signals.h"
#include "app/common/tasks/timing.h"
#include "app/core/window/window.h"
#include "app/actions/store_action.h"
#include "app/actions/system_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/theme_state.h"
#include "packages/launch_at_startup/auto_launch.h"
#include "packages/window/desktop_window.h"

#include "platform/cells/cells.h"

#include <QObject>
#include <QTimer>

namespace window_container_detail {

// Its own coroutine, so that the debounced job keeps no captures alive
// while it waits for the host.
QCoro::Task<> updateAutoLaunch(AutoLaunch *autoLaunch, bool wanted)
{
    // A null `autoLaunch` turns the job into a no-op.
    if (autoLaunch)
        co_await autoLaunch->updateStatus(wanted);
}

} // namespace window_container_detail

using namespace window_container_detail;

std::shared_ptr<WindowContainerState> WindowContainerState::create(cells::ProviderContainer &container,
                                                                   AutoLaunch *autoLaunch, TimerSource &timers)
{
    // The `weak_from_this()` calls below need a shared owner, which this gives the object from the
    // start.
    return std::shared_ptr<WindowContainerState>(new WindowContainerState(container, autoLaunch, timers));
}

WindowContainerState::WindowContainerState(cells::ProviderContainer &container, AutoLaunch *autoLaunch,
                                           TimerSource &timers)
    : _container(container)
    , _autoLaunch(autoLaunch)
    , _timers(timers)
{
}

WindowContainerState::~WindowContainerState()
{
    dispose();
}

void WindowContainerState::setUp(DesktopWindow &desktop, TerminateSignals *exitSignals)
{
    // `_desktop` stays set after disposal, so a disposed object refuses a second setup as well.
    if (_mounted || _desktop)
        return;
    // Set before the subscriptions, since the blur listener fires immediately and a blur result is
    // dropped while this is false.
    _mounted = true;
    cells::ProviderContainer &c = _container;
    // Changes only: the value at the start is applied by start-up.
    _subscriptions.push_back(
        c.listen(appSettingProvider.select(&AppSettingProps::autoLaunch), [autoLaunch = _autoLaunch](bool wanted) {
            // The job captures the pointer and the flag but not `this`, so one still pending after
            // disposal does not touch this object.
            debouncer().call(FunctionTag::autoLaunch,
                             [autoLaunch, wanted] { return updateAutoLaunch(autoLaunch, wanted); });
        }));
    _subscriptions.push_back(c.listen(
        windowBlurRequestProvider,
        [this](const WindowBlurRequest &request) {
            cells::spawn(_applyWindowBlur(request), QStringLiteral("window blur"));
        },
        cells::ListenOptions{.fireImmediately = true}));
    _desktop = &desktop;
    desktop.addListener(this);
    if (exitSignals) {
        // Context of both the signal connection and the zero-delay timer; destroying it
        // disconnects the one and stops the other from firing.
        _signalContext = std::make_unique<QObject>();
        QObject::connect(exitSignals, &TerminateSignals::terminateRequested, _signalContext.get(),
                         cells::guarded(QStringLiteral("SIGTERM"), [this] { onTerminateSignal(); }));
        // A SIGTERM during start-up waited for this listener; it runs on the
        // next turn, once the stack being built is in place.
        if (exitSignals->takePending())
            QTimer::singleShot(0, _signalContext.get(),
                               cells::guarded(QStringLiteral("SIGTERM"), [this] { onTerminateSignal(); }));
    }
}

void WindowContainerState::dispose()
{
    if (!_mounted)
        return;
    _mounted = false;
    _invalidateWindowGeometryCapture();
    _signalContext.reset();
    _subscriptions.clear();
    if (_desktop)
        _desktop->removeListener(this);
}

Window *WindowContainerState::_window() const
{
    return _container.read(systemObjectsProvider)->window;
}

void WindowContainerState::onWindowClose()
{
    cells::spawn(_container.read(systemActionProvider)->handleClose(), QStringLiteral("window close"));
}

void WindowContainerState::onWindowShouldTerminate()
{
    cells::spawn(_container.read(systemActionProvider)->handleExit(), QStringLiteral("exit"));
}

void WindowContainerState::onTerminateSignal()
{
    commonPrint().log(QStringLiteral("SIGTERM received, exiting"));
    // Takes the same route as the window's own request to terminate, so both ends run
    // `handleExit`.
    onWindowShouldTerminate();
}

void WindowContainerState::onWindowActivate()
{
    if (Window *window = _window())
        cells::spawn(window->show(), QStringLiteral("window show"));
}

void WindowContainerState::onWindowMinimize()
{
    // A capture still pending would otherwise run against a minimized window.
    _invalidateWindowGeometryCapture();
    _container.read(storeActionProvider)->savePreferencesDebounce();
}

void WindowContainerState::onWindowMaximize()
{
    _invalidateWindowGeometryCapture();
}

void WindowContainerState::onWindowUnmaximize()
{
    _scheduleWindowGeometryCapture();
}

void WindowContainerState::onWindowEnterFullScreen()
{
    _invalidateWindowGeometryCapture();
}

void WindowContainerState::onWindowLeaveFullScreen()
{
    _scheduleWindowGeometryCapture();
}

// `request` is taken by value because the listener's reference need not live past the first
// suspension.
QCoro::Task<> WindowContainerState::_applyWindowBlur(WindowBlurRequest request)
{
    Window *window = _window();
    if (!window)
        co_return;
    // Marks earlier requests as outdated. If request 4 is answered after request 5 was made, 4 no
    // longer equals `_blurGeneration` and its answer is dropped, whatever order the answers come
    // in.
    const quint64 generation = ++_blurGeneration;
    const std::weak_ptr<WindowContainerState> weak = weak_from_this();
    bool inEffect = false;
    try {
        inEffect = co_await window->setBlur(request.brightness, request.enabled, request.tint);
    } catch (...) {
        // A failure does not return here: `inEffect` is still false and is published below, so the
        // cell reports no blur.
        commonPrint().log(QStringLiteral("Window blur failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
    // The lock also keeps the object alive through the final write.
    const std::shared_ptr<WindowContainerState> self = weak.lock();
    if (!self || !self->_mounted || generation != self->_blurGeneration)
        co_return;
    self->_container.notifier(windowBlurProvider).setValue(inEffect);
}

void WindowContainerState::_scheduleWindowGeometryCapture()
{
    // The new number outdates a capture that has already left its timer and is awaiting the
    // window; replacing the timer alone would not stop that one.
    const quint64 generation = ++_geometryGeneration;
    const std::weak_ptr<WindowContainerState> weak = weak_from_this();
    // Replacing the timer cancels the one pending.
    _geometryTimer = _timers.start(geometryCaptureDelay, [weak, generation] {
        const std::shared_ptr<WindowContainerState> self = weak.lock();
        if (!self)
            return;
        self->_geometryTimer.reset();
        cells::spawn(self->_captureWindowGeometry(generation), QStringLiteral("window geometry capture"));
    });
}

void WindowContainerState::_invalidateWindowGeometryCapture()
{
    // Both steps are needed: the number drops the result of a capture already running, the reset
    // stops one whose timer has not fired.
    ++_geometryGeneration;
    _geometryTimer.reset();
}

QCoro::Task<> WindowContainerState::_captureWindowGeometry(quint64 generation)
{
    Window *window = _window();
    if (!window || !_mounted)
        co_return;
    const WindowProps current = _container.read(windowSettingProvider);
    const std::weak_ptr<WindowContainerState> weak = weak_from_this();
    std::optional<WindowProps> captured;
    try {
        captured = co_await window->captureNormalGeometry(current);
    } catch (...) {
        commonPrint().log(QStringLiteral("Window geometry capture failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
        // Unlike a failed blur, a failed capture writes nothing, so the stored geometry stays as
        // it was.
        co_return;
    }
    const std::shared_ptr<WindowContainerState> self = weak.lock();
    // An empty `captured` also leaves the settings alone. With a capture started as generation 7,
    // maximizing during the wait makes the counter 8 and the result is discarded.
    if (!self || !self->_mounted || generation != self->_geometryGeneration || !captured)
        co_return;
    self->_container.notifier(windowSettingProvider).setValue(*captured);
}

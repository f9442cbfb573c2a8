#pragma once

// The one listener of the main window's events while the application's root
// exists: a close request becomes the close command, a terminate request
// and every SIGTERM the ordered exit, an activation shows the window; the
// saved normal size follows the user's resizing, the theme's translucency
// request reaches the window, and launch at login follows its setting. A
// plain object, so that it runs without widgets; `WindowManager` holds it
// for the window.

#include "app/common/tasks/timer_source.h"
#include "packages/window/window_event.h"

#include <QCoro/QCoroTask>

#include <QtGlobal>

#include <chrono>
#include <memory>
#include <vector>

namespace cells {
class ProviderContainer;
class Subscription;
} // namespace cells

class AutoLaunch;
class DesktopWindow;
class QObject;
class TerminateSignals;
class Window;
struct WindowBlurRequest;

class WindowContainerState final : public WindowListener, public std::enable_shared_from_this<WindowContainerState>
{
public:
    // The quiet time after an unmaximise or the end of full screen before
    // the window's size is read.
    static constexpr std::chrono::milliseconds geometryCaptureDelay{120};

    // `container` and `timers` must outlive the state, and so must
    // `autoLaunch` unless it is null (no launch-at-login service). The
    // window object is the one of `systemObjectsProvider`; without one the
    // window steps do nothing.
    [[nodiscard]] static std::shared_ptr<WindowContainerState> create(cells::ProviderContainer &container,
                                                                      AutoLaunch *autoLaunch,
                                                                      TimerSource &timers = appTimerSource());
    ~WindowContainerState() override;
    WindowContainerState(const WindowContainerState &) = delete;
    WindowContainerState &operator=(const WindowContainerState &) = delete;

    // In this order: follows the launch-at-login setting, applies the
    // translucency request (at once and on every change), registers with
    // `desktop` and follows `exitSignals` (when given); once. Both must
    // outlive the state or its disposal.
    void setUp(DesktopWindow &desktop, TerminateSignals *exitSignals);
    // Voids the geometry capture, ends the signal subscription and leaves
    // the window's listeners; late answers are dropped from here on. Safe to
    // call twice.
    void dispose();
    [[nodiscard]] bool mounted() const { return _mounted; }

    void onWindowClose() override;
    void onWindowShouldTerminate() override;
    void onWindowActivate() override;
    void onWindowMinimize() override;
    void onWindowMaximize() override;
    void onWindowUnmaximize() override;
    void onWindowEnterFullScreen() override;
    void onWindowLeaveFullScreen() override;
    // One termination signal: the same as a terminate request.
    void onTerminateSignal();

private:
    WindowContainerState(cells::ProviderContainer &container, AutoLaunch *autoLaunch, TimerSource &timers);

    [[nodiscard]] Window *_window() const;
    [[nodiscard]] QCoro::Task<> _applyWindowBlur(WindowBlurRequest request);
    void _scheduleWindowGeometryCapture();
    void _invalidateWindowGeometryCapture();
    [[nodiscard]] QCoro::Task<> _captureWindowGeometry(quint64 generation);

    cells::ProviderContainer &_container;
    AutoLaunch *_autoLaunch;
    TimerSource &_timers;
    DesktopWindow *_desktop = nullptr;
    bool _mounted = false;
    std::unique_ptr<TimerSource::Timer> _geometryTimer;
    // Raised by every schedule and invalidation: a capture answers only
    // while its number is the newest.
    quint64 _geometryGeneration = 0;
    // Raised by every translucency request: only the newest answer counts.
    quint64 _blurGeneration = 0;
    std::vector<cells::Subscription> _subscriptions;
    // The context of the signal connection; gone once disposed.
    std::unique_ptr<QObject> _signalContext;
};

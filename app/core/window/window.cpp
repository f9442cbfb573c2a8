/*
 * Passes the application's window requests on to the desktop service and decides which of them
 * must wait in line. `show`, `hide` and `toggle` go through a controller built on first use, whose
 * queue orders them, while set-up, close, effect and geometry calls go straight to `_desktop`. The
 * start-up failure path stands apart: it hooks the quit request once, then shows a plain window
 * without using that queue. `appWindow` ties these parts to the process-wide services.
 */
#include "app/core/window/window.h"

#include "app/foundation/text/common_print.h"
#include "app/common/system/system.h"
#include "app/common/tasks/timer_source.h"
#include "app/core/window/window_visibility_controller.h"
#include "packages/window/desktop_window.h"

#include <QCoreApplication>

#include <cmath>

namespace {

constexpr QSizeF minimumWindowSize{380.0, 400.0};

// NaN and both infinities fail the first test, 0 and negative sides the second.
bool isUsableSide(double side)
{
    return std::isfinite(side) && side > 0;
}

} // namespace

// Registered by the first `showInitFailure`.
class Window::ShouldTerminateListener : public WindowListener
{
public:
    explicit ShouldTerminateListener(std::function<void()> exit)
        : exit(std::move(exit))
    {
    }

    void onWindowShouldTerminate() override
    {
        // Calling an empty std::function throws std::bad_function_call, so an absent exit is
        // skipped.
        if (exit)
            exit();
    }

    std::function<void()> exit;
    bool registered = false;
};

Window::Window(DesktopWindow &desktop, TimerSource &timers, std::function<void()> exitAfterInitFailure)
    : _desktop(desktop)
    , _timers(timers)
    , _terminateListener(std::make_unique<ShouldTerminateListener>(std::move(exitAfterInitFailure)))
{
}

Window::~Window()
{
    // The service was given a raw pointer and outlives this object, so the pointer is taken back
    // before the listener is freed with the members.
    if (_terminateListener->registered)
        _desktop.removeListener(_terminateListener.get());
}

WindowVisibilityController &Window::_controller()
{
    if (!_visibility) {
        // The lambdas outlive this call, so they capture the service's address by value. Showing
        // needs `this` instead, because it is two desktop calls in a row.
        DesktopWindow *desktop = &_desktop;
        _visibility = std::make_unique<WindowVisibilityController>(
            [this] { return _showAndFocus(); }, [desktop] { return desktop->hide(); },
            [desktop] { return desktop->isVisible(); },
            [desktop](bool skip) { return desktop->setSkipTaskbar(skip); }, _timers);
    }
    return *_visibility;
}

QCoro::Task<void> Window::_showAndFocus()
{
    co_await _desktop.show();
    co_await _desktop.focus();
}

QCoro::Task<void> Window::init(int macOSMajorVersion, WindowProps props)
{
    co_await _desktop.ensureInitialized();
    // Version 10 leaves the title bar style as it is; 11 hides it.
    if (macOSMajorVersion > 10)
        co_await _desktop.setTitleBarStyle(TitleBarStyle::hidden);
    co_await _desktop.setBounds(std::nullopt, props.size());
    co_await _desktop.setMinimumSize(minimumWindowSize);
    co_await _desktop.setPreventClose(true);
}

QCoro::Task<void> Window::show()
{
    return _controller().show();
}

QCoro::Task<void> Window::hide()
{
    return _controller().hide();
}

QCoro::Task<void> Window::toggle()
{
    return _controller().toggle();
}

QCoro::Task<void> Window::close()
{
    return _desktop.close();
}

QCoro::Task<bool> Window::setBlur(Brightness brightness, bool enabled, qint64 tint)
{
    // The channel's effect command carries no blur and no tint.
    Q_UNUSED(enabled);
    Q_UNUSED(tint);
    co_await _desktop.setEffect(brightness == Brightness::dark);
    co_return false;
}

QCoro::Task<std::optional<WindowProps>> Window::captureNormalGeometry(WindowProps props)
{
    // Asked together: all three calls are on their way before any answer.
    QCoro::Task<bool> maximized = _desktop.isMaximized();
    QCoro::Task<bool> fullScreen = _desktop.isFullScreen();
    QCoro::Task<bool> minimized = _desktop.isMinimized();
    const bool isMaximized = co_await std::move(maximized);
    const bool isFullScreen = co_await std::move(fullScreen);
    const bool isMinimized = co_await std::move(minimized);
    if (isMaximized || isFullScreen || isMinimized)
        co_return std::nullopt;
    // Asked only once the window is known to be in its normal state. Edges at x 100 and 780 and y
    // 50 and 630 give 680 by 580.
    const QRectF bounds = co_await _desktop.getBounds();
    const double width = bounds.right() - bounds.left();
    const double height = bounds.bottom() - bounds.top();
    if (!isUsableSide(width) || !isUsableSide(height))
        co_return std::nullopt;
    const WindowProps captured = props.copyWith([&](WindowProps &p) {
        p.width = width;
        p.height = height;
    });
    co_return captured;
}

QCoro::Task<void> Window::showInitFailure()
{
    // Hooked before the window is attempted, so quitting is caught even if showing fails. The flag
    // keeps a second call from adding the listener again.
    if (!_terminateListener->registered) {
        _terminateListener->registered = true;
        _desktop.addListener(_terminateListener.get());
    }
    try {
        co_await _showInitFailureWindow();
    } catch (...) {
        commonPrint().log(QStringLiteral("show init failure window failed ") + compactError(std::current_exception()),
                          LogLevel::warning);
    }
}

QCoro::Task<void> Window::_showInitFailureWindow()
{
    co_await _desktop.ensureInitialized();
    co_await _desktop.setPreventClose(true);
    co_await _desktop.setTitleBarStyle(TitleBarStyle::normal);
    // A window already on screen still gets prevent-close and the normal title bar above; only its
    // size, place and focus are left alone.
    const bool visible = co_await _desktop.isVisible();
    if (visible)
        co_return;
    co_await _desktop.setBounds(std::nullopt, defaultWindowSize);
    co_await _desktop.setAlignment();
    co_await _desktop.show();
    co_await _desktop.focus();
}

Window &appWindow()
{
    // The exit hook runs first; QCoreApplication::exit then only tells the event loop to return.
    static Window instance(desktopWindow(), appTimerSource(), [] {
        system().exit();
        QCoreApplication::exit(0);
    });
    return instance;
}

#pragma once

// The application's handle on its one main window, over the host's window
// service: the start-up setup, show, hide and toggle through one queue (the
// Dock icon follows the window), the normal size for saving, the window
// effect, and the small window of the start-up failure screen. The window's
// visibility changes only through `show`, `hide` and `toggle`.

#include "app/enum/ui_enums.h"
#include "app/models/appearance_props.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class DesktopWindow;
class TimerSource;
class WindowVisibilityController;

class Window
{
public:
    // `exitAfterInitFailure` runs when the user quits from the start-up
    // failure window. The window service must outlive this object.
    Window(DesktopWindow &desktop, TimerSource &timers, std::function<void()> exitAfterInitFailure);
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // The style of the title bar (hidden with its buttons above macOS 10),
    // the saved size or 680 x 580, at least 380 x 400, and a close button
    // that only reports the close event. The position is left to the host.
    [[nodiscard]] QCoro::Task<void> init(int macOSMajorVersion, WindowProps props);
    [[nodiscard]] QCoro::Task<void> show();
    [[nodiscard]] QCoro::Task<void> hide();
    [[nodiscard]] QCoro::Task<void> toggle();
    // The host honours prevent-close: the request then only reports the
    // close event.
    [[nodiscard]] QCoro::Task<void> close();
    // The translucency request of the theme: the brightness, whether blur
    // is wanted and its ARGB tint. The window sets the effect "none" for the
    // brightness whatever is asked, so it answers false: no translucency is
    // in effect.
    [[nodiscard]] QCoro::Task<bool> setBlur(Brightness brightness, bool enabled, qint64 tint);
    // `props` with the window's current width and height; none while the
    // window is maximised, full screen or minimised, or when a side is not
    // a finite size above 0, so that no such size is ever saved.
    [[nodiscard]] QCoro::Task<std::optional<WindowProps>> captureNormalGeometry(WindowProps props);
    // Shows the window at 680 x 580, centred, with the normal title bar,
    // unless it is visible already; quitting the application then takes the
    // start-up failure exit. A failure is logged, never raised.
    [[nodiscard]] QCoro::Task<void> showInitFailure();

private:
    class ShouldTerminateListener;

    [[nodiscard]] WindowVisibilityController &_controller();
    [[nodiscard]] QCoro::Task<void> _showAndFocus();
    [[nodiscard]] QCoro::Task<void> _showInitFailureWindow();

    DesktopWindow &_desktop;
    TimerSource &_timers;
    std::unique_ptr<ShouldTerminateListener> _terminateListener;
    std::unique_ptr<WindowVisibilityController> _visibility;
};

// The process-wide window over `desktopWindow()` and the app's timer source;
// quitting from the failure window runs the system's exit hook and ends the
// event loop with code 0. Created on first use.
Window &appWindow();

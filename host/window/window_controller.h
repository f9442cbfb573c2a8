#pragma once

#include "host/window/window_style.h"

#include "app/common/tasks/timer_source.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace hostwindow {

// Whether the window is on screen: shown and not minimised.
[[nodiscard]] bool isOnScreen(const QWidget &window);

// Carries out the window channel's operations on the main window and turns
// the window's own events into named window events. Every operation but
// `ensureInitialized` needs the window attached and raises `PluginError`
// "not_initialized" without it, changing nothing.
class WindowController : public QObject
{
public:
    static constexpr std::chrono::milliseconds geometrySettleDelay{150};

    explicit WindowController(TimerSource &timers = appTimerSource());
    ~WindowController() override;

    // Receives every window event by name; events are dropped while unset.
    std::function<void(const QString &name)> onEvent;
    // Runs when "show" made the window visible and after every restore
    // from the minimised state.
    std::function<void()> onBecameVisible;

    // Attaches the window: its close requests, moves, resizes, state and
    // activation changes are watched from now on, and its effect backdrop
    // is installed. The style is applied first by `setTitleBarStyle` or
    // `setEffect`. Attaching the attached window again changes nothing.
    void ensureInitialized(QWidget &window);
    [[nodiscard]] QWidget *window() const { return _window; }

    // Puts the window in front; `inactive` leaves the focus where it is.
    // "show" when the window was not on screen before and is now.
    void show(bool inactive);
    // "hide" when the window was visible.
    void hide();
    // Whether it is on screen; a minimised window is not.
    [[nodiscard]] bool isVisible() const;
    // Puts the window in front with the focus, showing it when hidden.
    void focus();
    // The same path as the window's close button: "close", then the window
    // closes unless closing is prevented.
    void close();
    void setPreventClose(bool value);
    [[nodiscard]] bool isMaximized() const;
    void maximize();
    void unmaximize();
    [[nodiscard]] bool isMinimized() const;
    void minimize();
    void restore();
    [[nodiscard]] bool isFullScreen() const;
    void setFullScreen(bool value);
    // The outer frame, its top-left corner in the desktop's coordinates.
    [[nodiscard]] QRectF getBounds() const;
    // Resizes when both sizes are given (the top-left corner stays) and
    // moves when both coordinates are given; a lone value changes nothing.
    // Sizes are of the outer frame, as `getBounds` gives them.
    void setBounds(std::optional<double> x, std::optional<double> y, std::optional<double> width,
                   std::optional<double> height);
    // Wayland lets no program place its own windows.
    [[nodiscard]] bool isPositionSupported() const;
    void setMinimumSize(double width, double height);
    [[nodiscard]] bool isAlwaysOnTop() const;
    void setAlwaysOnTop(bool value);
    // "hidden" (exactly) hides the title bar; any other text gives the
    // normal one.
    void setTitleBarStyle(const QString &style, bool windowButtonVisibility);
    // A window kept out of the taskbar is a tool window.
    void setSkipTaskbar(bool value);
    // The desktop draws the window's corners; nothing changes.
    void setRoundedCorners(bool value);
    [[nodiscard]] bool isEffectSupported(WindowEffect effect) const;
    // `mica` raises `PluginError` "unsupported" before the window is looked
    // at, and nothing is stored.
    void setEffect(WindowEffect effect, std::optional<QColor> tint, std::optional<EffectAppearance> appearance);
    // A move of the window by the desktop, started on the next turn of the
    // event loop while a mouse button is down; nothing otherwise.
    void startDragging();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &requireWindow() const;
    void send(const QString &name);
    void becameVisible();
    void bringToFront(QWidget &window, bool activate);
    void scheduleGeometryChanged();
    void trackZoom();
    void stateChanged(Qt::WindowStates before, Qt::WindowStates now);
    // The outer frame's size beyond the window's own.
    [[nodiscard]] QSize frameExtra() const;
    // Resizes to the frame size set while the window was hidden, once the
    // desktop has given the window its frame.
    void applyPendingFrameSize();

    TimerSource &_timers;
    QPointer<QWidget> _window;
    bool _preventClose = false;
    WindowStyle _style;
    bool _wasZoomed = false;
    std::unique_ptr<TimerSource::Timer> _geometrySettle;
    std::optional<QSize> _pendingFrameSize;
};

} // namespace hostwindow

#pragma once

// What the header strip knows of the window's caption state, kept in step
// with the window's own events, and the double-click toggle of the strip.

#include "packages/window/window_event.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

class DesktopWindow;

struct WindowCaptionState
{
    bool isAlwaysOnTop = false;
    bool isMaximized = false;
    bool isFullScreen = false;

    friend bool operator==(const WindowCaptionState &, const WindowCaptionState &) = default;

    // A copy with the flags that are given changed.
    [[nodiscard]] WindowCaptionState copyWith(std::optional<bool> maximized, std::optional<bool> fullScreen = {}) const;
};

// Registers with the window at creation and reads its three flags (asked
// together); maximise, unmaximise and full-screen events change them. Once
// disposed it publishes nothing, so an answer that arrives late is dropped.
class WindowCaptionController final : public QObject, public WindowListener
{
    Q_OBJECT

public:
    // `window` must outlive the controller and every toggle it started.
    explicit WindowCaptionController(DesktopWindow &window, QObject *parent = nullptr);
    ~WindowCaptionController() override;

    [[nodiscard]] const WindowCaptionState &state() const { return _state; }
    [[nodiscard]] bool isDisposed() const { return _disposed; }

    // Leaves full screen when the window is full screen; else unmaximises a
    // maximised window and maximises any other. Each step asks the window
    // first, so it acts on the window's real state, not on `state()`.
    [[nodiscard]] QCoro::Task<> toggleMaximized();

    // Leaves the window's listeners; nothing is published from here on.
    // Safe to call twice.
    void dispose();

    void onWindowMaximize() override;
    void onWindowUnmaximize() override;
    void onWindowEnterFullScreen() override;
    void onWindowLeaveFullScreen() override;

signals:
    void stateChanged(const WindowCaptionState &state);

private:
    [[nodiscard]] QCoro::Task<> _syncFromWindow();
    void _set(const WindowCaptionState &state);

    DesktopWindow &_window;
    WindowCaptionState _state;
    bool _disposed = false;
};

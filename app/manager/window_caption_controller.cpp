/*
 * Mirrors the window's caption flags in one value and emits a signal when that value changes. An
 * asynchronous read seeds it and window events update it, and both paths end in `_set`, which
 * drops equal values and everything after disposal. The toggle commands the window and does not
 * write the mirror itself.
 */
#include "app/manager/window_caption_controller.h"

#include "app/foundation/text/common_print.h"
#include "packages/window/desktop_window.h"

#include "platform/cells/cells.h"

#include <QPointer>

WindowCaptionState WindowCaptionState::copyWith(std::optional<bool> maximized, std::optional<bool> fullScreen) const
{
    WindowCaptionState next = *this;
    if (maximized)
        next.isMaximized = *maximized;
    if (fullScreen)
        next.isFullScreen = *fullScreen;
    return next;
}

WindowCaptionController::WindowCaptionController(DesktopWindow &window, QObject *parent)
    : QObject(parent)
    , _window(window)
{
    window.addListener(this);
    cells::spawn(_syncFromWindow(), QStringLiteral("window caption sync"));
}

WindowCaptionController::~WindowCaptionController()
{
    dispose();
}

void WindowCaptionController::dispose()
{
    if (_disposed)
        return;
    _disposed = true;
    _window.removeListener(this);
}

QCoro::Task<> WindowCaptionController::_syncFromWindow()
{
    // Goes null if the controller is destroyed while an answer is awaited, so the last step can
    // tell whether there is still a state to set.
    const QPointer<WindowCaptionController> self(this);
    DesktopWindow &window = _window;
    // All three questions are on their way before any answer.
    QCoro::Task<bool> alwaysOnTop = window.isAlwaysOnTop();
    QCoro::Task<bool> maximized = window.isMaximized();
    QCoro::Task<bool> fullScreen = window.isFullScreen();
    WindowCaptionState synced;
    try {
        synced.isAlwaysOnTop = co_await std::move(alwaysOnTop);
        synced.isMaximized = co_await std::move(maximized);
        synced.isFullScreen = co_await std::move(fullScreen);
    } catch (...) {
        // One failed answer discards all three: `synced` is not published half filled, and the
        // state keeps what it had.
        commonPrint().log(QStringLiteral("Window caption sync failed: ") + compactError(std::current_exception()),
                          LogLevel::warning);
        co_return;
    }
    if (self)
        self->_set(synced);
}

void WindowCaptionController::_set(const WindowCaptionState &state)
{
    if (_disposed || state == _state)
        return;
    _state = state;
    emit stateChanged(_state);
}

QCoro::Task<> WindowCaptionController::toggleMaximized()
{
    // After a suspension only this local reference is used, not `this`, so the toggle may outlive
    // the controller but not the window.
    DesktopWindow &window = _window;
    if (co_await window.isFullScreen()) {
        co_await window.setFullScreen(false);
        co_return;
    }
    if (co_await window.isMaximized())
        co_await window.unmaximize();
    else
        co_await window.maximize();
}

void WindowCaptionController::onWindowMaximize()
{
    _set(_state.copyWith(true));
}

void WindowCaptionController::onWindowUnmaximize()
{
    _set(_state.copyWith(false));
}

void WindowCaptionController::onWindowEnterFullScreen()
{
    // The empty first argument keeps the maximized flag: a maximized window entering full screen
    // ends with both flags true.
    _set(_state.copyWith(std::nullopt, true));
}

void WindowCaptionController::onWindowLeaveFullScreen()
{
    _set(_state.copyWith(std::nullopt, false));
}

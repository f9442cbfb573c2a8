#pragma once

#include "packages/window/screen_geometry.h"
#include "packages/window/window_event.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class MethodChannel;

// The application side of the "window" channel: sends window commands to the
// host, which owns the window, and hands the host's window events to the
// registered listeners. Creating it registers its handler for the host's
// calls on the channel; destroying it removes the handler.
//
// Calls whose answer is required fail with `ChannelError` "bad_result" when
// the host answers null and with `ChannelTypeError` for an answer of another
// type; the host's own errors fail the call as they are.
class DesktopWindow
{
public:
    DesktopWindow(MethodChannel &channel, std::shared_ptr<ScreenGeometry> screens);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow &) = delete;
    DesktopWindow &operator=(const DesktopWindow &) = delete;

    [[nodiscard]] QCoro::Task<void> ensureInitialized();
    [[nodiscard]] QCoro::Task<void> show();
    [[nodiscard]] QCoro::Task<void> hide();
    [[nodiscard]] QCoro::Task<bool> isVisible();
    [[nodiscard]] QCoro::Task<void> focus();
    [[nodiscard]] QCoro::Task<void> close();
    [[nodiscard]] QCoro::Task<void> setPreventClose(bool value = true);
    [[nodiscard]] QCoro::Task<bool> isMaximized();
    [[nodiscard]] QCoro::Task<void> maximize();
    [[nodiscard]] QCoro::Task<void> unmaximize();
    [[nodiscard]] QCoro::Task<bool> isMinimized();
    [[nodiscard]] QCoro::Task<bool> isFullScreen();
    // The application only ever leaves full screen this way.
    [[nodiscard]] QCoro::Task<void> setFullScreen(bool value = false);
    [[nodiscard]] QCoro::Task<bool> isAlwaysOnTop();
    // The window frame as a rectangle.
    [[nodiscard]] QCoro::Task<QRectF> getBounds();
    [[nodiscard]] QCoro::Task<QSizeF> getSize();
    // A part that is not given stays as it is.
    [[nodiscard]] QCoro::Task<void> setBounds(std::optional<QPointF> position, std::optional<QSizeF> size = {});
    [[nodiscard]] QCoro::Task<void> setMinimumSize(QSizeF size = QSizeF(380.0, 400.0));
    [[nodiscard]] QCoro::Task<void> setTitleBarStyle(TitleBarStyle style);
    [[nodiscard]] QCoro::Task<void> setSkipTaskbar(bool value);
    // No effect and no tint; `dark` is the theme's brightness.
    [[nodiscard]] QCoro::Task<void> setEffect(bool dark);
    // A native drag with the mouse event in progress.
    [[nodiscard]] QCoro::Task<void> startDragging();
    // Centres the window in the visible area of the display under the
    // pointer, else of the primary display. Without any display it sends
    // nothing and logs that once.
    [[nodiscard]] QCoro::Task<void> setAlignment();

    // Listeners are not owned; a listener removes itself before it dies.
    void addListener(WindowListener *listener);
    void removeListener(WindowListener *listener);
    // Hands `event` to the listeners as if the host had sent it: a request
    // that reaches the application by another road (a second copy asking
    // over the link socket becomes "activate") is heard like the host's own.
    void deliverEvent(WindowEvent event);

private:
    [[nodiscard]] QCoro::Task<QVariant> call(QString method, QVariant argument = {});
    // The commands build their arguments outside coroutine frames: GCC 12
    // miscompiles braced maps of string literals inside coroutines.
    [[nodiscard]] QCoro::Task<void> send(QString method, QVariant argument = {});
    [[nodiscard]] QCoro::Task<bool> requiredBool(QString method);
    void dispatch(const QVariant &argument);

    MethodChannel &_channel;
    std::shared_ptr<ScreenGeometry> _screens;
    QList<WindowListener *> _listeners;
    bool _reportedNoDisplay = false;
};

// The process-wide window, on the process's "window" channel and the
// application's screens; created on first use.
DesktopWindow &desktopWindow();

#pragma once

// A desktop of the test's own for the user's road: a virtual X server
// (Xvfb), a window manager (openbox) and a system tray (trayer), and what a
// person at it sees and does: the windows of a program with their titles and
// places, the screen's pixels, and clicks and keys through the server's test
// input, as a real mouse and keyboard send them. Xlib stays in the .cpp: its
// macros clash with Qt's headers.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace userroadtest {

// One window of a program as the X server knows it; `rect` is the client
// area in screen coordinates, without the window manager's frame.
struct XWindow
{
    unsigned long id = 0;
    QString title;
    QRect rect;
    bool viewable = false;
    bool overrideRedirect = false;
    int depth = 0;
};

// The window manager's frame around a client: left, right, top, bottom.
struct FrameExtents
{
    long left = 0;
    long right = 0;
    long top = 0;
    long bottom = 0;

    [[nodiscard]] bool any() const { return left > 0 || right > 0 || top > 0 || bottom > 0; }
};

class XDesktop;

// Pictures of the screen, one per step, numbered in order in a folder made
// afresh: "<folder>/01-<step>.png", ...
class StepShots
{
public:
    StepShots() = default;
    StepShots(const XDesktop *desktop, QString folder);
    // Saves what the screen shows now and gives it.
    QImage save(const char *step);

private:
    const XDesktop *_desktop = nullptr;
    QString _folder;
    int _count = 0;
};

class XDesktop
{
public:
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    // The programs the desktop needs that are not installed; empty when all are.
    [[nodiscard]] static QStringList missingPrograms();

    // Starts the server, the window manager and the tray, each waited for
    // until it serves; false and why when one does not.
    [[nodiscard]] bool start(const QProcessEnvironment &environment, QString &why);
    void stop();

    // ":N", and `environment` with DISPLAY set to it.
    [[nodiscard]] QString display() const { return _display; }
    [[nodiscard]] QProcessEnvironment environment() const;

    // Every window whose _NET_WM_PID is `pid`, top-level or embedded.
    [[nodiscard]] QList<XWindow> windowsOf(qint64 pid) const;
    [[nodiscard]] std::optional<XWindow> window(unsigned long id) const;
    // The frame as the window manager announces it (read with xprop).
    [[nodiscard]] std::optional<FrameExtents> frameExtents(unsigned long id) const;
    // The program's main window: its largest mapped window that is neither
    // a popup nor in the tray.
    [[nodiscard]] std::optional<XWindow> mainWindowOf(qint64 pid) const;
    // The tray's own window, that embeds the icons.
    [[nodiscard]] std::optional<XWindow> trayWindow() const;
    [[nodiscard]] bool isInside(unsigned long id, unsigned long ancestor) const;
    [[nodiscard]] bool compositorRunning() const;
    // The names in the window's _NET_WM_STATE (like _NET_WM_STATE_SKIP_TASKBAR).
    [[nodiscard]] QStringList states(unsigned long id) const;
    // The window that has the focus, as the window manager announces it.
    [[nodiscard]] unsigned long activeWindow() const;

    // The whole screen as the server shows it, read through shared memory
    // where the server offers it. The picture stays as it is while any copy
    // of it lives; then its buffer serves a later reading.
    [[nodiscard]] QImage screen() const;

    // Real input through the XTEST extension (xdotool).
    [[nodiscard]] bool click(QPoint at) const;
    // A right-button click: what opens a row's context menu.
    [[nodiscard]] bool rightClick(QPoint at) const;
    [[nodiscard]] bool keys(const QString &combination) const;
    // Types `text` on the keyboard, into the focused widget.
    [[nodiscard]] bool type(const QString &text) const;
    // Wheel notches over `at`: towards the end of a list (positive) or its
    // start (negative).
    [[nodiscard]] bool wheel(QPoint at, int notches) const;
    // The client area of a window resized as the user drags its edge.
    [[nodiscard]] bool resize(unsigned long id, QSize size) const;
    // The window's frame moved so that its top-left corner is at `at`, as
    // the user drags its title bar.
    [[nodiscard]] bool move(unsigned long id, QPoint at) const;
    // The pointer moved over `at`, no button pressed.
    [[nodiscard]] bool hover(QPoint at) const;
    // The left button pressed at `from`, the pointer moved to `to` in a few
    // steps, the button let go there: a drag of a slider's thumb.
    [[nodiscard]] bool drag(QPoint from, QPoint to) const;

private:
    [[nodiscard]] bool runXdotool(const QStringList &arguments) const;
    // The xdotool words that move the pointer to `at`.
    [[nodiscard]] QStringList moveTo(QPoint at) const;

    struct Connection;
    std::unique_ptr<Connection> _x;
    QProcessEnvironment _environment;
    QString _display;
    QProcess _server;
    QProcess _windowManager;
    QProcess _tray;
};

} // namespace userroadtest

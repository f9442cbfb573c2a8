#include "host/window/taskbar_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

void setSkipTaskbarState(QWidget &window, bool skip)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.testAttribute(Qt::WA_WState_Created))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return;
    const ::Window id = ::Window(window.winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skipTaskbar = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    // Both ways, since whether the window manager has taken the window is
    // not known here: a show or hide just asked for may not have reached it.
    // A window it does not manage carries its state itself, and the window
    // manager reads it when it takes the window (Qt merges its own states
    // into it); a window it manages changes state only on request.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, id, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && data && format == 32) {
        const auto *items = reinterpret_cast<const Atom *>(data);
        atoms.assign(items, items + count);
    }
    if (data)
        XFree(data);
    atoms.erase(std::remove(atoms.begin(), atoms.end(), skipTaskbar), atoms.end());
    if (skip)
        atoms.push_back(skipTaskbar);
    XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(atoms.data()),
                    int(atoms.size()));

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
    event.xclient.data.l[1] = long(skipTaskbar);
    event.xclient.data.l[2] = 0;
    event.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

/*
 * Decides by platform whether windows are composited: Wayland counts as composited without a
 * check, X11 is asked for the owner of a selection on the default screen, and other platforms, or
 * a missing X display, count as not composited.
 */
#include "host/window/compositing.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

#include <string>

bool compositingManagerRunning()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("wayland"))
        return true;
    if (platform != QLatin1String("xcb"))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != None;
}

#pragma once

class QWidget;

// Keeps the window out of the desktop's taskbar, or puts it back, through its
// EWMH state (_NET_WM_STATE_SKIP_TASKBAR) on X11. The window's type stays as
// it is: a new type makes Qt unmap the window and map it anew, and a window
// manager may lose a map that follows an unmap that closely, leaving the
// window hidden. Elsewhere, and before the window has a native window, it
// does nothing.
void setSkipTaskbarState(QWidget &window, bool skip);

/*
 * Opens a second connection to the display for one query of the window's place in the tree, and
 * closes it again on return.
 */
#include "tests/manager/desktop/x_window_frame.h"

#include <X11/Xlib.h>

#include <memory>

namespace windowframetest {
namespace {

struct CloseDisplay
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, CloseDisplay>;

} // namespace

bool isFramed(unsigned long window)
{
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    const Status status = XQueryTree(display.get(), window, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    // A zero status means the query failed; the root window itself has no parent.
    return status != 0 && parent != 0 && parent != root;
}

} // namespace windowframetest

#pragma once

// Whether the X server has a window inside a window manager's frame, asked
// as a second client of the display. Kept out of the test file: Xlib's macros
// clash with Qt's headers.

namespace windowframetest {

// The window sits inside a frame the window manager made: its parent is not
// the root window.
[[nodiscard]] bool isFramed(unsigned long window);

} // namespace windowframetest

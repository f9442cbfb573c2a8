#pragma once

// Whether the desktop composites windows, so that a translucent window shows
// what lies behind it. Without a compositing manager (a plain X server) a
// translucent window shows black where it paints nothing.
[[nodiscard]] bool compositingManagerRunning();

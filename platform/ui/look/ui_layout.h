#pragma once

// Sizes of the page frame shared across screens.

class QWidget;

namespace ui {

// The height of the window header strip above the page, and of the window
// header bar itself.
inline constexpr double kHeaderHeight = 28;

struct Feature
{
    // Window blur: off in this build, so blur always reports disabled.
    bool blurSupported = false;
};
inline constexpr Feature feature{};

// The height the app bar covers: the nearest FloatingBarScope, else 68 in a
// bottom sheet, else the top safe-area inset plus 64.
[[nodiscard]] double appBarInset(QWidget *context);
// The top padding of page content: the nearest TopInsetScope, else 68 in a
// bottom sheet, else appBarInset + 12.
[[nodiscard]] double contentTopPadding(QWidget *context);

} // namespace ui

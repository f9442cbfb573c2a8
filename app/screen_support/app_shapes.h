#pragma once

// The shapes of the stock surfaces and controls, every one a superellipse
// without a side: what the kit's cards, dialogs, sheets, menus, chips,
// buttons and fields are drawn with.

#include "platform/colour/color_scheme.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/input_border.h"

namespace AppShapes {

[[nodiscard]] inline ui::AppShape card() { return ui::AppShape::all(16); }
[[nodiscard]] inline ui::AppShape dialog() { return ui::AppShape::all(28); }
[[nodiscard]] inline ui::AppShape bottomSheet() { return ui::AppShape::top(); }
[[nodiscard]] inline ui::AppShape snackBar() { return ui::AppShape::all(4); }
[[nodiscard]] inline ui::AppShape tooltip() { return ui::AppShape::all(4); }
[[nodiscard]] inline ui::AppShape chip() { return ui::AppShape::all(8); }
[[nodiscard]] inline ui::AppShape popupMenu() { return ui::AppShape::all(16); }
[[nodiscard]] inline ui::AppShape menu() { return ui::AppShape::all(16); }
[[nodiscard]] inline ui::AppShape floatingActionButton() { return ui::AppShape::all(16); }
// Pills.
[[nodiscard]] inline ui::AppShape navigationIndicator() { return ui::AppShape::all(1000); }
[[nodiscard]] inline ui::AppShape progressIndicator() { return ui::AppShape::all(1000); }
[[nodiscard]] inline ui::AppShape button() { return ui::AppShape::all(1000); }
// A 1-wide black side inside the edge, radius 16, gap padding 4; fields
// recolour the side with copyWith.
[[nodiscard]] inline ui::AppInputBorder inputBorder() { return ui::AppInputBorder{}; }

// Grey 700 (light) or white (dark), at alpha 230 of 255.
[[nodiscard]] inline QColor tooltipColor(colour::Brightness brightness)
{
    return brightness == colour::Brightness::light ? QColor(0x61, 0x61, 0x61, 230) : QColor(255, 255, 255, 230);
}

} // namespace AppShapes

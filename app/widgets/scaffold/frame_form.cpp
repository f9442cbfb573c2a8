/*
 * Derives a frame's layout choices from plain values, without keeping any state. frameShapeOf
 * first asks sheetFormOf how the page sits in its sheet, then settles the floating button, the
 * leading button and the bottom inset, which read those earlier results. windowControlsPadding
 * stands apart and answers only for the bar's left padding.
 */
#include "app/widgets/scaffold/frame_form.h"

#include <algorithm>

namespace frameform_detail {

constexpr double dockedSearchInset = 64;
constexpr double floatingButtonInset = 72;

} // namespace frameform_detail

SheetForm sheetFormOf(const FramePlacement &placement, const FrameInputs &inputs)
{
    SheetForm form;
    // A sheet of type page counts as no sheet, just like a missing one.
    form.inSheet = placement.sheet && *placement.sheet != ui::SheetType::page;
    form.isBottomSheet = placement.sheet == ui::SheetType::bottomSheet;
    form.dockedSearch = form.isBottomSheet && inputs.hasSearch;
    if (form.inSheet) {
        // Search in a bottom sheet is docked, so it does not count as something in the actions
        // row.
        const bool trailingActions = inputs.hasActions || (inputs.hasSearch && !form.isBottomSheet);
        // A page without a route is never taken for the first page of its sheet.
        const bool first = placement.hasRoute && !placement.routeHasPrevious && !placement.routeAsksBack;
        // Without a pop handler from the sheet there is no page to go back to, so the page counts
        // as the root.
        const bool isRoot = !placement.sheetPops || first;
        form.pop = SheetPop{.isRoot = isRoot, .trailing = isRoot && !trailingActions};
    }
    return form;
}

FrameShape frameShapeOf(const FramePlacement &placement, const FrameInputs &inputs, const FrameModes &modes)
{
    using namespace frameform_detail;
    FrameShape shape;
    shape.form = sheetFormOf(placement, inputs);
    const bool barHosted = shape.form.isBottomSheet || placement.docked;
    shape.primaryInBar = barHosted && inputs.hasPrimary;
    // A bar that hosts the primary action leaves no floating button, not even a given one.
    // Elsewhere a given button wins over the primary action.
    if (!barHosted) {
        if (inputs.hasFloatingButton) {
            shape.floatingButton = FrameFloatingButton::given;
        } else if (inputs.hasPrimary) {
            shape.floatingButton = FrameFloatingButton::primary;
        }
    }
    // Search mode comes first, so its back arrow replaces both the route's and the sheet's button.
    if (modes.searching) {
        shape.leading = FrameLeading::searchBack;
    } else if (!shape.form.inSheet) {
        shape.leading =
            placement.routeHasPrevious || placement.routeAsksBack ? FrameLeading::routeBack : FrameLeading::none;
    } else if (shape.form.pop && !shape.form.pop->trailing) {
        shape.leading = FrameLeading::sheetPop;
    }
    shape.leadingHidden = modes.sorting && !modes.searching;
    shape.compact = modes.mobileView || shape.form.inSheet;
    shape.barSlotHeight = shape.form.isBottomSheet ? 48 : 64;
    // A negative inset counts as zero. With 34, docked search gives 98 and a floating button 106.
    const double x = std::max(0.0, modes.bottomInset);
    if (shape.form.dockedSearch) {
        shape.bottomInset = dockedSearchInset + x;
    } else if (shape.floatingButton != FrameFloatingButton::none) {
        shape.bottomInset = floatingButtonInset + x;
    } else {
        shape.bottomInset = x;
    }
    return shape;
}

double windowControlsPadding(double current, bool fillsWindow, bool mobileView, int osMajorVersion)
{
    if (!fillsWindow || mobileView || osMajorVersion <= 10) {
        return current;
    }
    return std::max(current, windowControlsWidth);
}

/*
 * Computes the rectangle of a popup beside a caret: place() bounds the preferred size by
 * maxSize(), then position() picks the side by comparing the two room functions, which turn
 * negative where the caret leaves no room.
 */
#include "app/widgets/popups/caret_popup.h"

#include <algorithm>

double CaretPopupLayout::roomBelow(double areaHeight) const
{
    return areaHeight - insets.bottom() - st.margin - (caret.bottom() + st.gap);
}

double CaretPopupLayout::roomAbove() const
{
    return caret.top() - st.gap - (insets.top() + st.margin);
}

QSizeF CaretPopupLayout::maxSize(QSizeF area) const
{
    const double height = std::clamp(std::max(roomBelow(area.height()), roomAbove()), 0.0, st.maxHeight);
    const double width
        = std::min(st.maxWidth, std::max(0.0, area.width() - insets.left() - insets.right() - 2 * st.margin));
    return {width, height};
}

QPointF CaretPopupLayout::position(QSizeF area, QSizeF popup) const
{
    const double w = popup.width();
    const double h = popup.height();
    const double lowestBottom = area.height() - insets.bottom() - st.margin;
    const double highestTop = insets.top() + st.margin;
    const double below = roomBelow(area.height());
    const double above = roomAbove();
    // Both conditions must hold, so a tie stays below: with h 200, 120 below and 300 above, the
    // popup goes above.
    const double top = h > below && below < above ? caret.top() - st.gap - h : caret.bottom() + st.gap;
    const double minLeft = insets.left() + st.margin;
    // The upper bound is raised to the lower one because std::clamp is undefined when they cross;
    // a popup that is too wide keeps its left edge inside.
    const double left
        = std::clamp(caret.left(), minLeft, std::max(minLeft, area.width() - insets.right() - st.margin - w));
    return {left, std::clamp(top, highestTop, std::max(highestTop, lowestBottom - h))};
}

QRectF CaretPopupLayout::place(QSizeF area, QSizeF preferred) const
{
    const QSizeF size = preferred.boundedTo(maxSize(area)).expandedTo(QSizeF(0, 0));
    return {position(area, size), size};
}

#include "app/widgets/popups/caret_popup.h"

#include <algorithm>

double CaretPopupLayout::roomBelow(double areaHeight) const
{
    return areaHeight - insets.bottom() - kMargin - (caret.bottom() + kGap);
}

double CaretPopupLayout::roomAbove() const
{
    return caret.top() - kGap - (insets.top() + kMargin);
}

QSizeF CaretPopupLayout::maxSize(QSizeF area) const
{
    const double height = std::clamp(std::max(roomBelow(area.height()), roomAbove()), 0.0, kMaxHeight);
    const double width = std::min(kMaxWidth, std::max(0.0, area.width() - insets.left() - insets.right() - 2 * kMargin));
    return {width, height};
}

QPointF CaretPopupLayout::position(QSizeF area, QSizeF popup) const
{
    const double w = popup.width();
    const double h = popup.height();
    const double lowestBottom = area.height() - insets.bottom() - kMargin;
    const double highestTop = insets.top() + kMargin;
    const double below = roomBelow(area.height());
    const double above = roomAbove();
    const double top = h > below && below < above ? caret.top() - kGap - h : caret.bottom() + kGap;
    const double minLeft = insets.left() + kMargin;
    const double left = std::clamp(caret.left(), minLeft, std::max(minLeft, area.width() - insets.right() - kMargin - w));
    return {left, std::clamp(top, highestTop, std::max(highestTop, lowestBottom - h))};
}

QRectF CaretPopupLayout::place(QSizeF area, QSizeF preferred) const
{
    const QSizeF size = preferred.boundedTo(maxSize(area)).expandedTo(QSizeF(0, 0));
    return {position(area, size), size};
}

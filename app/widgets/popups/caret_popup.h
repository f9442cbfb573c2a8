#pragma once

// Where the editor's completion list goes next to the caret, as pure
// functions: just below the caret line, or just above it when the list does
// not fit below and there is more room above; always inside the area,
// `margin` clear of the insets.

#include "app/widgets/style/popup_style.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

struct CaretPopupLayout
{
    // In the coordinates of the area the popup is laid out in.
    QRectF caret;
    // The editor passes its top inset only.
    QMarginsF insets;

    CaretPopupStyle st = defaultCaretPopup;

    [[nodiscard]] double roomBelow(double areaHeight) const;
    [[nodiscard]] double roomAbove() const;
    // The largest popup in an area of `area`.
    [[nodiscard]] QSizeF maxSize(QSizeF area) const;
    [[nodiscard]] QPointF position(QSizeF area, QSizeF popup) const;
    // The popup's rectangle: its size bounded by maxSize, then placed.
    [[nodiscard]] QRectF place(QSizeF area, QSizeF preferred) const;
};

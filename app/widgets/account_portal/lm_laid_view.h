#pragma once

// A view whose sizes are its layout's (height for width included): the base
// of the simple home's cards, which are columns and rows of kit widgets.

#include "platform/ui/controls/view.h"

#include <QLayout>

class LmLaidView : public ui::View
{
public:
    using View::View;

    [[nodiscard]] QSize sizeHint() const override { return layout() ? layout()->totalSizeHint() : QSize(); }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        return layout() ? layout()->totalMinimumSize() : QSize();
    }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        if (!layout())
            return 0;
        return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                             : layout()->totalSizeHint().height();
    }
};

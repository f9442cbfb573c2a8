/*
 * Scales the page paddings with NumExt::mAp. The two margins are function-local statics because
 * scaling needs the current look, which is read at the first call.
 */
#include "app/screen_support/layout_constants.h"

#include "app/screen_support/text_scale.h"

namespace {

QMarginsF scaled(double left, double top, double right, double bottom)
{
    return QMarginsF(NumExt::mAp(left), NumExt::mAp(top), NumExt::mAp(right), NumExt::mAp(bottom));
}

} // namespace

const QMarginsF &baseInfoEdgeInsets()
{
    static const QMarginsF insets = scaled(16, 16, 16, 16);
    return insets;
}

const QMarginsF &listHeaderPadding()
{
    static const QMarginsF padding = scaled(16, 24, 16, 8);
    return padding;
}

double cardSpacing()
{
    return NumExt::mAp(12);
}

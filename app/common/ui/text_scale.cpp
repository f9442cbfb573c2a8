/*
 * Scales sizes by half of the text scale's distance from 1, reading the installed source afresh at
 * each call.
 */
#include "app/common/ui/text_scale.h"

#include <algorithm>

namespace text_scale_detail {

std::function<double()> &textScaleSource()
{
    static std::function<double()> source;
    return source;
}

double scaleFactor()
{
    const auto &source = textScaleSource();
    const double scale = source ? source() : 1.0;
    // A text scale of 1.4 gives 1.2, and 0.8 gives 0.9.
    return 1 + (scale - 1) * 0.5;
}

} // namespace text_scale_detail

using namespace text_scale_detail;

void setTextScaleSource(std::function<double()> source)
{
    textScaleSource() = std::move(source);
}

namespace NumExt {

double ap(double value)
{
    return value * scaleFactor();
}

double mAp(double value)
{
    return value * std::min(scaleFactor(), 1.0);
}

} // namespace NumExt

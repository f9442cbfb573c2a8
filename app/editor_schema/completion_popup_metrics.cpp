/*
 * Plain arithmetic on measured sizes, with no state kept between calls.
 */
#include "app/editor_schema/completion_popup_metrics.h"

#include <algorithm>

namespace completionpopup {

double itemExtent(std::optional<double> fontSize)
{
    return fontSize ? 2 * *fontSize + 4 : 32;
}

double detailFontSize(std::optional<double> fontSize)
{
    return 0.85 * fontSize.value_or(14);
}

Width popupWidth(const QList<Measure> &entries, int available)
{
    int widest = 0;
    for (const Measure &entry : entries)
        widest = std::max(widest, entry.labelWidth + (entry.detailWidth > 0 ? kDetailGap + entry.detailWidth : 0));
    // A negative room counts as 0. With 100 available both clamp bounds are 100, so the width is
    // 100 and the label room 64.
    available = std::max(0, available);
    const int width = std::clamp(widest + kChrome, std::min(kMinWidth, available), available);
    return {width, std::max(0, width - kChrome)};
}

bool showsDetail(int labelRoom, int labelWidth, bool hasDetail)
{
    return hasDetail && labelRoom - labelWidth > kDetailGap;
}

double revealOffset(int index, double extent, double offset, double viewportHeight, double maxOffset)
{
    const double top = index * extent;
    double wanted = std::min(top, offset);
    // Entry 5 of extent 32 in a viewport of 100 at offset 0 needs 160 + 32 + 12 - 100 = 104.
    wanted = std::max(wanted, top + extent + kListPadding - viewportHeight);
    return std::clamp(wanted, 0.0, std::max(0.0, maxOffset));
}

} // namespace completionpopup

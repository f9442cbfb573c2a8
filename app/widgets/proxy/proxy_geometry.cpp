/*
 * Turns text line heights into card, row and header sizes, picks the number of columns, and finds
 * and scrolls to the row of a selected proxy. The size functions are pure arithmetic, so equal
 * line heights give equal results. The row pitch and the column count feed the offset lookup,
 * whose result, plus the start of the group, is what the scroll call takes.
 */
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/widgets/style/proxy_style.h"

#include "app/widgets/scroll/scroll.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/scroll/scroll_animation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

ProxyLineHeights ProxyLineHeights::of(Measure &measure)
{
    return {.bodyMedium = measure.bodyMediumHeight(),
            .bodySmall = measure.bodySmallHeight(),
            .labelSmall = measure.labelSmallHeight(),
            .titleSmall = measure.titleSmallHeight()};
}

double getItemHeight(const ProxyLineHeights &lines, ProxyCardType type)
{
    // With line heights of 20 (body medium), 16 (body small) and 16 (label small), the base is 40
    // + 16 + 16 + 8 + 4 = 84; `expand` gives 106 and `min` 64.
    const double base = 2 * lines.bodyMedium + 16 + lines.bodySmall + 8 + 4;
    switch (type) {
    case ProxyCardType::expand:
        return base + lines.labelSmall + 6;
    case ProxyCardType::shrink:
        return base;
    case ProxyCardType::min:
        return base - lines.bodyMedium;
    }
    return base;
}

double getRowExtent(const ProxyLineHeights &lines, ProxyCardType type)
{
    return getItemHeight(lines, type) + defaultProxyGrid.gap;
}

double listHeaderHeight(const ProxyLineHeights &lines)
{
    return lines.titleSmall + 20 + 2 + lines.labelSmall + 2;
}

int proxyColumnCount(double width, double margin, ProxiesLayout layout)
{
    const double room = std::max(0.0, width - margin);
    // The floor of two applies before the layout adjustment, so a narrow view still gets one
    // column with `loose` and three with `tight`. At width 800, margin 32 and 250 per column, 768
    // / 250 rounds up to 4: `loose` gives 3, `tight` 5.
    int n = std::max(int(std::ceil(room / defaultProxyGrid.columnWidth)), 2);
    switch (layout) {
    case ProxiesLayout::loose:
        --n;
        break;
    case ProxiesLayout::standard:
        break;
    case ProxiesLayout::tight:
        ++n;
        break;
    }
    return std::max(n, 1);
}

std::optional<double> selectedRowOffset(int columns, const QList<Proxy> &proxies,
                                        const std::optional<QString> &selected, double rowExtent)
{
    // Rejecting fewer than one column also protects the division by `columns` below.
    if (!selected || columns < 1)
        return std::nullopt;
    const auto it = std::find_if(proxies.cbegin(), proxies.cend(),
                                 [&](const Proxy &proxy) { return proxy.name == *selected; });
    if (it == proxies.cend())
        return std::nullopt;
    const auto index = int(it - proxies.cbegin());
    // Integer division drops the place within the row: index 7 in 3 columns is row 2, so a pitch
    // of 92 gives 184.
    return double(index / columns) * rowExtent;
}

bool animateScrollTo(ScrollController &controller, double offset)
{
    ui::ScrubbableScrollPosition *position = controller.position();
    // The extents used for clamping below are read only once the position has dimensions.
    if (!position || !position->hasDimensions())
        return false;
    // One run per position, living as long as it: a new target cuts the
    // running one off where it is.
    auto *animation = position->findChild<ui::ScrollAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    if (!animation)
        animation = new ui::ScrollAnimation(position, position->frames(), position);
    const ui::ScrollMetrics metrics = position->metrics();
    const double target = std::clamp(offset, metrics.minScrollExtent, metrics.maxScrollExtent);
    static const ui::Curve easeOutCubic = ui::curves::cubic(0.215, 0.61, 0.355, 1.0);
    animation->animateTo(target, ui::motionDuration(std::chrono::milliseconds(300)), easeOutCubic);
    return true;
}

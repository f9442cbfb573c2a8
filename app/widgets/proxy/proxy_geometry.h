#pragma once

// The sizes of proxy cards, their rows and the list's group headers, the
// number of cards per row and the scroll targets, all from the line heights
// of the look's text styles: nothing is measured after layout, so a view
// knows where a group or a selected proxy lies before it is painted, and a
// change of the text scale (a new look) changes every size at once.
//
//   const ProxyLineHeights lines = ProxyLineHeights::of(look().measure());
//   const double pitch = getRowExtent(lines, ProxyCardType::shrink);
//   if (const auto offset = selectedRowOffset(columns, group.all, selected, pitch))
//       animateScrollTo(controller, groupStart + *offset);

#include "app/enum/settings_enums.h"
#include "app/models/clash_config/proxy.h"

#include <QList>
#include <QString>

#include <optional>

class Measure;
class ScrollController;

// The four line heights the geometry is made of, at the current text scale.
struct ProxyLineHeights
{
    double bodyMedium = 0;
    double bodySmall = 0;
    double labelSmall = 0;
    double titleSmall = 0;

    [[nodiscard]] static ProxyLineHeights of(Measure &measure);
    friend bool operator==(const ProxyLineHeights &, const ProxyLineHeights &) = default;
};

// One card: the name (two body-medium lines, one for `min`), 8, the second
// line (body small), for `expand` 6 and the delay line (label small), and
// 20 around the content.
[[nodiscard]] double getItemHeight(const ProxyLineHeights &lines, ProxyCardType type);
// The row pitch: a card and the gap below it.
[[nodiscard]] double getRowExtent(const ProxyLineHeights &lines, ProxyCardType type);
// One group header of the list view.
[[nodiscard]] double listHeaderHeight(const ProxyLineHeights &lines);
// Cards per row at `width` less `margin`: one per 250 px started, at least
// two, then one fewer for `loose` and one more for `tight`; never below 1.
[[nodiscard]] int proxyColumnCount(double width, double margin, ProxiesLayout layout);
// The offset of the row holding the first proxy named `selected`, or none
// when no proxy has that name (or none is selected).
[[nodiscard]] std::optional<double> selectedRowOffset(int columns, const QList<Proxy> &proxies,
                                                      const std::optional<QString> &selected, double rowExtent);
// Scrolls the controller's position to `offset`, clamped to its extents, in
// 300 ms on the ease-out cubic; nothing while the controller has no position
// or the position has not been laid out. Answers whether a scroll started.
bool animateScrollTo(ScrollController &controller, double offset);

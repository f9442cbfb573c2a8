/*
 * Derives column counts and top insets from widths and the nearest scopes, an explicit inset
 * winning over the computed one.
 */
#include "platform/ui/layout.h"

#include "platform/ui/navigation.h"
#include "platform/ui/scopes.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double sheetBarInset = 68;

} // namespace

int getProfilesColumns(double width, double itemWidth, double spacing)
{
    // One spacing is added because n columns have n - 1 gaps: (620 + 10) / (200 + 10) gives 3.
    const double columns = std::floor((width + spacing) / (itemWidth + spacing));
    if (!std::isfinite(columns))
        return 1;
    return int(std::clamp(columns, 1.0, 3.0));
}

double appBarInset(QWidget *context)
{
    if (const auto bar = FloatingBarScope::of(context))
        return *bar;
    if (isInBottomSheet(context))
        return sheetBarInset;
    return SafeAreaScope::of(context).top() + 64;
}

double contentTopPadding(QWidget *context)
{
    if (const auto inset = TopInsetScope::of(context))
        return *inset;
    // Without this test a sheet lacking a floating bar would get 68 + 12.
    if (isInBottomSheet(context))
        return sheetBarInset;
    return appBarInset(context) + 12;
}

} // namespace ui

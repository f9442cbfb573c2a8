/*
 * Fits grid columns into a width.
 */
#include "app/widgets/style/widgets_layout.h"

#include <algorithm>
#include <cmath>

int getProfilesColumns(double width, double itemWidth, double spacing)
{
    const double columns = std::floor((width + spacing) / (itemWidth + spacing));
    // A zero itemWidth + spacing gives infinity or NaN, which must not reach the int cast.
    if (!std::isfinite(columns))
        return 1;
    return int(std::clamp(columns, 1.0, 3.0));
}

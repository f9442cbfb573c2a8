/*
 * Pins the badge to the card's top-right corner: a 200 px wide card gives x = 200 + 8 - 24 = 184,
 * y = -8.
 */
#include "app/widgets/grid/super_grid_badge.h"
#include "app/widgets/style/grid_style.h"

namespace supergrid {

QRect badgeRect(QSize card)
{
    return {card.width() + defaultSuperGrid.badgeOverhang - defaultSuperGrid.badgeSize, -defaultSuperGrid.badgeOverhang,
            defaultSuperGrid.badgeSize, defaultSuperGrid.badgeSize};
}

} // namespace supergrid

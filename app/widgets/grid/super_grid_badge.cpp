#include "app/widgets/grid/super_grid_badge.h"

namespace supergrid {

const Glyph &removeGlyph()
{
    static const Glyph glyph({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.8, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.8, 12}, {16.2, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

QRect badgeRect(QSize card)
{
    return {card.width() + kBadgeOverhang - kBadgeSize, -kBadgeOverhang, kBadgeSize, kBadgeSize};
}

} // namespace supergrid

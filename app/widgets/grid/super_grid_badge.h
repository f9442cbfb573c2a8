#pragma once

// The remove badge of a card in the edit grid: a 24 × 24 corner badge with
// a minus in a circle, its top edge 8 px above the card and its right edge
// 8 px beyond it, so part of it hangs outside the card.

#include "app/models/glyph_record.h"

#include <QRect>
#include <QSize>

namespace supergrid {

// The badge's place in the card's coordinates.
[[nodiscard]] QRect badgeRect(QSize card);

} // namespace supergrid

#pragma once

// The outline of each glyph shape as a path in design units (the 24-unit
// grid of app/models/glyph_record.h).
//
// - Polylines: each inner joint is a quadratic curve from its entry to its
//   exit point, with the vertex as control point; each side of a joint is
//   limited to half of its own segment. The ends of an open polyline are
//   never rounded. A side of zero length gives a sharp joint.
// - Links are trimmed by nodeRadius + 1.8 at both ends (4.2 for the nodes
//   of 2.4 the glyph set uses); a link too short for that draws nothing.
// - Boxes are the app's rounded superellipse; arcs start their own sub-path.
// - Path data is parsed once per GlyphPath instance and kept in a cache that
//   does not keep the instance alive.
//
// Every path fills by the non-zero rule.

#include "app/models/glyph_record.h"

#include <QPainterPath>
#include <QPointF>

#include <cstdint>
#include <utility>

namespace glyph {

// The entry and exit points of the rounded joint at vertex `index`.
[[nodiscard]] std::pair<QPointF, QPointF> corner(const GlyphPolyline &line, qsizetype index);

[[nodiscard]] QPainterPath pathOf(const GlyphShape &shape);
[[nodiscard]] QPainterPath pathOf(const GlyphPolyline &line);
[[nodiscard]] QPainterPath pathOf(const GlyphCircle &circle);
[[nodiscard]] QPainterPath pathOf(const GlyphOval &oval);
[[nodiscard]] QPainterPath pathOf(const GlyphArc &arc);
[[nodiscard]] QPainterPath pathOf(const GlyphBox &box);
[[nodiscard]] QPainterPath pathOf(const GlyphLink &link);
// The cached parse of this instance's text.
[[nodiscard]] QPainterPath pathOf(const GlyphPath &path);

// How many texts the cache has parsed in this process.
[[nodiscard]] std::int64_t pathDataParses();

} // namespace glyph

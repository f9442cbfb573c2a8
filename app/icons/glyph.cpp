/*
 * Turns glyph shapes into QPainterPath outlines. The GlyphShape overload visits the kind it holds
 * and hands over to the overload for that kind. Most kinds are computed afresh on each call,
 * polylines by way of corner() and towards(). Path data instead goes through one process-wide
 * cache behind a mutex, which is the only state kept between calls.
 */
#include "app/icons/glyph.h"

#include "app/icons/path_data.h"
#include "platform/ui/shapes/app_shape.h"

#include <QLineF>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <unordered_map>

namespace glyph {

namespace {

// The point at `distance` from `from` towards `to`, limited to half the
// way; `from` itself when the two coincide (no direction to go in).
QPointF towards(QPointF from, QPointF to, double distance)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // Written as a negated test so that a NaN length also returns here instead of reaching the
    // division.
    if (!(length > 0))
        return from;
    return from + d / length * std::min(distance, length / 2);
}

QPainterPath newPath()
{
    // Qt's default rule is odd-even, which would leave holes where sub-paths overlap.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

// Parsed path data by the identity of its text. An entry whose text has
// gone is stale: a new text at the same address replaces it, and stale
// entries are swept when the map has doubled since the last sweep.
class ParsedPaths
{
public:
    QPainterPath get(const std::shared_ptr<const QString> &text)
    {
        // Held during the parse too, so two threads asking for the same new text parse it once.
        // The text must not be null, as it is dereferenced below.
        std::lock_guard lock(_mutex);
        auto it = _entries.find(text.get());
        // The key is a bare address, which a later string may reuse. The weak pointer tells the
        // two apart: once expired, the stored path belongs to a text that is gone.
        if (it != _entries.end() && !it->second.text.expired())
            return it->second.path;
        pathdata::PathWriter writer;
        pathdata::parse(*text, writer);
        _parses.fetch_add(1, std::memory_order_relaxed);
        if (it != _entries.end()) {
            it->second = Entry{text, writer.path()};
        } else {
            // Sweeping may erase any stale entry, so it runs only here, where no found iterator is
            // still to be written through.
            sweepIfGrown();
            _entries.emplace(text.get(), Entry{text, writer.path()});
        }
        return writer.path();
    }

    [[nodiscard]] std::int64_t parses() const { return _parses.load(std::memory_order_relaxed); }

private:
    struct Entry
    {
        std::weak_ptr<const QString> text;
        QPainterPath path;
    };

    void sweepIfGrown()
    {
        if (_entries.size() < _sweepAt)
            return;
        std::erase_if(_entries, [](const auto &entry) { return entry.second.text.expired(); });
        // Twice the survivors, but at least 64: 50 live entries put the next sweep at 100, 20 put
        // it at 64. Sweeps thus stay rare compared with insertions.
        _sweepAt = std::max<std::size_t>(64, _entries.size() * 2);
    }

    std::mutex _mutex;
    std::unordered_map<const QString *, Entry> _entries;
    std::size_t _sweepAt = 64;
    std::atomic<std::int64_t> _parses{0};
};

ParsedPaths &parsedPaths()
{
    static ParsedPaths paths;
    return paths;
}

} // namespace

// Neighbours wrap round the ends of the list, so vertex 0 of a closed line joins the last one; the
// list must not be empty. With neighbours (2, 12) and (22, 12), a vertex at (12, 5) with radius 9
// has sides about 12.2 long, so both distances are cut to 6.1 and the joint runs from (7, 8.5) to
// (17, 8.5).
std::pair<QPointF, QPointF> corner(const GlyphPolyline &line, qsizetype index)
{
    const qsizetype n = line.vertices.size();
    const GlyphVertex &v = line.vertices[index];
    const QPointF p = v.offset();
    const QPointF a = line.vertices[(index + n - 1) % n].offset();
    const QPointF b = line.vertices[(index + 1) % n].offset();
    return {towards(p, a, v.radius), towards(p, b, v.radius)};
}

QPainterPath pathOf(const GlyphPolyline &line)
{
    QPainterPath path = newPath();
    const qsizetype n = line.vertices.size();
    if (n == 0)
        return path;
    if (n == 1) {
        path.moveTo(line.vertices.first().offset());
        path.lineTo(line.vertices.last().offset());
        return path;
    }
    // A closed line starts at the exit of joint 0, because that joint is drawn last: i reaches n,
    // wraps to 0 and ends on this very point.
    path.moveTo(line.closed ? corner(line, 0).second : line.vertices.first().offset());
    const qsizetype last = line.closed ? n : n - 1;
    for (qsizetype i = 1; i <= last; ++i) {
        if (!line.closed && i == n - 1) {
            path.lineTo(line.vertices[i].offset());
            break;
        }
        const qsizetype c = i % n;
        const auto [entry, exit] = corner(line, c);
        path.lineTo(entry);
        path.quadTo(line.vertices[c].offset(), exit);
    }
    if (line.closed)
        path.closeSubpath();
    return path;
}

QPainterPath pathOf(const GlyphCircle &circle)
{
    QPainterPath path = newPath();
    path.addEllipse(QPointF(circle.cx, circle.cy), circle.radius, circle.radius);
    return path;
}

QPainterPath pathOf(const GlyphOval &oval)
{
    QPainterPath path = newPath();
    path.addEllipse(QRectF(QPointF(oval.left, oval.top), QPointF(oval.right, oval.bottom)));
    return path;
}

QPainterPath pathOf(const GlyphArc &arc)
{
    QPainterPath path = newPath();
    const QRectF box(arc.cx - arc.radius, arc.cy - arc.radius, 2 * arc.radius, 2 * arc.radius);
    // The glyph's angles turn clockwise on screen, Qt's counter-clockwise.
    path.arcMoveTo(box, -degrees(arc.startAngle));
    path.arcTo(box, -degrees(arc.startAngle), -degrees(arc.sweepAngle));
    return path;
}

QPainterPath pathOf(const GlyphBox &box)
{
    QPainterPath path =
        ui::superellipsePath(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)), AppRadius::all(box.radius));
    // This path does not come from newPath(), so the fill rule has to be set here.
    path.setFillRule(Qt::WindingFill);
    return path;
}

QPainterPath pathOf(const GlyphLink &link)
{
    QPainterPath path = newPath();
    const double trim = link.nodeRadius + 1.8;
    const QPointF d = link.to - link.from;
    const double length = std::hypot(d.x(), d.y());
    // With a node radius of 2.4 the trim is 4.2, so a length of 8.4 or less gives an empty path,
    // while a length of 10 leaves the stretch from 4.2 to 5.8. Coinciding ends stop here as well,
    // before the division.
    if (!(length > 2 * trim))
        return path;
    const QPointF u = d / length;
    path.moveTo(link.from + u * trim);
    path.lineTo(link.to - u * trim);
    return path;
}

QPainterPath pathOf(const GlyphPath &path)
{
    return parsedPaths().get(path.instance());
}

QPainterPath pathOf(const GlyphShape &shape)
{
    // Overload resolution picks the function, so a new kind of shape needs its own pathOf.
    return std::visit([](const auto &s) { return pathOf(s); }, shape.kind());
}

std::int64_t pathDataParses()
{
    return parsedPaths().parses();
}

} // namespace glyph

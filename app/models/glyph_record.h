#pragma once

// An icon as records hold it: an ordered list of simple shapes on a 24 × 24
// design grid (origin top left, y down; angles in radians, positive turning
// clockwise on screen). Each shape has a role that tells the painter how it
// reacts to emphasis, the selected amount from 0 to 1:
//
//   body    an outline that fills in as emphasis rises;
//   detail  an inner mark that shrinks away up to one half, then comes back
//           cut out of the filled body;
//   line    a stroke that widens with emphasis.
//
// Glyphs are immutable and shared: copies are one instance, and equality,
// hash and text form go by that identity (as a record's Callback does).
// Constants are made once where they are used:
//
//   const Glyph &closeGlyph()
//   {
//       static const Glyph glyph({
//           GlyphPolyline{.vertices = {{6, 6}, {18, 18}}, .role = GlyphRole::line},
//           GlyphPolyline{.vertices = {{18, 6}, {6, 18}}, .role = GlyphRole::line},
//       });
//       return glyph;
//   }
//
// The records know only numbers and text; the paths and the painting are in
// app/icons.

#include <QHashFunctions>
#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <type_traits>
#include <variant>

enum class GlyphRole { body, detail, line };

// A point of a polyline and the rounding radius of its joint (0: sharp).
struct GlyphVertex
{
    double x = 0;
    double y = 0;
    double radius = 0;

    [[nodiscard]] QPointF offset() const { return {x, y}; }
    friend bool operator==(const GlyphVertex &, const GlyphVertex &) = default;
};

// Vertices joined by straight segments, each inner joint rounded by its
// vertex's radius; the ends of an open polyline are never rounded.
struct GlyphPolyline
{
    QList<GlyphVertex> vertices;
    bool closed = false;
    GlyphRole role = GlyphRole::body;
    bool fill = false;
};

struct GlyphCircle
{
    double cx = 0;
    double cy = 0;
    double radius = 0;
    GlyphRole role = GlyphRole::body;
    bool fill = false;
};

// The ellipse inscribed in the rectangle.
struct GlyphOval
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    GlyphRole role = GlyphRole::body;
    bool fill = false;
};

// An arc of a circle as an open sub-path of its own; a negative sweep turns
// counter-clockwise.
struct GlyphArc
{
    double cx = 0;
    double cy = 0;
    double radius = 0;
    double startAngle = 0;
    double sweepAngle = 0;
    GlyphRole role = GlyphRole::body;
    bool fill = false;
};

// A rectangle with four continuous-curvature corners of one radius.
struct GlyphBox
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double radius = 0;
    GlyphRole role = GlyphRole::body;
    bool fill = false;
};

// A segment between two node circles, trimmed at both ends so that it stops
// short of the nodes.
struct GlyphLink
{
    QPointF from;
    QPointF to;
    double nodeRadius = 2.4;
    GlyphRole role = GlyphRole::line;
    bool fill = false;
};

// SVG path data. The text is one shared instance for the shape and its
// copies: the parsed path is cached by that instance, so each constant is
// parsed once per process.
class GlyphPath
{
public:
    explicit GlyphPath(QString data, GlyphRole role = GlyphRole::body, bool fill = false)
        : _data(std::make_shared<const QString>(std::move(data)))
        , _role(role)
        , _fill(fill)
    {
    }

    [[nodiscard]] const QString &data() const { return *_data; }
    [[nodiscard]] GlyphRole role() const { return _role; }
    [[nodiscard]] bool fill() const { return _fill; }
    // The identity the parsed path is cached by.
    [[nodiscard]] const std::shared_ptr<const QString> &instance() const { return _data; }

private:
    std::shared_ptr<const QString> _data;
    GlyphRole _role;
    bool _fill;
};

// One shape of a glyph, of any kind.
class GlyphShape
{
public:
    using Kind = std::variant<GlyphPolyline, GlyphCircle, GlyphOval, GlyphArc, GlyphBox, GlyphLink, GlyphPath>;

    template <class S>
        requires std::is_constructible_v<Kind, S>
    GlyphShape(S shape) // NOLINT(google-explicit-constructor): glyph lists read as lists of shapes
        : _kind(std::move(shape))
    {
    }

    [[nodiscard]] const Kind &kind() const { return _kind; }
    [[nodiscard]] GlyphRole role() const;
    [[nodiscard]] bool fill() const;

    template <class S>
    [[nodiscard]] const S *as() const
    {
        return std::get_if<S>(&_kind);
    }

private:
    Kind _kind;
};

class Glyph
{
public:
    // The empty glyph: no shapes. All empty glyphs made this way are one.
    Glyph() = default;
    explicit Glyph(QList<GlyphShape> shapes, bool mirrorInRtl = false);

    [[nodiscard]] const QList<GlyphShape> &shapes() const;
    // Mirrored left-to-right under right-to-left text.
    [[nodiscard]] bool mirrorInRtl() const { return _data && _data->mirrorInRtl; }
    [[nodiscard]] bool isEmpty() const { return shapes().isEmpty(); }

    [[nodiscard]] QString toString() const;

    friend bool operator==(const Glyph &a, const Glyph &b) { return a._data == b._data; }
    friend size_t qHash(const Glyph &g, size_t seed = 0) { return qHash(quintptr(g._data.get()), seed); }

private:
    struct Data
    {
        QList<GlyphShape> shapes;
        bool mirrorInRtl = false;
    };
    std::shared_ptr<const Data> _data;
};

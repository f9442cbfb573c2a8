#pragma once

// Glyphs the tests draw: the frame's glyphs (back arrow, back chevron,
// close, search, more) and the art of the empty states, taken from the
// illustrations that draw it.

#include "app/models/glyph_record.h"
#include "app/widgets/feedback/empty_illustration.h"

#include <QList>
#include <QString>

namespace glyphfixtures {

struct Named
{
    QString name;
    Glyph glyph;
};

inline GlyphPolyline polyline(QList<GlyphVertex> vertices, GlyphRole role, bool closed = false)
{
    return {.vertices = std::move(vertices), .closed = closed, .role = role};
}

inline GlyphCircle circle(double cx, double cy, double r, GlyphRole role, bool fill = false)
{
    return {.cx = cx, .cy = cy, .radius = r, .role = role, .fill = fill};
}

inline GlyphBox box(double l, double t, double r, double b, double radius, GlyphRole role)
{
    return {.left = l, .top = t, .right = r, .bottom = b, .radius = radius, .role = role};
}

inline const QList<Named> &frameGlyphs()
{
    using R = GlyphRole;
    static const QList<Named> glyphs{
        {"back-arrow", Glyph({polyline({{5, 12}, {19, 12}}, R::line),
                              polyline({{11.5, 5.5}, {5, 12, 0.4}, {11.5, 18.5}}, R::line)},
                             true)},
        {"back-chevron", Glyph({polyline({{15.25, 5.5}, {8.75, 12, 0.4}, {15.25, 18.5}}, R::line)}, true)},
        {"close", Glyph({polyline({{6, 6}, {18, 18}}, R::line), polyline({{18, 6}, {6, 18}}, R::line)})},
        {"search", Glyph({circle(10.3, 10.3, 6.9, R::line), polyline({{15.18, 15.18}, {20.6, 20.6}}, R::line)})},
        {"more", Glyph({circle(12, 5.5, 1.4, R::line, true), circle(12, 12, 1.4, R::line, true),
                        circle(12, 18.5, 1.4, R::line, true)})},
    };
    return glyphs;
}

// The path texts of the art, as the glyphs hold them.
inline const QString &snifferPathData()
{
    return emptyillustration::artOf(NullStatusIllustration::sniffer).glyph.shapes()[0].as<GlyphPath>()->data();
}

inline const QList<QString> &wifiPathData()
{
    static const QList<QString> data = [] {
        const auto &shapes = emptyillustration::artOf(NullStatusIllustration::wifi).glyph.shapes();
        return QList<QString>{shapes[0].as<GlyphPath>()->data(), shapes[1].as<GlyphPath>()->data()};
    }();
    return data;
}

// The glyphs of the empty-state art, in the order of the illustrations.
inline const QList<Named> &artGlyphs()
{
    static const QList<Named> glyphs = [] {
        const char *names[] = {"data",  "logs",    "proxies", "profile", "scripts", "rules",
                               "connections", "requests", "dns", "ntp", "sniffer", "tun",
                               "wifi",  "icons",   "fonts",   "error",   "search"};
        QList<Named> all;
        for (int i = 0; i <= int(NullStatusIllustration::search); ++i)
            all.append({QString::fromLatin1(names[i]), emptyillustration::artOf(NullStatusIllustration(i)).glyph});
        return all;
    }();
    return glyphs;
}

} // namespace glyphfixtures

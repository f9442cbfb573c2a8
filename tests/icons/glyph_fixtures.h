#pragma once

// Glyphs the tests draw: the frame's glyphs (back arrow, back chevron,
// close, search, more) and the art of the empty states, as their screens
// define them.

#include "app/models/glyph.h"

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

inline const QString &snifferPathData()
{
    static const QString data = QStringLiteral(
        "M3.01 11.32A10.08 10.08 0 0 1 20.99 11.32A1.5 1.5 0 0 1 20.99 12.68A10.08 10.08 0 0 1 3.01 12.68"
        "A1.5 1.5 0 0 1 3.01 11.32Z");
    return data;
}

inline const QList<QString> &wifiPathData()
{
    static const QList<QString> data{QStringLiteral("M3.32 9.56 A13.5 13.5 0 0 1 20.68 9.56"),
                                     QStringLiteral("M6.54 13.39 A8.5 8.5 0 0 1 17.46 13.39")};
    return data;
}

inline const QList<Named> &artGlyphs()
{
    using R = GlyphRole;
    static const Glyph requests({circle(12, 12, 8.8, R::body),
                                 polyline({{12, 7.2}, {12, 12, 0.6}, {15.2, 14}}, R::detail)});
    static const QList<Named> glyphs{
        {"data", Glyph({box(3, 3.5, 21, 8.5, 1.8, R::body), box(4.5, 10.8, 19.5, 20.5, 2.2, R::body),
                        polyline({{10, 14.2}, {14, 14.2}}, R::detail)})},
        {"logs", Glyph({box(3, 4.5, 21, 19.5, 3.5, R::body),
                        polyline({{7.3, 9.3}, {9.9, 11.9, 0.4}, {7.3, 14.5}}, R::detail),
                        polyline({{12.2, 14.5}, {16.2, 14.5}}, R::detail)})},
        {"proxies", Glyph({circle(12, 12, 8.8, R::body),
                           GlyphOval{.left = 8.2, .top = 3.2, .right = 15.8, .bottom = 20.8, .role = R::detail},
                           polyline({{3.2, 12}, {20.8, 12}}, R::detail)})},
        {"profile", Glyph({polyline({{5, 3, 2.5}, {13.5, 3, 1}, {19, 8.5, 1}, {19, 21, 2.5}, {5, 21, 2.5}}, R::body,
                                    true),
                           polyline({{13.5, 3.2}, {13.5, 8.5, 1.5}, {18.8, 8.5}}, R::detail),
                           polyline({{8.5, 12.5}, {15.5, 12.5}}, R::detail),
                           polyline({{8.5, 16}, {13, 16}}, R::detail)})},
        {"scripts", Glyph({polyline({{7.5, 7.5}, {3, 12, 0.5}, {7.5, 16.5}}, R::line),
                           polyline({{16.5, 7.5}, {21, 12, 0.5}, {16.5, 16.5}}, R::line),
                           polyline({{13.8, 5}, {10.2, 19}}, R::line)})},
        {"rules", Glyph({box(3, 4, 21, 20, 3, R::body), circle(7, 8, 1.1, R::detail, true),
                         polyline({{10.8, 8}, {17.2, 8}}, R::detail), circle(7, 12, 1.1, R::detail, true),
                         polyline({{10.8, 12}, {17.2, 12}}, R::detail), circle(7, 16, 1.1, R::detail, true),
                         polyline({{10.8, 16}, {17.2, 16}}, R::detail)},
                        true)},
        {"connections", Glyph({circle(12, 5.2, 2.4, R::body), circle(5.2, 17.6, 2.4, R::body),
                               circle(18.8, 17.6, 2.4, R::body),
                               GlyphLink{.from = {12, 5.2}, .to = {5.2, 17.6}},
                               GlyphLink{.from = {12, 5.2}, .to = {18.8, 17.6}},
                               GlyphLink{.from = {5.2, 17.6}, .to = {18.8, 17.6}}})},
        {"requests", requests},
        {"dns", Glyph({box(3.5, 3.5, 20.5, 10.5, 2.5, R::body), box(3.5, 13.5, 20.5, 20.5, 2.5, R::body),
                       circle(7.2, 7, 1.1, R::detail, true), circle(7.2, 17, 1.1, R::detail, true)})},
        {"ntp", requests},
        {"sniffer", Glyph({GlyphPath(snifferPathData(), R::body), circle(12, 12, 2.8, R::detail)})},
        {"tun", Glyph({polyline({{12, 2.9, 1.5}, {19.6, 5.5, 2}, {19.6, 12.5, 5}, {12, 21.1, 2.5}, {4.4, 12.5, 5},
                                 {4.4, 5.5, 2}},
                                R::body, true),
                       circle(12, 10.2, 1.6, R::detail, true), polyline({{12, 11}, {12, 14.6}}, R::detail)})},
        {"wifi", Glyph({GlyphPath(wifiPathData()[0], R::line), GlyphPath(wifiPathData()[1], R::line),
                        circle(12, 18.6, 1.7, R::line, true)})},
        {"icons", Glyph({box(3, 3, 21, 21, 5, R::body),
                         polyline({{5.6, 16.8}, {9.6, 12.8, 0.8}, {12.8, 16, 0.8}, {14.6, 14.2, 0.8}, {18.4, 18}},
                                  R::detail),
                         circle(15.2, 8.8, 1.5, R::detail, true)})},
        {"fonts", Glyph({polyline({{5.2, 19.6}, {12, 4.4, 0.6}, {18.8, 19.6}}, R::line),
                         polyline({{7.7, 14}, {16.3, 14}}, R::line)})},
        {"error", Glyph({circle(12, 12, 8.8, R::body), polyline({{12, 7.3}, {12, 12.2}}, R::detail),
                         circle(12, 16.5, 1.4, R::detail, true)})},
        {"search", Glyph({circle(10.3, 10.3, 6.9, R::line), polyline({{15.18, 15.18}, {20.6, 20.6}}, R::line)})},
    };
    return glyphs;
}

} // namespace glyphfixtures

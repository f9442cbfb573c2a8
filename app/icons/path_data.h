#pragma once

// A reader of SVG 1.1 path data ("M3 4L5 6Z", "m.5.5a1 1 0 01 2 2"): every
// command, absolute and relative, with implicit repetition and the smooth
// forms. It reports moves, lines, cubics and closes to a PathWriter;
// quadratics and elliptical arcs arrive as cubics, horizontal and vertical
// lines as lines. Qt has no public reader of this syntax.
//
//   pathdata::PathWriter writer;
//   const bool complete = pathdata::parse(u"M3 12A9 9 0 0 1 21 12", writer);
//   painter.strokePath(writer.path(), pen);
//
// As SVG asks, a malformed text yields the path up to the first error; the
// reader then reports it by returning false. Numbers out of double range
// are errors, so a path never holds an infinity.

#include <QPainterPath>
#include <QStringView>

namespace pathdata {

// The sink of the reader: appends each segment to one path.
class PathWriter
{
public:
    PathWriter();

    void moveTo(double x, double y) { _path.moveTo(x, y); }
    void lineTo(double x, double y) { _path.lineTo(x, y); }
    void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        _path.cubicTo(x1, y1, x2, y2, x3, y3);
    }
    void close() { _path.closeSubpath(); }

    [[nodiscard]] const QPainterPath &path() const { return _path; }

private:
    QPainterPath _path;
};

// Reads `data` into `writer`; false when the text is malformed (what came
// before the error has been written).
bool parse(QStringView data, PathWriter &writer);

} // namespace pathdata

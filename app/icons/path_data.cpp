/*
 * Turns SVG path text into calls on a PathWriter. parse() runs one loop in which each turn takes a
 * command letter, or repeats the previous one, reads its arguments through Scanner and writes the
 * segment. It carries the current point, the start of the sub-path and the last control point from
 * turn to turn, since relative and smooth commands depend on them. A group of arguments is read in
 * full before it is drawn, so an error leaves only whole segments in the writer. Arcs go through
 * arcTo(), which splits them into cubics.
 */
#include "app/icons/path_data.h"

#include <QByteArray>
#include <QPointF>

#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>

namespace pathdata {

PathWriter::PathWriter()
{
    // SVG fills by the non-zero rule.
    _path.setFillRule(Qt::WindingFill);
}

namespace {

// QChar::isSpace() would also accept no-break and other Unicode spaces, which do not separate
// tokens here.
bool isWsp(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// ASCII digits only: QChar::isDigit() also accepts digits of other scripts, which std::from_chars
// cannot read.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads the tokens of path data: numbers, flags and separators.
class Scanner
{
public:
    explicit Scanner(QStringView text)
        : _text(text)
    {
    }

    [[nodiscard]] bool atEnd() const { return _pos >= _text.size(); }
    // At the end this gives a null QChar, which equals no character of the grammar, so callers can
    // compare without a bounds check.
    [[nodiscard]] QChar peek() const { return atEnd() ? QChar() : _text[_pos]; }
    // Does not check for the end; call it only after atEnd() returned false.
    void advance() { ++_pos; }

    void skipWsp()
    {
        while (!atEnd() && isWsp(_text[_pos]))
            ++_pos;
    }
    // Whitespace with at most one comma in it; true when a comma was passed.
    bool skipCommaWsp()
    {
        // Takes one comma at most: in "1,,2" the second comma stays unread and the next number()
        // fails on it.
        skipWsp();
        if (peek() != u',')
            return false;
        ++_pos;
        skipWsp();
        return true;
    }

    // Looks at one character only, so a lone "-" passes here and is then refused by number().
    [[nodiscard]] bool atNumber() const
    {
        const QChar c = peek();
        return isDigit(c) || c == u'.' || c == u'-' || c == u'+';
    }

    // A number of the SVG grammar: sign, digits with an optional fraction
    // (".5", "1.") and an optional exponent. "0.5.5" is two numbers.
    std::optional<double> number()
    {
        // Kept so that a failed read can put the position back.
        const qsizetype begin = _pos;
        if (peek() == u'+' || peek() == u'-')
            ++_pos;
        bool digits = false;
        while (isDigit(peek())) {
            ++_pos;
            digits = true;
        }
        if (peek() == u'.') {
            ++_pos;
            while (isDigit(peek())) {
                ++_pos;
                digits = true;
            }
        }
        if (!digits) {
            _pos = begin;
            return std::nullopt;
        }
        // The exponent is taken only when a digit follows the "e" and its optional sign. In "2em"
        // the number is 2 and the "e" stays unread, to be refused as a command.
        if (peek() == u'e' || peek() == u'E') {
            qsizetype mark = _pos + 1;
            if (mark < _text.size() && (_text[mark] == u'+' || _text[mark] == u'-'))
                ++mark;
            if (mark < _text.size() && isDigit(_text[mark])) {
                _pos = mark;
                while (isDigit(peek()))
                    ++_pos;
            }
        }
        QByteArray token = _text.sliced(begin, _pos - begin).toLatin1();
        // std::from_chars does not accept a leading plus sign, though SVG does.
        if (token.startsWith('+'))
            token.remove(0, 1);
        double value = 0;
        const auto [end, error] = std::from_chars(token.constData(), token.constData() + token.size(), value);
        if (error != std::errc() || end != token.constData() + token.size() || !std::isfinite(value)) {
            _pos = begin;
            return std::nullopt;
        }
        return value;
    }

    // An arc flag: one "0" or "1", which needs no separator after it.
    std::optional<bool> flag()
    {
        // Reads a single character because flags may touch what follows: in "0 01 2" the second
        // group is the flags 0 and 1, which number() would read as one value.
        const QChar c = peek();
        if (c != u'0' && c != u'1')
            return std::nullopt;
        ++_pos;
        return c == u'1';
    }

private:
    // A view, so the text must outlive the scanner.
    QStringView _text;
    qsizetype _pos = 0;
};

// Mirrors a control point through the current point: (2, 4) about (5, 5) gives (8, 6).
QPointF reflect(QPointF control, QPointF about)
{
    return 2 * about - control;
}

// Appends the elliptical arc from `from` to `to` as cubics, by the
// endpoint-to-centre conversion of the SVG implementation notes, in pieces
// of at most a quarter turn.
void arcTo(PathWriter &writer, QPointF from, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep,
           QPointF to)
{
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A flat ellipse becomes a straight line, which also keeps the divisions by rx and ry below
    // from dividing by zero.
    if (rx == 0 || ry == 0) {
        writer.lineTo(to.x(), to.y());
        return;
    }
    const double phi = rotationDegrees * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2;
    const double dy = (from.y() - to.y()) / 2;
    // Half the chord, turned into the axes of the ellipse.
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;

    // Radii too small to reach are scaled up until the arc just spans.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // With radius 3 and ends 10 apart, lambda is 25 / 9, so the radius grows by 5 / 3 to 5, half
    // the chord.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After scaling, rounding can push the numerator just below zero; the clamp keeps the square
    // root from giving NaN.
    double coefficient =
        denominator > 0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - denominator) / denominator)) : 0;
    // Two ellipses pass through both ends; the sign picks the centre that suits the two flags.
    if (largeArc == sweep)
        coefficient = -coefficient;
    const double cxp = coefficient * rx * y1 / ry;
    const double cyp = -coefficient * ry * x1 / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2;

    const double ux = (x1 - cxp) / rx;
    const double uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx;
    const double vy = (-y1 - cyp) / ry;
    const double theta = std::atan2(uy, ux);
    // atan2 gives the shorter way round, so a full turn is added or taken off when the sweep flag
    // asks for the other direction: -90 degrees with sweep set becomes 270.
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // The small offset keeps an exact quarter turn from being rounded up to two pieces. "M3 12A9 9
    // 0 0 1 21 12" is a half turn, giving two cubics that meet at (12, 3).
    const int pieces = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / pieces;
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    // Takes a point of the unit circle to the ellipse: scale, rotate, then shift to the centre.
    auto map = [&](double u, double v) {
        return QPointF(cx + rx * cosPhi * u - ry * sinPhi * v, cy + rx * sinPhi * u + ry * cosPhi * v);
    };
    double angle = theta;
    for (int i = 0; i < pieces; ++i) {
        const double next = angle + step;
        const double c0 = std::cos(angle);
        const double s0 = std::sin(angle);
        const double c1 = std::cos(next);
        const double s1 = std::sin(next);
        const QPointF p1 = map(c0 - handle * s0, s0 + handle * c0);
        const QPointF p2 = map(c1 + handle * s1, s1 - handle * c1);
        // The last piece ends on the given point itself, so rounding leaves no gap before the next
        // segment.
        const QPointF p3 = i + 1 == pieces ? to : map(c1, s1);
        writer.cubicTo(p1.x(), p1.y(), p2.x(), p2.y(), p3.x(), p3.y());
        angle = next;
    }
}

// Arguments in one group of the command; -1 marks a character that is no command, which parse()
// uses to tell letters from numbers.
int argumentCount(QChar command)
{
    switch (command.toUpper().unicode()) {
    case u'M':
    case u'L':
    case u'T':
        return 2;
    case u'H':
    case u'V':
        return 1;
    case u'S':
    case u'Q':
        return 4;
    case u'C':
        return 6;
    case u'A':
        return 7;
    case u'Z':
        return 0;
    default:
        return -1;
    }
}

} // namespace

bool parse(QStringView data, PathWriter &writer)
{
    Scanner scan(data);
    QPointF current;
    QPointF start;
    // The second control point of the last cubic, the control of the last
    // quadratic: smooth forms reflect them.
    QPointF lastCubic;
    QPointF lastQuad;
    // A smooth command reflects the stored control only after a curve of its own family; otherwise
    // its control is the current point.
    enum class Last { other, cubic, quad } last = Last::other;
    bool needsMove = false;
    bool started = false;
    // Outlives the turn so that bare numbers repeat the command. It is null until the first
    // letter.
    QChar command;

    scan.skipWsp();
    while (!scan.atEnd()) {
        const QChar c = scan.peek();
        if (argumentCount(c) >= 0) {
            command = c;
            scan.advance();
            scan.skipWsp();
        } else if (command.isNull() || command.toUpper() == u'Z' || !scan.atNumber()) {
            return false;
        }
        // Path data begins with a move.
        if (!started && command.toUpper() != u'M')
            return false;
        started = true;

        const bool relative = command.isLower();
        const QChar op = command.toUpper();
        if (op == u'Z') {
            writer.close();
            current = start;
            last = Last::other;
            // A command other than a move after the close starts its
            // sub-path at the start of the closed one.
            needsMove = true;
            scan.skipWsp();
            continue;
        }

        const int count = argumentCount(op);
        double a[7] = {};
        for (int i = 0; i < count; ++i) {
            // No comma is allowed between the letter and its first argument, so "M,3 4" fails.
            if (i > 0)
                scan.skipCommaWsp();
            std::optional<double> value;
            if (op == u'A' && (i == 3 || i == 4)) {
                if (auto f = scan.flag())
                    value = *f ? 1 : 0;
            } else {
                value = scan.number();
            }
            if (!value)
                return false;
            a[i] = *value;
        }

        // Relative points of one group are all measured from the point where the command began,
        // not from each other.
        const QPointF origin = relative ? current : QPointF();
        auto point = [&](int i) { return origin + QPointF(a[i], a[i + 1]); };
        if (op != u'M' && needsMove)
            writer.moveTo(current.x(), current.y());
        needsMove = false;

        switch (op.unicode()) {
        case u'M':
            // "m5 5 3 0" moves to (5, 5), then draws a relative line to (8, 5); a later close
            // returns to (5, 5).
            current = start = point(0);
            writer.moveTo(current.x(), current.y());
            // Further pairs are lines.
            command = relative ? u'l' : u'L';
            last = Last::other;
            break;
        case u'L':
            current = point(0);
            writer.lineTo(current.x(), current.y());
            last = Last::other;
            break;
        case u'H':
            current.setX(relative ? current.x() + a[0] : a[0]);
            writer.lineTo(current.x(), current.y());
            last = Last::other;
            break;
        case u'V':
            current.setY(relative ? current.y() + a[0] : a[0]);
            writer.lineTo(current.x(), current.y());
            last = Last::other;
            break;
        case u'C':
        case u'S': {
            const bool smooth = op == u'S';
            const QPointF c1 = smooth ? (last == Last::cubic ? reflect(lastCubic, current) : current) : point(0);
            const QPointF c2 = smooth ? point(0) : point(2);
            const QPointF end = smooth ? point(2) : point(4);
            writer.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), end.x(), end.y());
            lastCubic = c2;
            current = end;
            last = Last::cubic;
            break;
        }
        case u'Q':
        case u'T': {
            const bool smooth = op == u'T';
            const QPointF q = smooth ? (last == Last::quad ? reflect(lastQuad, current) : current) : point(0);
            const QPointF end = smooth ? point(0) : point(2);
            // The cubic equal to a quadratic has its controls two thirds of the way to q: from (0,
            // 0) to (6, 0) with q = (3, 3) they are (2, 2) and (4, 2).
            const QPointF c1 = current + (q - current) * (2.0 / 3.0);
            const QPointF c2 = end + (q - end) * (2.0 / 3.0);
            writer.cubicTo(c1.x(), c1.y(), c2.x(), c2.y(), end.x(), end.y());
            // A reflected control is stored too, so a chain of T commands keeps reflecting.
            lastQuad = q;
            current = end;
            last = Last::quad;
            break;
        }
        case u'A': {
            const QPointF end = point(5);
            arcTo(writer, current, a[0], a[1], a[2], a[3] != 0, a[4] != 0, end);
            current = end;
            last = Last::other;
            break;
        }
        default:
            return false;
        }

        // Another group of arguments may follow, after at most one comma.
        const bool comma = scan.skipCommaWsp();
        // A comma promises another group: "L1 2,3 4" goes on, while "L1 2,Z" fails with its first
        // line already written.
        if (comma && !scan.atNumber())
            return false;
    }
    return true;
}

} // namespace pathdata

#include "platform/ui/shapes/morph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace shapes {

namespace {

constexpr int kSamplesPerCubic = 24;
constexpr double kMinimumCut = 1e-6;

// An outline measured along its length: each cubic's share of the way
// round and, within a cubic, the parameter for a share of its length.
class Measured
{
public:
    explicit Measured(const QList<Cubic> &cubics)
        : _cubics(cubics)
    {
        double total = 0;
        for (const Cubic &cubic : cubics) {
            QList<double> lengths{0};
            QPointF last = cubic.p0;
            for (int s = 1; s <= kSamplesPerCubic; ++s) {
                const QPointF p = cubic.pointAt(double(s) / kSamplesPerCubic);
                lengths.append(lengths.last() + std::hypot(p.x() - last.x(), p.y() - last.y()));
                last = p;
            }
            _starts.append(total);
            total += lengths.last();
            _lengths.append(lengths);
        }
        _total = total > 0 ? total : 1;
    }

    [[nodiscard]] int size() const { return int(_cubics.size()); }
    // Where cubic `index` starts, as a share 0..1 of the outline.
    [[nodiscard]] double startOf(int index) const { return _starts[index] / _total; }
    [[nodiscard]] double endOf(int index) const
    {
        return index + 1 < size() ? startOf(index + 1) : 1.0;
    }
    // The share of the outline at the middle of a run of cubics, or at the
    // start of `first` for an empty run.
    [[nodiscard]] double progressAt(int first, int count) const
    {
        if (count == 0)
            return startOf(first);
        const int last = (first + count - 1) % size();
        if (last >= first)
            return (startOf(first) + endOf(last)) / 2;
        // A run that wraps past the start of the outline.
        const double middle = (startOf(first) + endOf(last) + 1) / 2;
        return middle >= 1 ? middle - 1 : middle;
    }
    // The cubic holding the share `p`.
    [[nodiscard]] int indexAt(double p) const
    {
        const auto it = std::upper_bound(_starts.begin(), _starts.end(), p * _total);
        return std::clamp(int(it - _starts.begin()) - 1, 0, size() - 1);
    }
    // The parameter of cubic `index` at the share `p` of the outline.
    [[nodiscard]] double parameterAt(int index, double p) const
    {
        const double start = startOf(index);
        const double end = endOf(index);
        if (p <= start + 1e-12)
            return 0;
        if (p >= end - 1e-12)
            return 1;
        const double target = (p - start) * _total;
        const QList<double> &lengths = _lengths[index];
        const auto it = std::lower_bound(lengths.begin(), lengths.end(), target);
        const int s = std::clamp(int(it - lengths.begin()), 1, kSamplesPerCubic);
        const double span = lengths[s] - lengths[s - 1];
        const double within = span > 0 ? (target - lengths[s - 1]) / span : 0;
        return std::clamp((s - 1 + within) / kSamplesPerCubic, 0.0, 1.0);
    }
    // The piece of the outline from `from` to `to` (within one cubic).
    [[nodiscard]] Cubic piece(double from, double to) const
    {
        const int index = indexAt((from + to) / 2);
        return _cubics[index].section(parameterAt(index, from), parameterAt(index, to));
    }

private:
    const QList<Cubic> &_cubics;
    QList<double> _starts;
    QList<QList<double>> _lengths;
    double _total = 1;
};

struct Feature
{
    double progress;
    QPointF point;
    bool convex;
};

QList<Feature> featuresOf(const RoundedPolygon &polygon, const Measured &measured)
{
    QList<Feature> features;
    for (const Corner &corner : polygon.corners()) {
        const double p = measured.progressAt(corner.first, corner.count);
        const int index = measured.indexAt(p);
        const QPointF point = polygon.cubics()[index].pointAt(measured.parameterAt(index, p));
        features.append({p, point, corner.convex});
    }
    return features;
}

double wrap(double p)
{
    p = std::fmod(p, 1.0);
    return p < 0 ? p + 1 : p;
}

// True when the matches, in the order of their start progress, also run
// once round the end outline in order.
bool keepsOrder(QList<std::pair<double, double>> matches)
{
    if (matches.size() < 3)
        return true;
    std::sort(matches.begin(), matches.end());
    int descents = 0;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        if (matches[(i + 1) % matches.size()].second < matches[i].second)
            ++descents;
    }
    return descents <= 1;
}

// Pairs of (start progress, end progress): the corners of the outline with
// fewer corners, each with the nearest free corner of the other of the same
// kind, nearest pairs first, skipping any that would cross the order.
QList<std::pair<double, double>> matchFeatures(const QList<Feature> &a, const QList<Feature> &b)
{
    struct Candidate
    {
        double distance;
        int i;
        int j;
    };
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < a.size(); ++i) {
        for (qsizetype j = 0; j < b.size(); ++j) {
            if (a[i].convex != b[j].convex)
                continue;
            const QPointF d = a[i].point - b[j].point;
            candidates.append({d.x() * d.x() + d.y() * d.y(), int(i), int(j)});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate &x, const Candidate &y) { return x.distance < y.distance; });
    QList<bool> usedA(a.size(), false);
    QList<bool> usedB(b.size(), false);
    QList<std::pair<double, double>> matches;
    const qsizetype wanted = std::min(a.size(), b.size());
    for (const Candidate &c : candidates) {
        if (matches.size() == wanted)
            break;
        if (usedA[c.i] || usedB[c.j])
            continue;
        auto tried = matches;
        tried.append({a[c.i].progress, b[c.j].progress});
        if (!keepsOrder(tried))
            continue;
        matches = std::move(tried);
        usedA[c.i] = usedB[c.j] = true;
    }
    std::sort(matches.begin(), matches.end());
    return matches;
}

// A map of the start outline's progress onto the end outline's, linear
// between the matched corners and once round in order.
class ProgressMap
{
public:
    explicit ProgressMap(QList<std::pair<double, double>> matches)
    {
        if (matches.isEmpty())
            matches.append({0.0, 0.0});
        // Unwrap the end progress so it rises through the list.
        for (qsizetype i = 1; i < matches.size(); ++i) {
            while (matches[i].second < matches[i - 1].second)
                matches[i].second += 1;
        }
        _knots = matches;
    }

    [[nodiscard]] double forward(double p) const { return wrap(along(p, false)); }
    [[nodiscard]] double backward(double q) const { return wrap(along(q, true)); }

private:
    // Interpolates between the knots, the last one joined to the first one
    // turn later.
    [[nodiscard]] double along(double x, bool inverse) const
    {
        auto from = [&](const std::pair<double, double> &k) { return inverse ? k.second : k.first; };
        auto to = [&](const std::pair<double, double> &k) { return inverse ? k.first : k.second; };
        const qsizetype n = _knots.size();
        const double base = from(_knots.first());
        const double offset = std::floor(x - base);
        x -= offset;
        for (qsizetype i = 0; i < n; ++i) {
            const auto &k0 = _knots[i];
            std::pair<double, double> k1 = i + 1 < n ? _knots[i + 1] : _knots.first();
            if (i + 1 >= n) {
                k1.first += 1;
                k1.second += 1;
            }
            if (x >= from(k0) - 1e-12 && x <= from(k1) + 1e-12) {
                const double span = from(k1) - from(k0);
                const double t = span > 1e-12 ? (x - from(k0)) / span : 0;
                return to(k0) + (to(k1) - to(k0)) * t + offset;
            }
        }
        return to(_knots.first()) + offset;
    }

    QList<std::pair<double, double>> _knots;
};

} // namespace

Morph::Morph(const RoundedPolygon &start, const RoundedPolygon &end)
{
    if (start.isEmpty() || end.isEmpty())
        return;
    const Measured a(start.cubics());
    const Measured b(end.cubics());
    const ProgressMap map(matchFeatures(featuresOf(start, a), featuresOf(end, b)));

    // Cuts in the start outline's progress: its own cubic ends and those of
    // the end outline carried back.
    QList<double> cuts;
    for (int i = 0; i < a.size(); ++i)
        cuts.append(a.startOf(i));
    for (int j = 0; j < b.size(); ++j)
        cuts.append(map.backward(b.startOf(j)));
    for (double &cut : cuts)
        cut = wrap(cut);
    std::sort(cuts.begin(), cuts.end());
    QList<double> kept;
    for (const double cut : cuts) {
        if (kept.isEmpty() || cut - kept.last() > kMinimumCut)
            kept.append(cut);
    }
    if (kept.size() > 1 && 1 - kept.last() + kept.first() <= kMinimumCut)
        kept.removeLast();

    for (qsizetype k = 0; k < kept.size(); ++k) {
        const double from = kept[k];
        const double to = k + 1 < kept.size() ? kept[k + 1] : 1.0;
        double endFrom = map.forward(from);
        double endTo = map.forward(to >= 1 ? 0.0 : to);
        // A piece never runs past the end outline's start (a cut lies
        // there): an end below the start is that point a turn on, unless
        // the start is that point a hair early.
        if (endTo < endFrom - 1e-9) {
            if (endFrom > 1 - kMinimumCut)
                endFrom = 0;
            else
                endTo += 1;
        }
        _pairs.append({a.piece(from, to), b.piece(endFrom, std::min(endTo, 1.0))});
    }
    // The pieces of each side share their ends exactly, so every blend is
    // one unbroken chain.
    for (qsizetype k = 0; k < _pairs.size(); ++k) {
        const qsizetype next = (k + 1) % _pairs.size();
        _pairs[next].start.p0 = _pairs[k].start.p1;
        _pairs[next].end.p0 = _pairs[k].end.p1;
    }
}

QList<Cubic> Morph::cubics(double progress) const
{
    QList<Cubic> out;
    out.reserve(_pairs.size());
    for (const Pair &pair : _pairs)
        out.append(Cubic::lerp(pair.start, pair.end, progress));
    return out;
}

QPainterPath Morph::path(double progress) const
{
    QPainterPath path;
    if (_pairs.isEmpty())
        return path;
    path.moveTo(_pairs.first().start.p0 + (_pairs.first().end.p0 - _pairs.first().start.p0) * progress);
    for (const Pair &pair : _pairs) {
        const Cubic c = Cubic::lerp(pair.start, pair.end, progress);
        path.cubicTo(c.c0, c.c1, c.p1);
    }
    path.closeSubpath();
    return path;
}

} // namespace shapes

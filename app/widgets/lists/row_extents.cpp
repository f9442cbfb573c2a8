/*
 * Keeps the heights of a list's rows, estimated until measured, and converts between row numbers
 * and vertical offsets in logarithmic time. Heights and measured flags sit in parallel arrays,
 * with a binary indexed tree of partial sums over them. Changing one height updates the tree in
 * place through add, while inserting, removing or re-estimating rows rebuilds it in linear time.
 * The tree counts from 1, so row r is node r + 1.
 */
#include "app/widgets/lists/row_extents.h"

#include <algorithm>
#include <stdexcept>

RowExtentIndex::RowExtentIndex(double estimate, int count)
    : _estimate(std::max(0.0, estimate))
{
    setCount(count);
}

void RowExtentIndex::setEstimate(double estimate)
{
    _estimate = std::max(0.0, estimate);
    for (std::size_t i = 0; i < _extents.size(); ++i) {
        // Measured rows keep their real height; only guesses follow the new estimate.
        if (!_measured[i])
            _extents[i] = _estimate;
    }
    rebuild();
}

void RowExtentIndex::setCount(int count)
{
    count = std::max(0, count);
    if (count == this->count())
        return;
    if (count < this->count()) {
        remove(count, this->count() - count);
        return;
    }
    insert(this->count(), count - this->count());
}

void RowExtentIndex::insert(int index, int n)
{
    if (index < 0 || index > count() || n < 0)
        throw std::out_of_range("RowExtentIndex::insert: index outside the rows");
    _extents.insert(_extents.begin() + index, std::size_t(n), _estimate);
    _measured.insert(_measured.begin() + index, std::size_t(n), false);
    rebuild();
}

void RowExtentIndex::remove(int index, int n)
{
    if (index < 0 || n < 0 || index + n > count())
        throw std::out_of_range("RowExtentIndex::remove: rows outside the list");
    _extents.erase(_extents.begin() + index, _extents.begin() + index + n);
    _measured.erase(_measured.begin() + index, _measured.begin() + index + n);
    rebuild();
}

// Shifts the rows between the two places by one and puts the moved row in the gap. With heights
// 10, 20, 30, moving 0 to 2 adds 10, 10 and -20 to the slots, giving 20, 30, 10. The flags travel
// along, so the measured count stays the same.
void RowExtentIndex::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count())
        throw std::out_of_range("RowExtentIndex::move: index outside the rows");
    if (from == to)
        return;
    const double extent = _extents[std::size_t(from)];
    const bool measured = _measured[std::size_t(from)];
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
        const double next = _extents[std::size_t(i + step)];
        add(i, next - _extents[std::size_t(i)]);
        _extents[std::size_t(i)] = next;
        _measured[std::size_t(i)] = _measured[std::size_t(i + step)];
    }
    add(to, extent - _extents[std::size_t(to)]);
    _extents[std::size_t(to)] = extent;
    _measured[std::size_t(to)] = measured;
}

double RowExtentIndex::setExtent(int row, double extent)
{
    if (row < 0 || row >= count())
        throw std::out_of_range("RowExtentIndex::setExtent: row outside the list");
    extent = std::max(0.0, extent);
    // A row whose height equals the estimate still becomes measured here, though the returned
    // change is 0.
    if (!_measured[std::size_t(row)]) {
        _measured[std::size_t(row)] = true;
        ++_measuredCount;
    }
    const double delta = extent - _extents[std::size_t(row)];
    if (delta != 0) {
        _extents[std::size_t(row)] = extent;
        add(row, delta);
    }
    return delta;
}

void RowExtentIndex::forgetAll()
{
    std::fill(_measured.begin(), _measured.end(), false);
    std::fill(_extents.begin(), _extents.end(), _estimate);
    _measuredCount = 0;
    rebuild();
}

double RowExtentIndex::offsetOf(int row) const
{
    if (row < 0 || row > count())
        throw std::out_of_range("RowExtentIndex::offsetOf: row outside the list");
    if (row == count())
        return _total;
    double sum = 0;
    // Each step drops the lowest set bit: for row 6, node 6 sums rows 4 and 5, then node 4 sums
    // rows 0 to 3.
    for (int i = row; i > 0; i -= i & -i)
        sum += _tree[std::size_t(i)];
    return sum;
}

int RowExtentIndex::rowAt(double offset) const
{
    if (_extents.empty())
        return -1;
    // The number of rows whose bottom lies at or above `offset`: descend the
    // tree, taking every span that still ends there.
    int row = 0;
    double sum = 0;
    for (int bit = _topBit; bit > 0; bit >>= 1) {
        const int next = row + bit;
        // Because of `<=`, an offset on a border belongs to the row starting there: with heights
        // 10, 20, 30, offset 30 gives row 2. The descent needs heights that are never negative,
        // hence the clamping to 0 elsewhere.
        if (next <= count() && sum + _tree[std::size_t(next)] <= offset) {
            row = next;
            sum += _tree[std::size_t(next)];
        }
    }
    // An offset at or past the end has counted every row, so it is held to the last one.
    return std::min(row, count() - 1);
}

RowExtentIndex::Range RowExtentIndex::rowsIn(double top, double bottom) const
{
    if (_extents.empty() || bottom <= top || bottom <= 0 || top >= _total)
        return {};
    // Both ends of the result are inclusive. With heights 10, 20, 30, the span 5 to 30 first finds
    // rows 0 and 2, then drops row 2.
    const int first = rowAt(top);
    int last = rowAt(bottom);
    // A row that begins exactly at `bottom` lies outside.
    if (last > first && offsetOf(last) >= bottom)
        --last;
    return {first, last};
}

void RowExtentIndex::add(int row, double delta)
{
    _total += delta;
    for (int i = row + 1; i <= count(); i += i & -i)
        _tree[std::size_t(i)] += delta;
}

void RowExtentIndex::rebuild()
{
    const int n = count();
    _tree.assign(std::size_t(n) + 1, 0);
    _total = 0;
    _measuredCount = 0;
    for (int i = 1; i <= n; ++i) {
        const double extent = _extents[std::size_t(i - 1)];
        _total += extent;
        _measuredCount += _measured[std::size_t(i - 1)] ? 1 : 0;
        _tree[std::size_t(i)] += extent;
        // Node i is complete when reached, since its children have smaller numbers, so passing its
        // sum to the parent once is enough.
        const int parent = i + (i & -i);
        if (parent <= n)
            _tree[std::size_t(parent)] += _tree[std::size_t(i)];
    }
    // The largest power of two not above n, where rowAt starts its descent: 4 for five rows, 0 for
    // none.
    _topBit = 1;
    while (_topBit * 2 <= n)
        _topBit *= 2;
    if (n == 0)
        _topBit = 0;
}

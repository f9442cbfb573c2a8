#pragma once

// The offsets of the rows of a long list: running sums of their extents,
// kept in a Fenwick tree so that a row's offset, the row at an offset and a
// change of one row's extent each cost O(log n). A row that has not been
// measured yet counts with the estimate; measuring it replaces the estimate
// in place and touches no other row.
//
//   RowExtentIndex rows(56, 500);
//   rows.setExtent(3, 72);                 // row 3 measured
//   const auto [first, last] = rows.rowsIn(offset, offset + viewportHeight);

#include <vector>

class RowExtentIndex
{
public:
    // Rows [first, last], empty when first > last.
    struct Range
    {
        int first = 0;
        int last = -1;

        [[nodiscard]] bool empty() const { return first > last; }
        [[nodiscard]] bool contains(int row) const { return row >= first && row <= last; }
        friend bool operator==(const Range &, const Range &) = default;
    };

    explicit RowExtentIndex(double estimate = 56, int count = 0);

    [[nodiscard]] int count() const { return int(_extents.size()); }
    [[nodiscard]] double estimate() const { return _estimate; }
    // Rows not measured take the new estimate.
    void setEstimate(double estimate);

    // Rows added at the end are unmeasured; rows past the count go.
    void setCount(int count);
    // `n` unmeasured rows before `index`; the rows from there on move down.
    void insert(int index, int n = 1);
    void remove(int index, int n = 1);
    // The row at `from` moves to `to`, an index of the rows without it; it
    // keeps its extent and whether it was measured. Touches only the rows
    // between the two places.
    void move(int from, int to);

    // The row's measured extent (negative counts as 0). Gives the change of
    // the total extent.
    double setExtent(int row, double extent);
    // Every row back to the estimate (a new width makes old measures stale).
    void forgetAll();

    [[nodiscard]] bool isMeasured(int row) const { return _measured[std::size_t(row)]; }
    [[nodiscard]] int measuredCount() const { return _measuredCount; }
    [[nodiscard]] double extentOf(int row) const { return _extents[std::size_t(row)]; }
    // The top of `row`; offsetOf(count()) is the total.
    [[nodiscard]] double offsetOf(int row) const;
    [[nodiscard]] double totalExtent() const { return _total; }

    // The row whose span [top, bottom) holds `offset`, clamped to the first
    // and the last row; -1 without rows.
    [[nodiscard]] int rowAt(double offset) const;
    // The rows that overlap [top, bottom).
    [[nodiscard]] Range rowsIn(double top, double bottom) const;

private:
    void add(int row, double delta);
    void rebuild();

    double _estimate;
    std::vector<double> _extents;
    std::vector<bool> _measured;
    // 1-based Fenwick tree over _extents.
    std::vector<double> _tree;
    double _total = 0;
    int _measuredCount = 0;
    int _topBit = 0;
};

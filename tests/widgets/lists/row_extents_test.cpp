/*
 * Checks RowExtentIndex, which turns row numbers into offsets and offsets back into rows, using an
 * estimate for rows not yet measured. The first test applies 300 random steps to an index and to a
 * plain vector model and compares the two after each one. The others use small fixed lists whose
 * sums can be worked out by hand, and cover new estimates, spans, an empty index and rows out of
 * range.
 */
#include "app/widgets/lists/row_extents.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

// The index against plain sums over a vector, through a long run of mixed
// changes: measures, moves, inserts and removals.
struct Model
{
    std::vector<double> extents;
    std::vector<bool> measured;
    double estimate = 50;

    [[nodiscard]] double offsetOf(int row) const
    {
        return std::accumulate(extents.begin(), extents.begin() + row, 0.0);
    }
    // Finds the first row whose bottom lies beyond the offset, so a boundary belongs to the row
    // below: with two rows of 50, offset 50 gives row 1. Negative offsets give row 0, offsets past
    // the end the last row, and an empty model -1.
    [[nodiscard]] int rowAt(double offset) const
    {
        double top = 0;
        for (int i = 0; i < int(extents.size()); ++i) {
            top += extents[std::size_t(i)];
            if (offset < top)
                return i;
        }
        return int(extents.size()) - 1;
    }
};

void expectSame(const RowExtentIndex &index, const Model &model)
{
    ASSERT_EQ(index.count(), int(model.extents.size()));
    for (int i = 0; i <= index.count(); ++i)
        ASSERT_DOUBLE_EQ(index.offsetOf(i), model.offsetOf(i)) << "row " << i;
    for (int i = 0; i < index.count(); ++i) {
        ASSERT_DOUBLE_EQ(index.extentOf(i), model.extents[std::size_t(i)]);
        ASSERT_EQ(index.isMeasured(i), model.measured[std::size_t(i)]);
    }
    int measured = int(std::count(model.measured.begin(), model.measured.end(), true));
    ASSERT_EQ(index.measuredCount(), measured);
    const double total = model.offsetOf(int(model.extents.size()));
    ASSERT_DOUBLE_EQ(index.totalExtent(), total);
    for (double offset = -10; offset < total + 10; offset += 7)
        ASSERT_EQ(index.rowAt(offset), model.rowAt(offset)) << "offset " << offset;
}

TEST(RowExtentIndex, FollowsPlainSumsThroughMixedChanges)
{
    RowExtentIndex index(50, 40);
    Model model{std::vector<double>(40, 50), std::vector<bool>(40, false)};
    // A fixed seed repeats the same steps in each run, so a failure can be reproduced.
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 300; ++step) {
        const int n = index.count();
        switch (pick(5)) {
        case 0:
        case 1: {
            const int row = pick(n);
            // Whole numbers from 20 to 99 keep the sums exact in a double.
            const double extent = 20 + pick(80);
            const double delta = index.setExtent(row, extent);
            EXPECT_DOUBLE_EQ(delta, extent - model.extents[std::size_t(row)]);
            model.extents[std::size_t(row)] = extent;
            model.measured[std::size_t(row)] = true;
            break;
        }
        case 2: {
            // The target counts in the list after the row is taken out: moving 1 to 3 in a b c d
            // gives a c d b.
            const int from = pick(n);
            const int to = pick(n);
            index.move(from, to);
            const double extent = model.extents[std::size_t(from)];
            const bool measured = model.measured[std::size_t(from)];
            model.extents.erase(model.extents.begin() + from);
            model.measured.erase(model.measured.begin() + from);
            model.extents.insert(model.extents.begin() + to, extent);
            model.measured.insert(model.measured.begin() + to, measured);
            break;
        }
        case 3: {
            const int at = pick(n + 1);
            index.insert(at, 2);
            model.extents.insert(model.extents.begin() + at, 2, model.estimate);
            model.measured.insert(model.measured.begin() + at, 2, false);
            break;
        }
        default:
            // Removing from at least five rows leaves three or more, so pick(n) never takes a
            // remainder by zero.
            if (n > 4) {
                const int at = pick(n - 2);
                index.remove(at, 2);
                model.extents.erase(model.extents.begin() + at, model.extents.begin() + at + 2);
                model.measured.erase(model.measured.begin() + at, model.measured.begin() + at + 2);
            }
            break;
        }
        expectSame(index, model);
        // An ASSERT in expectSame leaves just that function, so the loop has to stop here itself.
        if (HasFatalFailure())
            return;
    }
}

TEST(RowExtentIndex, MeasuringReplacesTheEstimateInPlace)
{
    RowExtentIndex index(56, 10);
    EXPECT_DOUBLE_EQ(index.totalExtent(), 560);
    EXPECT_DOUBLE_EQ(index.setExtent(3, 80), 24);
    // Rows above keep their offsets, rows below move by the change.
    EXPECT_DOUBLE_EQ(index.offsetOf(3), 168);
    EXPECT_DOUBLE_EQ(index.offsetOf(4), 248);
    EXPECT_DOUBLE_EQ(index.setExtent(3, 80), 0);
    // A new estimate reaches only the rows not measured.
    index.setEstimate(40);
    EXPECT_DOUBLE_EQ(index.extentOf(3), 80);
    EXPECT_DOUBLE_EQ(index.totalExtent(), 9 * 40 + 80);
    // Drops the measures but keeps the ten rows and the new estimate: 10 * 40 = 400.
    index.forgetAll();
    EXPECT_EQ(index.measuredCount(), 0);
    EXPECT_DOUBLE_EQ(index.totalExtent(), 400);
}

TEST(RowExtentIndex, RowsUnderASpan)
{
    RowExtentIndex index(50, 10);
    struct Case
    {
        double top;
        double bottom;
        RowExtentIndex::Range expected;
    };
    // The bottom is exclusive: 0 to 50 covers row 0 alone, 0 to 51 also row 1. Spans reaching past
    // an end are cut to the existing rows; spans that miss the list or have no height give {0,
    // -1}.
    const Case cases[] = {
        {0, 50, {0, 0}},     {0, 51, {0, 1}},   {49, 101, {0, 2}}, {100, 150, {2, 2}},
        {-80, 20, {0, 0}},   {480, 900, {9, 9}}, {500, 600, {0, -1}}, {-50, 0, {0, -1}},
        {200, 200, {0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << " to " << c.bottom);
        EXPECT_EQ(index.rowsIn(c.top, c.bottom), c.expected);
    }
    EXPECT_EQ(RowExtentIndex().rowAt(10), -1);
    EXPECT_TRUE(RowExtentIndex().rowsIn(0, 100).empty());
    EXPECT_THROW(index.move(0, 10), std::out_of_range);
    EXPECT_THROW(index.setExtent(-1, 10), std::out_of_range);
}

} // namespace

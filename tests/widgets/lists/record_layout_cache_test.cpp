/*
 * These tests check when the cache of row layouts reuses laid-out text and when it makes it again.
 * Reuse is seen by comparing the address of the first body line's text block between two calls,
 * and correctness by comparing the cached layout with one made directly by RecordLayout::of. Rows
 * are told apart by their key, so two calls with the same key stand for one row asked for again.
 * The later tests cover which row leaves a full cache and how a lookup without a direction finds
 * the layout painted before.
 */
#include "app/widgets/lists/record_layout_cache.h"

#include "platform/ui/look/look.h"
#include "tests/support/screen_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace recordlayoutcachetest {

// Each call makes a new object, so two looks with the same arguments are equal but live at
// different addresses. The case "an equal look made again" depends on this: the cache must not go
// by the pointer. The colour is the same throughout, so looks differ only in brightness and text
// scale.
ui::LookPtr lookOf(colour::Brightness brightness, double textScale = 1)
{
    return std::make_shared<const ui::Look>(ScreenScene::themeOf(0xFF00696B, brightness), textScale);
}

// Each call gives a separate row under the same key "a", which a test can change freely. It has a
// label, a trailing value, one body line with a tail and one chip, but no trailing target, so that
// a case can add one.
RecordContent record()
{
    return {.key = "a",
            .timestamp = "12:00:01",
            .labels = {{"TCP", RecordTone::neutral, [] {}}},
            .trailingText = "1 KB",
            .body = {{.text = "example.com", .tail = ":443"}},
            .chips = {{"DIRECT", [] {}}}};
}

// The first body line's laid-out text: the same object when a layout was
// used again, a new one when it was made again (held, so that no new one
// takes its address).
std::shared_ptr<TextBlock> textOf(const RecordLayout &layout)
{
    // Null stands for a layout without lines. Callers rule it out before comparing, as two nulls
    // would pass for a reused block.
    return layout.lines.empty() ? nullptr : layout.lines.front().block;
}

// A row's layout is kept while nothing it draws changes; made again, it
// keeps the body lines that are laid out alike (same line, line width,
// direction, tone and look) and is the layout the row has now either way.
TEST(RecordLayoutCache, KeepsARowsLayoutUntilWhatItDrawsChanges)
{
    const ui::LookPtr light = lookOf(colour::Brightness::light);
    struct Case
    {
        const char *name;
        // Takes the four inputs of layoutOf by reference, so a case can change whichever it is
        // about and leave the rest alone.
        std::function<void(RecordContent &, double &, Qt::LayoutDirection &, ui::LookPtr &)> change;
        // Whether the first body line is the one laid out before.
        bool kept;
    };
    // Cases that keep the block touch only what lies around the body line: callbacks, the time,
    // the trailing value, a chip. Cases that lose it change the line's own text, tone, width,
    // direction or look.
    const Case cases[] = {
        {"the same row again", [](RecordContent &, double &, Qt::LayoutDirection &, ui::LookPtr &) {}, true},
        {"new callbacks of the same parts",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) { r.chips[0].onTap = [] {}; }, true},
        {"an equal look made again",
         [](RecordContent &, double &, Qt::LayoutDirection &, ui::LookPtr &look) {
             look = lookOf(colour::Brightness::light);
         },
         true},
        {"another width", [](RecordContent &, double &width, Qt::LayoutDirection &, ui::LookPtr &) { width = 200; },
         false},
        {"another body text",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) { r.body[0].text = "example.org"; },
         false},
        {"another tone",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) { r.tone = RecordTone::error; },
         false},
        {"a label that takes no press",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) { r.labels[0].onTap = {}; }, true},
        {"a new time and speed",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) {
             // The header's texts are different now while the body line keeps its block; the
             // checks on positions below make sure that the reused line still sits where the new
             // header wants it.
             r.timestamp = "2026-12-19 12:00:02";
             r.trailingText = "12 KB";
         },
         true},
        {"a longer chip",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) {
             r.chips[0].text = "A proxy with a long name";
         },
         true},
        {"a trailing target, which narrows the lines",
         [](RecordContent &r, double &, Qt::LayoutDirection &, ui::LookPtr &) {
             // The target takes width from the body lines, so their text has to be laid out again
             // although the row's width is still 360.
             r.trailing = RecordTrailingTarget{.toolTip = "Close"};
         },
         false},
        {"right to left",
         [](RecordContent &, double &, Qt::LayoutDirection &direction, ui::LookPtr &) {
             direction = Qt::RightToLeft;
         },
         false},
        {"the dark look",
         [](RecordContent &, double &, Qt::LayoutDirection &, ui::LookPtr &look) {
             look = lookOf(colour::Brightness::dark);
         },
         false},
        {"a larger text scale",
         [](RecordContent &, double &, Qt::LayoutDirection &, ui::LookPtr &look) {
             look = lookOf(colour::Brightness::light, 1.2);
         },
         false},
    };
    for (const Case &c : cases) {
        // A new cache for each case, so that no case finds a layout left by another.
        RecordLayoutCache cache;
        const RecordContent first = record();
        // Takes a copy of the shared pointer rather than a reference to the layout, as the next
        // call may replace the layout for this key.
        const std::shared_ptr<TextBlock> before = textOf(cache.layoutOf(first, 360, *light, Qt::LeftToRight));
        ASSERT_NE(before, nullptr) << c.name;

        RecordContent content = record();
        double width = 360;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        ui::LookPtr look = light;
        c.change(content, width, direction, look);
        // The key is still "a", so this asks for the same row and not for a second entry.
        const RecordLayout &layout = cache.layoutOf(content, width, *look, direction);
        EXPECT_EQ(textOf(layout) == before, c.kept) << c.name;

        // Kept or made again, it is the layout the row has now.
        const RecordLayout fresh = RecordLayout::of(content, width, *look, direction);
        EXPECT_EQ(layout.size, fresh.size) << c.name;
        EXPECT_EQ(layout.labels, fresh.labels) << c.name;
        EXPECT_EQ(layout.chips, fresh.chips) << c.name;
        // Stops here on a mismatch, because the checks below index the first line of both layouts.
        ASSERT_EQ(layout.lines.size(), fresh.lines.size()) << c.name;
        // A reused block carries only the text. Its origin and colour belong to the line and are
        // compared on their own.
        EXPECT_EQ(layout.lines[0].origin, fresh.lines[0].origin) << c.name;
        EXPECT_EQ(layout.lines[0].color, fresh.lines[0].color) << c.name;
        EXPECT_EQ(layout.lines[0].block->shownText(), fresh.lines[0].block->shownText()) << c.name;
        EXPECT_EQ(layout.lines[0].block->size(), fresh.lines[0].block->size()) << c.name;
        // The form of std::equal with both ends is also false for lists of different lengths, so a
        // missing or extra text fails as well.
        const auto sameTexts = [](const std::vector<RecordLayout::Text> &a, const std::vector<RecordLayout::Text> &b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
                return x.baseline == y.baseline && x.shown == y.shown && x.font == y.font && x.color == y.color;
            });
        };
        EXPECT_TRUE(sameTexts(layout.timestampTexts, fresh.timestampTexts)) << c.name;
        EXPECT_TRUE(sameTexts(layout.labelTexts, fresh.labelTexts)) << c.name;
        EXPECT_TRUE(sameTexts(layout.chipTexts, fresh.chipTexts)) << c.name;
        // The lines below dereference both optionals. No case empties the trailing text that
        // record() sets.
        ASSERT_EQ(layout.trailingTextLine.has_value(), fresh.trailingTextLine.has_value()) << c.name;
        EXPECT_EQ(layout.trailingTextLine->shown, fresh.trailingTextLine->shown) << c.name;
        EXPECT_EQ(layout.trailingTextLine->baseline, fresh.trailingTextLine->baseline) << c.name;
    }
}

TEST(RecordLayoutCache, RowsAreKeptApartByKeyAndTheLeastRecentlyUsedLeaves)
{
    const ui::LookPtr look = lookOf(colour::Brightness::light);
    // Room for two rows, so that the third one has to push one out.
    RecordLayoutCache cache(2);
    RecordContent a = record();
    RecordContent b = record();
    b.key = "b";
    b.body[0].text = "example.net";
    RecordContent c = record();
    // Differs from `a` in nothing but its key, so it can only get an entry of its own through the
    // key.
    c.key = "c";

    const std::shared_ptr<TextBlock> ofA = textOf(cache.layoutOf(a, 360, *look, Qt::LeftToRight));
    const std::shared_ptr<TextBlock> ofB = textOf(cache.layoutOf(b, 360, *look, Qt::LeftToRight));
    EXPECT_NE(ofA, ofB);
    EXPECT_EQ(cache.layoutOf(b, 360, *look, Qt::LeftToRight).lines[0].block->shownText(), "example.net:443");
    // Using `a` again makes `b` the oldest: `c` pushes it out, `a` stays.
    EXPECT_EQ(textOf(cache.layoutOf(a, 360, *look, Qt::LeftToRight)), ofA);
    (void)cache.layoutOf(c, 360, *look, Qt::LeftToRight);
    // This check has to come before the one on `b`. After `c` the cache holds `c` and `a`, with
    // `a` the older; asking for `b` first would push `a` out and fail this line.
    EXPECT_EQ(textOf(cache.layoutOf(a, 360, *look, Qt::LeftToRight)), ofA);
    // `ofB` still holds the old block, so a block made again can't land on the same address and
    // look reused.
    EXPECT_NE(textOf(cache.layoutOf(b, 360, *look, Qt::LeftToRight)), ofB);
}

TEST(RecordLayoutCache, MeasuringAndHitTestsUseTheLayoutTheRowWasPaintedWith)
{
    const ui::LookPtr look = lookOf(colour::Brightness::light);
    RecordLayoutCache cache;
    const RecordContent content = record();
    const RecordLayout &painted = cache.layoutOf(content, 360, *look, Qt::RightToLeft);
    const std::shared_ptr<TextBlock> text = textOf(painted);
    // The label's centre is copied out before the cache is asked again, so it doesn't depend on
    // `painted` staying valid.
    const QPointF label = painted.labels[0].center();

    // No direction is given, and the right-to-left layout made above is found by row, width and
    // look.
    const RecordLayout &hit = cache.anyDirectionOf(content, 360, *look);
    EXPECT_EQ(textOf(hit), text);
    // The mirrored label is hit where it is drawn, not where a left-to-right
    // row would have it.
    EXPECT_EQ(hit.partAt(content, label), RecordPart::firstLabel);
    // From left to right the label lies at the other end, so the same point meets no part and
    // falls to the row.
    EXPECT_EQ(RecordLayout::of(content, 360, *look).partAt(content, label), RecordPart::row);

    // Without a painted layout at that width, a left-to-right one is made.
    const RecordLayout &narrow = cache.anyDirectionOf(content, 200, *look);
    // Nothing was painted at 200, so the labels must match those of RecordLayout::of with its
    // default direction.
    EXPECT_EQ(narrow.labels, RecordLayout::of(content, 200, *look).labels);
}

} // namespace recordlayoutcachetest

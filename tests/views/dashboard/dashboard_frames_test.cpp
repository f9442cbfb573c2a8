/*
 * Checks the pieces that dashboard cards are built from: how many rows fit a height, how often a
 * live number redraws, when an empty card drops its picture and when a cut label gets a tooltip.
 * Time comes from a stepped timer source that moves when a test calls advance, so intervals are
 * exact and nothing sleeps. The row and throttle tests call plain code; the widget tests mount
 * into a scene first and then read the geometry it gives them.
 */
#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/dashboard_card.h"
#include "app/views/dashboard/row_card.h"
#include "app/widgets/text/text.h"

#include "platform/ui/look/measure.h"
#include "platform/ui/scope/scopes.h"

#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_test_support.h"

#include <gtest/gtest.h>

namespace dashboardframestest {

using namespace std::chrono_literals;

TEST(RowCardSlots, WholeRowsShareTheHeightAndALowBodyStillGetsOne)
{
    struct Case
    {
        double height, line;
        // Holds the row count, the height of a row and the gap. Spare height is shared out: 100
        // less one gap of 4 leaves 96, so two rows get 48 each, while a third row would need 128.
        RowCardSlots expected;
    };
    const Case cases[] = {
        // Two rows of 40 and a gap of 4 fit 84 exactly.
        {84, 40, {2, 40, 4}},
        {100, 40, {2, 48, 4}},
        {30, 40, {1, 30, 4}},
        {0, 40, {1, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(rowCardSlotsOf(c.height, c.line, 4), c.expected);
    }
}

TEST(FeedThrottle, FiveChangesWithinTheIntervalAreShownOnceWithTheLast)
{
    SteppedTimerSource timers;
    QList<qint64> shown;
    // Starts out showing 3. The values 4 to 8 arrive at 0, 50, 100, 150 and 200 ms and the clock
    // stands at 250 after the loop, so the redraw at 300 is counted from the first change. A wait
    // restarted by each change would not end before 500.
    FeedThrottle throttle(3, timers, [&shown](qint64 v) { shown.append(v); });
    for (qint64 v = 4; v <= 8; ++v) {
        throttle.receive(v);
        timers.advance(50ms);
    }
    EXPECT_TRUE(shown.isEmpty());
    timers.advance(50ms);
    EXPECT_EQ(shown, QList<qint64>{8});
    EXPECT_FALSE(throttle.isPending());
    // Quiet since: no further redraw.
    timers.advance(1s);
    EXPECT_EQ(shown, QList<qint64>{8});
}

TEST(FeedThrottle, AChangeWhileInactiveShowsAtOnceOnActivation)
{
    SteppedTimerSource timers;
    QList<qint64> shown;
    FeedThrottle throttle(0, timers, [&shown](qint64 v) { shown.append(v); });
    throttle.receive(1);
    // Going inactive drops the pending redraw. The value received meanwhile is kept, so activation
    // reports 2 and the 1 is skipped.
    throttle.setActive(false);
    EXPECT_FALSE(throttle.isPending());
    throttle.receive(2);
    timers.advance(1s);
    EXPECT_TRUE(shown.isEmpty());
    throttle.setActive(true);
    EXPECT_EQ(shown, QList<qint64>{2});
    EXPECT_EQ(throttle.shown(), 2);
}

TEST(ThrottledFeedCount, ShowsTheFirstCountAtOnceThenAtMostEveryIntervalAndStopsWhileItsPageIsInactive)
{
    SteppedTimerSource timers;
    // Installed before the counter is made, so that the counter runs on the stepped timers.
    ScopedTimerSource installed(timers);
    ScreenScene scene("dashboard");
    auto *host = scene.mount(new dashboardtest::ActivityHost(&scene.window()), QSize(200, 40));
    auto *feed = new ThrottledFeedCount(host);
    feed->setGeometry(0, 0, 200, 40);
    feed->show();
    feed->receive(1200);
    EXPECT_EQ(feed->shown(), 1200);
    EXPECT_EQ(feed->text()->content().text, "1.2K");
    for (qint64 v = 1201; v <= 1205; ++v)
        feed->receive(v);
    EXPECT_EQ(feed->shown(), 1200);
    timers.advance(300ms);
    EXPECT_EQ(feed->shown(), 1205);

    host->scope->setValue(false);
    feed->receive(9);
    timers.advance(1s);
    EXPECT_EQ(feed->shown(), 1205);
    host->scope->setValue(true);
    EXPECT_EQ(feed->shown(), 9);
    EXPECT_EQ(feed->text()->content().text, "9");
}

TEST(RowCardEmpty, BelowThirtyTwoPixelsOnlyTheTextShows)
{
    ScreenScene scene("dashboard");
    auto *empty = scene.mount(new RowCardEmpty(NullStatusIllustration::data, "Nothing here", &scene.window()),
                              QSize(200, 200));
    scene.settle();
    EXPECT_DOUBLE_EQ(empty->illustrationSide(), 72);
    EXPECT_TRUE(empty->illustration()->isVisible());
    const int line = empty->text()->heightForWidth(200);
    // The text and a gap of 8 leave 31 for the picture, one short of the 32 it needs; one pixel
    // more brings it back at exactly 32.
    scene.resize(QSize(200, line + 8 + 31));
    EXPECT_EQ(empty->illustrationSide(), 0);
    EXPECT_FALSE(empty->illustration()->isVisible());
    EXPECT_TRUE(empty->text()->isVisible());
    scene.resize(QSize(200, line + 8 + 32));
    EXPECT_DOUBLE_EQ(empty->illustrationSide(), 32);
}

TEST(OverflowTooltipText, OnlyACutLabelGetsItsTooltip)
{
    ScreenScene scene("dashboard");
    const ui::TextStyle style = scene.look().textTheme().bodyMedium;
    const QString label = "Proxy group";
    const double fits = scene.look().measure().computeTextSize({.text = label, .style = style}).width();
    // Rounded up plus one, the width has one to two pixels to spare: rounding cannot cut the
    // label, but another letter does.
    auto *text = scene.mount(new OverflowTooltipText(label, style, &scene.window()), QSize(int(std::ceil(fits)) + 1, 30));
    scene.settle();
    EXPECT_FALSE(text->hasTooltip());
    // One character more than the width holds.
    text->setContent({.text = label + "s", .style = style, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    scene.settle();
    EXPECT_TRUE(text->hasTooltip());
    EXPECT_TRUE(text->block().isCut());
}

} // namespace dashboardframestest

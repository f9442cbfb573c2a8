/*
 * Drives the empty state of a page and the switcher that chooses between it, a no-results state
 * and the page's content. `setState` picks a slot, a later change of slot cross-fades, and the
 * scene's clock is moved by hand, so the tests can look just before and just after a deadline. The
 * switcher remembers whether it has loaded and whether a state has entered before, so the order of
 * the `setState` calls matters. The last tests lay out NullStatus alone and inside a sheet.
 */
#include "app/l10n/l10n.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"

#include "tests/platform/ui/ui_test_support.h"
#include "tests/widgets/sheets/sheet_test_support.h"
#include "tests/support/screen_scene.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Slot = NullStatusSwitcher::Slot;

namespace {

// The result has no parent: a caller has to hand it to a switcher, a window or a scene. Its items
// are the picture, the title, the message if there is one and the button if there is one, so four
// at most.
NullStatus *emptyState(bool message = true, bool button = true)
{
    NullStatusContent content{.title = QStringLiteral("No profiles"), .illustration = NullStatusIllustration::profile};
    if (message)
        content.message = QStringLiteral("Add a profile from a subscription link or a file.");
    return new NullStatus(content, button ? new QPushButton(QStringLiteral("Add profile")) : nullptr);
}

struct SwitcherScene : MotionScene
{
    explicit SwitcherScene(NullStatusSwitcherState state, bool holdEmpty = false)
        : MotionScene(ui::FrameTime(1000))
    {
        content = new QWidget;
        switcher = new NullStatusSwitcher(emptyState(), content, state, holdEmpty, &window);
        switcher->setGeometry(0, 0, 400, 300);
        // Shown last, so the switcher has its state, its hold and its size before the first show.
        window.show();
    }

    QWidget *content = nullptr;
    NullStatusSwitcher *switcher = nullptr;
};

TEST(NullStatusSwitcher, ShowsNothingWhileLoadingWhateverIsEmptySays)
{
    SwitcherScene scene({.loading = true, .isEmpty = true});
    EXPECT_FALSE(scene.switcher->isLoaded());
    EXPECT_EQ(scene.switcher->slot(), std::nullopt);
    EXPECT_EQ(scene.switcher->current(), nullptr);
    EXPECT_FALSE(scene.switcher->nullStatus()->isVisible());
    EXPECT_FALSE(scene.content->isVisible());

    scene.switcher->setState({.loading = false, .isEmpty = true});
    EXPECT_EQ(scene.switcher->slot(), Slot::empty);
    EXPECT_TRUE(scene.switcher->nullStatus()->isVisible());
    EXPECT_FALSE(scene.switcher->isSwitching()) << "the first look appears without a cross-fade";

    // Loaded for good: a new load shows what was there.
    scene.switcher->setState({.loading = true, .isEmpty = false});
    // `loading` is true again, yet the slot follows `isEmpty`: after the first load the flag no
    // longer hides anything.
    EXPECT_EQ(scene.switcher->slot(), Slot::content);
}

TEST(NullStatusSwitcher, AnEmptiedSearchShowsNoResultsAndClearingItCrossFadesBack)
{
    // The no-results title is compared with its English text below, so the language has to be
    // fixed before the switcher makes it.
    AppLocalizations::load(Locale(QStringLiteral("en")));
    SwitcherScene scene({.loading = false, .isEmpty = false});
    EXPECT_EQ(scene.switcher->current(), scene.content);

    scene.switcher->setState({.isEmpty = true, .isSearching = true});
    EXPECT_EQ(scene.switcher->slot(), Slot::noResults);
    NullStatus *noResults = scene.switcher->noResults();
    ASSERT_NE(noResults, nullptr);
    EXPECT_EQ(noResults->content().title, QStringLiteral("No matching results"));
    EXPECT_EQ(noResults->content().illustration, NullStatusIllustration::search);
    EXPECT_EQ(noResults->content().message, std::nullopt);
    EXPECT_TRUE(scene.switcher->isSwitching());
    EXPECT_FALSE(scene.content->isVisible());
    // The cross-fade lasts about 300 ms, as the end of this test measures, so 400 ms is past it.
    scene.advance(400ms);
    EXPECT_FALSE(scene.switcher->isSwitching());
    EXPECT_TRUE(noResults->isVisible());

    // The search cleared, the list still empty: the page's own empty state,
    // entering live by its staggered items.
    scene.switcher->setState({.isEmpty = true, .isSearching = false});
    EXPECT_EQ(scene.switcher->current(), scene.switcher->nullStatus());
    EXPECT_TRUE(scene.switcher->isSwitching());
    EXPECT_TRUE(scene.switcher->nullStatus()->isVisible());
    EXPECT_EQ(scene.switcher->nullStatus()->items().last()->progress(), 0);
    // The last item waits 180 ms and moves for 300 ms, so it is in place at 480 ms.
    scene.advance(500ms);
    EXPECT_FALSE(noResults->isVisible());
    EXPECT_EQ(scene.switcher->nullStatus()->items().last()->progress(), 1);

    // Back to no results, which has entered before: it fades in as a
    // picture and shows live at the end.
    scene.switcher->setState({.isEmpty = true, .isSearching = true});
    EXPECT_TRUE(scene.switcher->isSwitching());
    EXPECT_FALSE(noResults->isVisible());
    scene.advance(400ms);
    EXPECT_TRUE(noResults->isVisible());

    // Searching a filled list shows the list; cleared, the list comes back
    // through a cross-fade, live at its end.
    scene.switcher->setState({.isEmpty = false, .isSearching = true});
    scene.advance(400ms);
    // Back to no results first, as clearing the search over a list already shown would change no
    // slot and fade nothing.
    scene.switcher->setState({.isEmpty = true, .isSearching = true});
    scene.advance(400ms);
    scene.switcher->setState({.isEmpty = false, .isSearching = false});
    EXPECT_TRUE(scene.switcher->isSwitching());
    EXPECT_FALSE(scene.content->isVisible()) << "painted as a picture while it fades in";
    // Still inside the fade; with 3 ms more, 302 ms in total, it is over, so its end lies between
    // the two.
    scene.advance(299ms);
    EXPECT_TRUE(scene.switcher->isSwitching());
    scene.advance(3ms);
    EXPECT_FALSE(scene.switcher->isSwitching());
    EXPECT_TRUE(scene.content->isVisible());
}

TEST(NullStatusSwitcher, ChangesWithinASlotDoNotAnimate)
{
    SwitcherScene scene({.isEmpty = true, .isSearching = true});
    scene.switcher->setState({.loading = true, .isEmpty = true, .isSearching = true});
    EXPECT_FALSE(scene.switcher->isSwitching());
    // New text for the page's own empty state is content, not a slot, so it starts no cross-fade.
    scene.switcher->nullStatus()->setContent({.title = QStringLiteral("Nothing here")});
    EXPECT_FALSE(scene.switcher->isSwitching());
}

TEST(NullStatusSwitcher, HoldsAnEmptyStartFor400MsWhileItemsArrive)
{
    SwitcherScene scene({.isEmpty = true}, /*holdEmpty*/ true);
    EXPECT_TRUE(scene.switcher->isHolding());
    scene.advance(100ms);
    scene.switcher->setState({.isEmpty = false});
    EXPECT_EQ(scene.switcher->slot(), Slot::empty) << "items arrived during the hold";
    // 100 + 299 = 399 ms, the last millisecond of the hold; the next step makes it 400 and lets
    // the waiting state through.
    scene.advance(299ms);
    EXPECT_EQ(scene.switcher->slot(), Slot::empty);
    scene.advance(1ms);
    EXPECT_FALSE(scene.switcher->isHolding());
    EXPECT_EQ(scene.switcher->slot(), Slot::content);
    EXPECT_TRUE(scene.switcher->isSwitching()) << "the list cross-fades in";

    // Holding needs three things: loaded, empty and `holdEmpty`. Each row takes one away, and a
    // filled list then shows at once.
    const struct
    {
        NullStatusSwitcherState state;
        bool holdEmpty;
    } noHold[] = {
        {{.loading = true, .isEmpty = true}, true},
        {{.isEmpty = false}, true},
        {{.isEmpty = true}, false},
    };
    for (const auto &c : noHold) {
        SwitcherScene other(c.state, c.holdEmpty);
        EXPECT_FALSE(other.switcher->isHolding());
        other.switcher->setState({.isEmpty = false});
        EXPECT_EQ(other.switcher->slot(), Slot::content);
    }
}

TEST(NullStatusSwitcher, DestroyedDuringItsHoldLeavesNothingBehind)
{
    SwitcherScene scene({.isEmpty = true}, true);
    scene.advance(200ms);
    // A deleted QObject leaves its parent's children, so the window does not delete the switcher
    // again; `scene.switcher` must not be used from here on.
    delete scene.switcher;
    // Goes past 400 ms, where the hold would have ended: a tick left registered would still be
    // counted below.
    scene.advance(1s);
    EXPECT_EQ(scene.frames.tickingCount(), 0);
}

TEST(NullStatusSwitcher, SwitchesAtOnceWhileMotionIsReduced)
{
    SwitcherScene scene({.isEmpty = false});
    // Turned on after the scene is shown, so the setting has to be read at the switch and not kept
    // from construction.
    ui::MotionScope reduced(true);
    scene.switcher->setState({.isEmpty = true});
    EXPECT_FALSE(scene.switcher->isSwitching());
    EXPECT_FALSE(scene.content->isVisible());
    EXPECT_TRUE(scene.switcher->nullStatus()->isVisible());
    for (NullStatusEnterItem *item : scene.switcher->nullStatus()->items()) {
        EXPECT_EQ(item->skipped(), true);
        EXPECT_EQ(item->progress(), 1);
    }
    EXPECT_EQ(scene.switcher->nullStatus()->illustration()->value(), 1);
    scene.switcher->setState({.isEmpty = false});
    EXPECT_FALSE(scene.switcher->isSwitching());
    EXPECT_TRUE(scene.content->isVisible());
    EXPECT_FALSE(scene.switcher->nullStatus()->isVisible());
}

TEST(NullStatus, ItemsEnterAt0_60_120And180MsAndTheButtonAt120WithoutAMessage)
{
    // Delays go by position, 60 ms apart: without a message the button moves up from the fourth
    // place to the third, from 180 to 120 ms.
    const struct
    {
        bool message;
        std::vector<std::chrono::milliseconds> delays;
    } cases[] = {{true, {0ms, 60ms, 120ms, 180ms}}, {false, {0ms, 60ms, 120ms}}};
    for (const auto &c : cases) {
        MotionScene scene(ui::FrameTime(1000));
        NullStatus *status = emptyState(c.message);
        status->setParent(&scene.window);
        status->setGeometry(0, 0, 400, 600);
        scene.window.show();
        const QList<NullStatusEnterItem *> items = status->items();
        ASSERT_EQ(items.size(), qsizetype(c.delays.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->delay(), c.delays[std::size_t(i)]);
            EXPECT_EQ(items[i]->skipped(), false);
        }
        // Each item starts moving just after its delay and is in place 300 ms
        // later.
        std::chrono::milliseconds now{0};
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto delay = c.delays[std::size_t(i)];
            // Moves to 2 ms after this item's delay, counting from `now`: 2, then 62, 122 and 182
            // ms in total.
            scene.advance(delay + 2ms - now);
            now = delay + 2ms;
            EXPECT_GT(items[i]->progress(), 0) << "item " << i;
            if (i + 1 < items.size() && c.delays[std::size_t(i + 1)] > delay + 2ms) {
                EXPECT_EQ(items[i + 1]->progress(), 0) << "item " << i + 1;
            }
        }
        // With a message this is 180 + 302 - 182 = 300 ms more, so 482 ms in total, just past the
        // last item's end.
        scene.advance(c.delays.back() + 302ms - now);
        for (NullStatusEnterItem *item : items)
            EXPECT_EQ(item->progress(), 1);
    }
}

// The title and the message are painted: they are named by their texts,
// and a new content renames them, so that a screen reader reads the state.
TEST(NullStatus, TheTitleAndTheMessageAreNamedByTheirTexts)
{
    ScreenScene scene("widgets");
    auto *status = scene.mount(emptyState(true, false), QSize(400, 600));
    const auto names = [&] {
        QStringList out;
        // The first item is the picture, which this check leaves out; names are read from the
        // items anew on each call, so a change through `setContent` shows.
        for (NullStatusEnterItem *item : status->items().mid(1))
            out.append(item->child()->accessibleName());
        return out;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("No profiles"),
                                    QStringLiteral("Add a profile from a subscription link or a file.")}));
    status->setContent({.title = QStringLiteral("No rules"),
                        .message = QStringLiteral("Add one from the menu."),
                        .illustration = NullStatusIllustration::profile});
    EXPECT_EQ(names(), (QStringList{QStringLiteral("No rules"), QStringLiteral("Add one from the menu.")}));
}

TEST(NullStatus, CompactBelowAWindowHeightOf560)
{
    // 559 and 560 are the two sides of the limit: a height of exactly 560 is no longer compact.
    const struct
    {
        int height;
        bool compact;
        int side;
        int gap;
    } cases[] = {{500, true, 120, 12}, {559, true, 120, 12}, {560, false, 160, 16}, {700, false, 160, 16}};
    for (const auto &c : cases) {
        ScreenScene scene("widgets");
        auto *status = scene.mount(emptyState(), QSize(400, c.height));
        EXPECT_EQ(status->isCompact(), c.compact) << c.height;
        EXPECT_EQ(status->illustration()->side(), c.side) << c.height;
        EXPECT_EQ(status->illustration()->size(), QSize(c.side, c.side)) << c.height;
        EXPECT_EQ(status->illustrationGap(), c.gap) << c.height;
    }
}

TEST(NullStatus, ColumnAtMost320WideAlignedATenthAboveTheMiddle)
{
    ScreenScene scene("widgets");
    auto *status = scene.mount(emptyState(), QSize(800, 700));
    const QRect box = status->scrollGeometry();
    // The column's limit of 320 plus 64 for the insets of both sides makes 384; in a width of 800
    // that leaves 208 on the left.
    EXPECT_EQ(box.width(), 320 + 64);
    EXPECT_EQ(box.left(), (800 - box.width()) / 2);
    const int free = 700 - box.height();
    // Of the free height 0.4 goes above the box and 0.6 below: with 300 free, 120 above and 180
    // below.
    EXPECT_EQ(box.top(), int(std::lround(free * 0.4)));
    ASSERT_NE(status->scrollView(), nullptr);
    EXPECT_EQ(status->scrollView()->geometry(), box);
    EXPECT_EQ(status->items().first()->parentWidget()->width(), 320);

    // Narrower than the column: the insets stay, the column shrinks.
    scene.resize(QSize(300, 700));
    EXPECT_EQ(status->scrollGeometry().width(), 300);
    EXPECT_EQ(status->items().first()->parentWidget()->width(), 300 - 64);
    // Too low for the column: the scroll view takes the whole height.
    scene.resize(QSize(300, 200));
    EXPECT_EQ(status->scrollGeometry().top(), 0);
    EXPECT_EQ(status->scrollGeometry().height(), 200);
}

TEST(NullStatus, DraggedInsideASnapSheetItDragsTheSheet)
{
    SheetScene scene;
    NullStatus *status = nullptr;
    // The builder leaves the sheet's controller unused: the status has to find one from its place
    // inside the sheet, which the cast below checks.
    SnapSheetRoute *route = scene.push([&](QWidget *parent, SnapSheetScrollController *) {
        status = emptyState(false, false);
        status->setParent(parent);
        return status;
    });
    ASSERT_NE(status, nullptr);
    EXPECT_NE(dynamic_cast<SnapSheetScrollController *>(status->scrollController()), nullptr);
    EXPECT_EQ(status->scrollView()->controller(), status->scrollController());
    const double before = route->sheet()->extent().pixels();
    // From the middle of the picture, up by 200 px.
    const QPoint art = status->illustration()->mapTo(&scene.window, status->illustration()->rect().center());
    scene.drag(art, art - QPoint(0, 200), 10, 10ms);
    // More than half of the 200 px has to reach the sheet; the rest is left open.
    EXPECT_GT(route->sheet()->extent().pixels(), before + 100);
}

} // namespace

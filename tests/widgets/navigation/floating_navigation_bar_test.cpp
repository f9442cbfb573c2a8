/*
 * Drives a FloatingNavigationBar with mouse, touch, keyboard and accessibility input and checks
 * where its lens goes, what it reports and what it paints. Tests build a Stage around a bar, feed
 * it x positions measured from the bar's left edge, then read the bar's values and the list of
 * reported indices. Where selection clicks matter, their counter is created before the gesture it
 * measures. The tint tests render the bar to an image and compare pixels with colours from the
 * scene's look. The last two tests change the brightness and deliver posted events before they
 * grab, so the bar has seen the new look.
 */
#include "app/widgets/feedback/haptics.h"
#include "app/widgets/navigation/dock_geometry.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/focus/focus_highlight.h"
#include "platform/ui/motion/motion.h"

#include "tests/widgets/navigation/floating_bar_test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QFontMetricsF>
#include <QPointingDevice>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace floatingnavigationbartest {

using floatingbartest::destinations;
using floatingbartest::Stage;

// The index goes in unchecked, so tests can pass 7 or -2 on purpose. Four slots of 72 px with 4 px
// at both ends make a pill of 296 px, the number the right-to-left tests mirror around.
FloatingNavigationBar::Content fourFrom(int selected)
{
    return {destinations(4), selected};
}

TEST(FloatingNavigationBarPointer, ATapOnAnotherSlotMovesTheLensOnPressAndCommitsOnRelease)
{
    Stage stage(fourFrom(0));
    haptics::SelectionClickCounter clicks;
    // The lens moves at the press while the report waits for the release: the goal is already 2
    // here, yet nothing may have been reported.
    stage.press(stage.slotX(2));
    EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 2);
    EXPECT_DOUBLE_EQ(stage.bar->lift(), 1);
    EXPECT_DOUBLE_EQ(stage.bar->swell(), 1);
    EXPECT_TRUE(stage.reports.empty());

    stage.release(stage.slotX(2));
    EXPECT_EQ(stage.reports, std::vector<int>{2});
    EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 2);
    EXPECT_DOUBLE_EQ(stage.bar->lift(), 0);
    // A tap makes no selection click, although the lens went from slot 0 to slot 2. Clicks belong
    // to slots crossed in a slide.
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(stage.bar->isPressed());
}

// A pointer tap on the selected slot is silent, but a key on its focused item reports it again. An
// owner therefore has to accept an index equal to the one it already holds.
TEST(FloatingNavigationBarPointer, TheSelectedSlotReportsOnlyFromTheKeyboard)
{
    Stage stage(fourFrom(1));
    stage.press(stage.slotX(1));
    stage.release(stage.slotX(1));
    EXPECT_TRUE(stage.reports.empty());

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(int(key));
        // Reports pile up in the stage, so they are cleared for each key; otherwise the second key
        // would be compared with {1, 1}.
        stage.reports.clear();
        QWidget *item = stage.bar->item(1);
        item->setFocus(Qt::TabFocusReason);
        QTest::keyClick(item, key);
        EXPECT_EQ(stage.reports, std::vector<int>{1});
    }
    stage.reports.clear();
    // The item still has focus from the loop, so this shows that an ordinary key does not activate
    // it.
    QTest::keyClick(stage.bar->item(1), Qt::Key_A);
    EXPECT_TRUE(stage.reports.empty());
}

TEST(FloatingNavigationBarPointer, TheSlideStartsExactlyAtItsThreshold)
{
    Stage stage(fourFrom(0));
    const double start = stage.slotX(0);
    stage.press(start);
    // The threshold is 18 px, a quarter of a 72 px slot. After 17 px neither lens nor stretch has
    // moved; at 18 px the lens takes the whole distance since the press, 18 / 72 = 0.25, not just
    // the part beyond the threshold.
    stage.drag(start + 17);
    EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 0);
    EXPECT_DOUBLE_EQ(stage.bar->stretch(), 0);
    stage.drag(start + 18);
    EXPECT_NEAR(stage.bar->lensGoal(), 0.25, 1e-9);
    // Once sliding, it follows back inside the threshold too.
    stage.drag(start + 9);
    EXPECT_NEAR(stage.bar->lensGoal(), 0.125, 1e-9);
}

TEST(FloatingNavigationBarPointer, EachSlotCrossedWhileSlidingClicksOnce)
{
    Stage stage(fourFrom(0));
    haptics::SelectionClickCounter clicks;
    stage.press(stage.slotX(0));
    // Slot 0 to slot 3 is 216 px in moves of 9 px, so no move jumps over a slot. The starting slot
    // does not count: there is one click each for 1, 2 and 3, and a fourth for the way back to 2.
    stage.dragTo(stage.slotX(0), stage.slotX(3), 9);
    EXPECT_EQ(clicks.count(), 3);
    EXPECT_EQ(stage.bar->candidate(), 3);
    stage.dragTo(stage.slotX(3), stage.slotX(2), 9);
    EXPECT_EQ(clicks.count(), 4);
    // The pointer rests before the release so that the speed of the last moves cannot carry the
    // commit a slot further, as it does in the next test.
    stage.rest();
    stage.release(stage.slotX(2));
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_EQ(stage.reports, std::vector<int>{2});
}

TEST(FloatingNavigationBarPointer, AFastReleaseCarriesTheCommitAtMostOneSlotAndNeverPastTheEnds)
{
    struct Case
    {
        const char *name;
        Qt::LayoutDirection direction;
        int selected;
        int from;
        int to;
        // Pixels per frame of the last moves: 24 px a frame is 1440 px/s.
        double step;
        int committed;
        int clicks;
    };
    // The first row drags 72 px in three moves of 24: one click for reaching slot 1, a second for
    // the slot the speed adds, and 2 is committed. The row into the last slot has two clicks as
    // well, but both come from the drag through 2 and 3, since there is no slot left to be carried
    // to. At 3 px a frame, 180 px/s, the commit stays at slot 1.
    const Case cases[] = {
        {"fast to the right", Qt::LeftToRight, 0, 0, 1, 24, 2, 2},
        {"fast to the left", Qt::LeftToRight, 3, 3, 2, 24, 1, 2},
        {"fast into the last slot", Qt::LeftToRight, 0, 1, 3, 24, 3, 2},
        {"fast into the first slot", Qt::LeftToRight, 3, 2, 0, 24, 0, 2},
        {"slow", Qt::LeftToRight, 0, 0, 1, 3, 1, 1},
        {"fast right to left", Qt::RightToLeft, 0, 0, 1, 24, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(fourFrom(c.selected), c.direction);
        haptics::SelectionClickCounter clicks;
        // Slot positions are counted from the left, so for right to left they are mirrored in the
        // 296 px pill: slot 0, centred at 40, is pressed at 256.
        const auto xOf = [&](int slot) { return c.direction == Qt::RightToLeft ? 296 - stage.slotX(slot) : stage.slotX(slot); };
        stage.press(xOf(c.from));
        stage.dragTo(xOf(c.from), xOf(c.to), c.step);
        stage.release(xOf(c.to));
        EXPECT_EQ(clicks.count(), c.clicks);
        const std::vector<int> expected = c.committed == c.selected ? std::vector<int>{} : std::vector<int>{c.committed};
        EXPECT_EQ(stage.reports, expected);
        EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), c.committed);
    }
}

TEST(FloatingNavigationBarPointer, ACancelAfterSlidingReturnsToTheSelectedSlot)
{
    struct Case
    {
        const char *name;
        QEvent::Type cancel;
        bool toWindow;
    };
    // The first two events happen to the window, so they are sent there and the bar has to notice
    // them from its window. The lost grab is sent to the bar itself.
    const Case cases[] = {
        {"the mouse leaves the window", QEvent::Leave, true},
        {"the window loses activation", QEvent::WindowDeactivate, true},
        {"the bar loses the mouse grab", QEvent::UngrabMouse, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(fourFrom(1));
        stage.press(stage.slotX(1));
        stage.dragTo(stage.slotX(1), stage.slotX(3), 12);
        // Makes sure the slide got as far as slot 3; otherwise finding the lens at slot 1 after
        // the cancel would prove nothing.
        ASSERT_EQ(stage.bar->candidate(), 3);
        QEvent cancel(c.cancel);
        QCoreApplication::sendEvent(c.toWindow ? stage.bar->window() : stage.bar, &cancel);
        EXPECT_FALSE(stage.bar->isPressed());
        EXPECT_FALSE(stage.bar->candidate());
        EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 1);
        EXPECT_DOUBLE_EQ(stage.bar->lift(), 0);
        EXPECT_DOUBLE_EQ(stage.bar->stretch(), 0);
        // The button can still be let go after the gesture was cancelled. That late release must
        // not commit slot 3.
        stage.release(stage.slotX(3));
        EXPECT_TRUE(stage.reports.empty());
    }
}

TEST(FloatingNavigationBarPointer, PastTheEndsTheLensAndTheStretchStayWithinTheirRubberBands)
{
    Stage stage(fourFrom(0));
    stage.press(stage.slotX(2));
    double previousLens = 0;
    double previousStretch = 0;
    // The last slot is 3, and x = 300 already lies (300 - 40) / 72 = 3.6 slots along. Both values
    // have to keep growing with the distance and still stay below their limits, so a hard stop at
    // the end would fail the strict comparisons just as an unlimited follow would.
    for (const double x : {300.0, 340.0, 420.0, 800.0, 3000.0}) {
        SCOPED_TRACE(x);
        stage.drag(x);
        EXPECT_GT(stage.bar->lensGoal(), previousLens);
        EXPECT_LT(stage.bar->lensGoal(), 3 + defaultDock.lensRubberBand);
        EXPECT_GT(stage.bar->stretch(), previousStretch);
        // The limit is a share of 62, the dock height that the scopes test expects at normal text
        // size.
        EXPECT_LT(stage.bar->stretch(), defaultDock.stretchRubberBand * 62);
        previousLens = stage.bar->lensGoal();
        previousStretch = stage.bar->stretch();
    }
    stage.drag(-3000);
    EXPECT_GT(stage.bar->lensGoal(), -defaultDock.lensRubberBand);
    EXPECT_LT(stage.bar->stretch(), 0);
    EXPECT_GT(stage.bar->stretch(), -defaultDock.stretchRubberBand * 62);
}

TEST(FloatingNavigationBarPointer, RightToLeftMirrorsThePositions)
{
    Stage stage(fourFrom(0), Qt::RightToLeft);
    // The first destination is at the right end.
    stage.press(296 - stage.slotX(0));
    EXPECT_EQ(stage.bar->candidate(), 0);
    stage.dragTo(296 - stage.slotX(0), 296 - stage.slotX(2), 6);
    EXPECT_EQ(stage.bar->candidate(), 2);
    EXPECT_NEAR(stage.bar->lensGoal(), 2, 1e-9);
    // The item widgets have to be laid out mirrored as well, not just the pointer positions, or
    // focus and accessibility would point at the wrong places.
    EXPECT_GT(stage.bar->item(0)->geometry().center().x(), stage.bar->item(3)->geometry().center().x());
    stage.rest();
    stage.release(296 - stage.slotX(2));
    EXPECT_EQ(stage.reports, std::vector<int>{2});
}

TEST(FloatingNavigationBarPointer, NoDestinationsDrawNoLensAndCallNothingButStillSwell)
{
    // Without destinations the pill is just its two 4 px ends, 8 px wide. It still has to take a
    // press, a 56 px drag well past the slide threshold and a release, with no slot it could name
    // as candidate.
    Stage stage({{}, 0}, Qt::LeftToRight, 8);
    haptics::SelectionClickCounter clicks;
    stage.press(4);
    EXPECT_DOUBLE_EQ(stage.bar->swell(), 1);
    EXPECT_FALSE(stage.bar->candidate());
    stage.drag(60);
    stage.release(60);
    EXPECT_TRUE(stage.reports.empty());
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_DOUBLE_EQ(stage.bar->lift(), 0);
}

TEST(FloatingNavigationBarPointer, AnOutOfRangeSelectionShowsTheLensAtTheNearestEnd)
{
    struct Case
    {
        int selected;
        int nearest;
    };
    for (const Case c : {Case{7, 3}, Case{-2, 0}}) {
        SCOPED_TRACE(c.selected);
        Stage stage(fourFrom(c.selected));
        EXPECT_DOUBLE_EQ(stage.bar->lensPosition(), c.nearest);
        stage.press(stage.slotX(c.nearest));
        stage.release(stage.slotX(c.nearest));
        // The given index is compared, so the nearest end still reports.
        EXPECT_EQ(stage.reports, std::vector<int>{c.nearest});
    }
}

TEST(FloatingNavigationBarPointer, TouchNeverShowsTheHoverPill)
{
    Stage stage(fourFrom(0));
    const std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
    QWidget *window = stage.bar->window();
    // The touch events go to the window, so a point of the bar has to be mapped into window
    // coordinates first.
    const auto touchAt = [&](double x) { return stage.bar->mapTo(window, stage.at(x)); };
    // A touch sequence is sent when its temporary is destroyed at the end of the statement, so
    // these are three separate events. The 4 px move stays under the 18 px threshold, which keeps
    // the gesture a tap on slot 1.
    QTest::touchEvent(window, screen.get()).press(0, touchAt(stage.slotX(1)));
    QTest::touchEvent(window, screen.get()).move(0, touchAt(stage.slotX(1) + 4));
    QTest::touchEvent(window, screen.get()).release(0, touchAt(stage.slotX(1) + 4));
    QCoreApplication::processEvents();
    EXPECT_EQ(stage.reports, std::vector<int>{1});
    EXPECT_DOUBLE_EQ(stage.bar->hoverShow(), 0);
    EXPECT_FALSE(stage.bar->hoverPosition());

    // A mouse that comes after the touch must still get its pill: the tap may not switch hovering
    // off for good.
    stage.hover(stage.slotX(2));
    EXPECT_DOUBLE_EQ(stage.bar->hoverShow(), 1);
    ASSERT_TRUE(stage.bar->hoverPosition());
    EXPECT_NEAR(*stage.bar->hoverPosition(), 2, 1e-9);
}

TEST(FloatingNavigationBarHover, TheLensLeansTowardsTheMouseOnlyOverTheSelectedSlot)
{
    Stage stage(fourFrom(1));
    // 18 px right of the centre is 0.25 slot, and the lens follows a fifth of that, to 1.05.
    // Hovering swells the bar to 0.4, where a press gives 1.
    stage.hover(stage.slotX(1) + 18);
    EXPECT_NEAR(stage.bar->lensGoal(), 1 + 0.25 * 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(stage.bar->swell(), 0.4);
    // The pointer is still over the bar, but slot 2 is not selected, so the lens goes back exactly
    // to its slot instead of leaning towards the mouse.
    stage.hover(stage.slotX(2));
    EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 1);
    stage.hover(stage.slotX(1) - 18);
    EXPECT_NEAR(stage.bar->lensGoal(), 1 - 0.25 * 0.2, 1e-9);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(stage.bar, &leave);
    EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 1);
    EXPECT_DOUBLE_EQ(stage.bar->hoverShow(), 0);
    EXPECT_DOUBLE_EQ(stage.bar->swell(), 0);
}

TEST(FloatingNavigationBarHover, AHoverPillHidesWhilePressedAndReturnsAtTheRelease)
{
    Stage stage(fourFrom(0));
    stage.hover(stage.slotX(1));
    stage.press(stage.slotX(1));
    EXPECT_DOUBLE_EQ(stage.bar->hoverShow(), 0);
    // The release is two slots from the start and one from the press, and the pill returns where
    // the pointer now is, at 2. The swell falls to 0.4 and not to 0 because the pointer is still
    // over the bar.
    stage.release(stage.slotX(2));
    EXPECT_DOUBLE_EQ(stage.bar->hoverShow(), 1);
    EXPECT_NEAR(*stage.bar->hoverPosition(), 2, 1e-9);
    EXPECT_DOUBLE_EQ(stage.bar->swell(), 0.4);
}

TEST(FloatingNavigationBarHover, ANewSelectionFromTheOwnerSpringsTheLensThere)
{
    Stage stage(fourFrom(0));
    stage.setContent(fourFrom(3));
    // The goal and the drawn position are separate values, so both are checked: a spring that had
    // been given its target but had not arrived would pass the first line alone.
    EXPECT_DOUBLE_EQ(stage.bar->lensGoal(), 3);
    EXPECT_DOUBLE_EQ(stage.bar->lensPosition(), 3);
}

TEST(FloatingNavigationBarLabels, OneScaleForEveryLabelAndATooltipForACutOne)
{
    // Labels are measured in the small label style at size 10 and weight 500.
    Stage probe(fourFrom(0));
    // The expected scale is right only if this test measures with the same font as the bar, text
    // scale included. The probe stage is there to supply that look.
    ui::TextStyle style = probe.scene.look().textTheme().labelSmall;
    style.fontSize = 10;
    style.weight = 500;
    style.letterSpacing = 0;
    const QFontMetricsF metrics(style.font(probe.scene.look().textScale()));
    // The shortest run of "m" wider than `width`.
    const auto wider = [&](double width) {
        QString text = "m";
        // Stops at the first run that is too wide, so the result exceeds the width by at most one
        // letter.
        while (metrics.horizontalAdvance(text) <= width)
            text += "m";
        return text;
    };
    const QString fits = wider(68);
    // A label wider than 68 / 0.9, about 75.6 px, would be cut and not just shrunk. This checks
    // that the font leaves the run between those two widths, as the second case needs.
    ASSERT_LT(metrics.horizontalAdvance(fits) * 0.9, 68);

    struct Case
    {
        const char *name;
        QString label;
        double scale;
        bool cut;
    };
    // A label has 68 px of its slot. One of 72 px would need 68 / 72 = 0.944 and fit; one that
    // would need less than 0.9 stays at 0.9 and is cut. The widest label sets the scale for the
    // whole bar.
    const Case cases[] = {
        {"a short label keeps its size", "Home", 1, false},
        {"a label a little too wide shrinks and fits", fits, 68 / metrics.horizontalAdvance(fits), false},
        {"a long label stops at 90 % and is cut", "Connections and rules", 0.9, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage({destinations(4, {"Home", c.label, "Tools", "Logs"}), 0});
        EXPECT_NEAR(stage.bar->labelScale(), c.scale, 1e-6);
        EXPECT_EQ(stage.bar->labelOverflows(1), c.cut);
        // "Home" shares the shrunk scale of its neighbour but must not count as cut.
        EXPECT_FALSE(stage.bar->labelOverflows(0));
        // The tooltip object exists for an uncut label too; what changes is its message, which is
        // empty unless the label is cut.
        auto *tooltip = stage.bar->item(1)->findChild<Tooltip *>();
        ASSERT_TRUE(tooltip);
        EXPECT_EQ(tooltip->message(), c.cut ? c.label : QString());
    }
}

// A bar that is not on screen fits its labels when it shows: the items it
// had hidden get their places and the cut label its tooltip then, before
// anything asks the bar about them.
TEST(FloatingNavigationBarLabels, LabelsGivenWhileHiddenAreFittedWhenTheBarShows)
{
    const QString cut = QStringLiteral("Connections and rules");
    Stage stage(fourFrom(0));
    // Given the same labels while on screen, this bar supplies the item places that the hidden one
    // must arrive at.
    Stage reference({destinations(4, {"Home", cut, "Tools", "Logs"}), 0});
    stage.bar->hide();
    stage.setContent({destinations(4, {"Home", cut, "Tools", "Logs"}), 0});
    stage.bar->show();

    // The items in their order, found without asking the bar.
    const auto itemsOf = [](FloatingNavigationBar *bar) {
        std::vector<QWidget *> items;
        // An item is told from other direct children by the Tooltip below it. findChildren keeps
        // the order of the children, which the comparison by index relies on.
        for (QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->findChild<Tooltip *>())
                items.push_back(child);
        return items;
    };
    const std::vector<QWidget *> items = itemsOf(stage.bar);
    const std::vector<QWidget *> expected = itemsOf(reference.bar);
    // Both lists are indexed together below, so their sizes are asserted first.
    ASSERT_EQ(items.size(), 4u);
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->geometry(), expected[i]->geometry());
        EXPECT_EQ(items[i]->findChild<Tooltip *>()->message(), i == 1 ? cut : QString());
    }
}

TEST(FloatingNavigationBarLabels, EachItemIsOneAccessibleButtonWithItsLabelAndSelection)
{
    Stage stage(fourFrom(2));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(stage.bar->item(i));
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), destinations(4)[i].label);
        EXPECT_EQ(node->state().selected, i == 2);
        EXPECT_EQ(stage.bar->item(i)->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        // The item must not expose children, or a screen reader would meet its label a second time
        // as a node of its own.
        EXPECT_EQ(node->childCount(), 0);
        ASSERT_TRUE(node->actionInterface());
        // The calls below use the action interface without a check, so a lacking one has to end
        // the test here.
        ASSERT_TRUE(node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
    // The press action reports its item, the selected one included.
    for (const int i : {0, 2}) {
        QAccessible::queryAccessibleInterface(stage.bar->item(i))
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(stage.reports, (std::vector<int>{0, 2}));
}

// Block glyphs, so that a row through their middle crosses solid paint.
struct TintStage
{
    // The style repeats size 10, weight 500 and no letter spacing from the label test, because the
    // pixel rows are computed from this height. `stage` is declared first and so is complete when
    // the body asks for its look.
    explicit TintStage(int selected)
        : stage({blocks(), selected})
    {
        ui::TextStyle style = stage.scene.look().textTheme().labelSmall;
        style.fontSize = 10;
        style.weight = 500;
        style.letterSpacing = 0;
        labelHeight = QFontMetricsF(style.font(stage.scene.look().textScale())).height();
    }

    static NavigationDockDestinations blocks()
    {
        NavigationDockDestinations list = destinations(4);
        for (NavigationDockDestination &d : list)
            d.glyph = floatingbartest::blockGlyph();
        return list;
    }

    // The row through the middle of the glyphs, in the bar's coordinates.
    [[nodiscard]] int glyphRow() const
    {
        // An item is a centred column of a 24 px glyph, a 2 px gap and the label. With an item 54
        // high and a label of 14 the column is 40 high and starts at 7, so the middle of the glyph
        // is 7 + 12 = 19 below the item's top.
        const QRect item = stage.bar->item(0)->geometry();
        return int(item.top() + (item.height() - (24 + 2 + labelHeight)) / 2 + 12);
    }
    [[nodiscard]] QColor color(colour::Argb colour::ColorScheme::*role) const { return stage.scene.look().color(role); }
    [[nodiscard]] QImage grab() const { return stage.bar->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    Stage stage;
    double labelHeight = 0;
};

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white;
// alpha is ignored. A limit of 3 allows for one step of rounding in each channel.
int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

TEST(FloatingNavigationBarTint, UnderTheRestingLensTheContentIsPrimaryAndElsewhereOnSurfaceVariant)
{
    TintStage tint(1);
    const QImage image = tint.grab();
    const QColor primary = tint.color(&colour::ColorScheme::primary);
    const QColor plain = tint.color(&colour::ColorScheme::onSurfaceVariant);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QRect item = tint.stage.bar->item(i)->geometry();
        const QColor glyph = image.pixelColor(item.center().x(), tint.glyphRow());
        EXPECT_LE(distance(glyph, i == 1 ? primary : plain), 3);

        // The label's most strongly painted pixel has the label's colour.
        const int top = int(item.top() + (item.height() + 24 + 2 - tint.labelHeight) / 2);
        // Taken beside the label on its own row, because the background under the lens differs
        // from that of the other slots.
        const QColor background = image.pixelColor(item.left() + 3, top + 1);
        int painted = 0;
        QColor strongest = background;
        for (int y = top; y < top + int(tint.labelHeight); ++y) {
            for (int x = item.left() + 2; x < item.right() - 2; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Skips the background and the faint edge pixels of the letters, whose blended
                // colour says little about the label's own.
                if (distance(c, background) < 60)
                    continue;
                ++painted;
                if (distance(c, background) > distance(strongest, background))
                    strongest = c;
            }
        }
        // Thin letters may have no pixel in the full colour, so the limit is wide, and the next
        // line also asks that the pixel be nearer to the expected colour than to the other one.
        // `strongest` starts as the background, hence the count of painted pixels.
        EXPECT_LT(distance(strongest, i == 1 ? primary : plain), 60) << strongest.name().toStdString();
        EXPECT_LT(distance(strongest, i == 1 ? primary : plain), distance(strongest, i == 1 ? plain : primary));
        EXPECT_GT(painted, 10);
    }
}

// The focus ring would read as a second selection beside the lens: it marks
// only focus the keyboard moved, and a pointer choice ends it.
TEST(FloatingNavigationBarTint, OnlyKeyboardFocusDrawsTheRingAndAPressEndsIt)
{
    TintStage tint(1);
    const QColor secondary = tint.color(&colour::ColorScheme::secondary);
    // Looks for the ring one pixel inside the item's left edge at half height, away from glyph and
    // label.
    const auto ringOn = [&](int index) {
        const QImage image = tint.grab();
        const QRect item = tint.stage.bar->item(index)->geometry();
        return distance(image.pixelColor(item.left() + 1, item.center().y()), secondary) < 40;
    };
    QWidget *first = tint.stage.bar->item(0);
    // A widget has keyboard focus only while its window is active, so this comes before the first
    // setFocus.
    QApplication::setActiveWindow(&tint.stage.scene.window());
    ASSERT_FALSE(ringOn(0));

    first->setFocus(Qt::ActiveWindowFocusReason);
    tint.stage.scene.settle();
    ASSERT_TRUE(first->hasFocus());
    EXPECT_FALSE(ringOn(0)) << "focus the window handed out is not marked";

    // Setting focus on a widget that already has it sends no focus event, and the new reason would
    // go unnoticed. Focus is therefore dropped before it is given again.
    first->clearFocus();
    first->setFocus(Qt::TabFocusReason);
    tint.stage.scene.settle();
    EXPECT_TRUE(ringOn(0)) << "focus moved by Tab is marked";

    tint.stage.press(tint.stage.slotX(2));
    tint.stage.release(tint.stage.slotX(2));
    tint.stage.scene.settle();
    EXPECT_EQ(tint.stage.reports, std::vector<int>{2});
    EXPECT_FALSE(ringOn(0)) << "a pointer choice leaves one selection on the bar";

    first->clearFocus();
    first->setFocus(Qt::MouseFocusReason);
    tint.stage.scene.settle();
    EXPECT_FALSE(ringOn(0));
    QTest::keyClick(first, Qt::Key_Right);
    tint.stage.scene.settle();
    EXPECT_TRUE(ringOn(0)) << "a key typed on the focused item marks it";
}

TEST(FloatingNavigationBarTint, ALensHalfOverASlotSplitsTheGlyphAlongItsOutline)
{
    TintStage tint(0);
    FloatingNavigationBar *bar = tint.stage.bar;
    // Slid to 0.3 slot: the lifted lens's end edge runs through slot 1's glyph.
    tint.stage.press(tint.stage.slotX(0));
    // x = 61.6 is 21.6 px from the centre of slot 0: past the 18 px threshold, so the slide has
    // begun, and 21.6 / 72 = 0.3 slot.
    tint.stage.drag(4 + 0.8 * 72);
    ASSERT_NEAR(bar->lensPosition(), 0.3, 0.01);
    ASSERT_DOUBLE_EQ(bar->lift(), 1);
    const QRectF area = bar->barRect().adjusted(4, 4, -4, -4);
    // Computes the outline with the dock's own geometry function at lift 1. Held within 8 px of
    // the glyph's centre, the samples 2 px to either side are at most 10 px from it and stay on a
    // glyph 24 px wide.
    const double edge = area.left() + dock::lensRect(72, area.height(), 1, bar->lensPosition(), 0).right();
    const QRect item = bar->item(1)->geometry();
    ASSERT_GT(edge, item.center().x() - 8);
    ASSERT_LT(edge, item.center().x() + 8);

    // The pressed bar is painted swollen: where a point of the bar shows.
    const QRectF pill = bar->barRect();
    const QTransform swollen = ui::pressTransform(pill.size(), bar->swell(), QPointF(bar->stretch(), 0));
    // pressTransform works from the pill's own corner, so a point is moved to that origin, mapped
    // and moved back.
    const auto shown = [&](double x, double y) { return (swollen.map(QPointF(x, y) - pill.topLeft()) + pill.topLeft()).toPoint(); };

    const QImage image = tint.grab();
    const int y = tint.glyphRow();
    const QColor primary = tint.color(&colour::ColorScheme::primary);
    const QColor plain = tint.color(&colour::ColorScheme::onSurfaceVariant);
    EXPECT_LE(distance(image.pixelColor(shown(edge - 2, y)), primary), 3);
    EXPECT_LE(distance(image.pixelColor(shown(edge + 2, y)), plain), 3);
    // Slot 0's glyph lies wholly under the lens, slot 2's wholly outside.
    EXPECT_LE(distance(image.pixelColor(shown(bar->item(0)->geometry().center().x(), y)), primary), 3);
    EXPECT_LE(distance(image.pixelColor(shown(bar->item(2)->geometry().center().x(), y)), plain), 3);
}

TEST(FloatingNavigationBarTint, ANewLookFadesThePillOver200Ms)
{
    Stage stage(fourFrom(0));
    ui::MotionScope motion(false);
    const QColor light = stage.scene.look().color(&colour::ColorScheme::surfaceContainer);
    // Posted events are delivered first, so a look change still waiting in the queue reaches the
    // bar before it is painted. The sample is on slot 2 near the top edge, clear of the lens on
    // slot 0 and of the glyph.
    const auto pillColour = [&] {
        QCoreApplication::sendPostedEvents();
        const QImage image = stage.bar->grab().toImage();
        return image.pixelColor(stage.at(stage.slotX(2), 4));
    };
    ASSERT_LE(distance(pillColour(), light), 3);
    stage.scene.setBrightness(colour::Brightness::dark);
    const QColor dark = stage.scene.look().color(&colour::ColorScheme::surfaceContainer);
    // Half of the 200 ms: the colour has to be clearly away from both ends, so neither a jump nor
    // a fade that has not started passes. The next step brings the total to 250 ms, past the end.
    stage.scene.clock().advance(std::chrono::milliseconds(100));
    const QColor halfway = pillColour();
    EXPECT_GT(distance(halfway, light), 20);
    EXPECT_GT(distance(halfway, dark), 20);
    stage.scene.clock().advance(std::chrono::milliseconds(150));
    EXPECT_LE(distance(pillColour(), dark), 3);
}

// Measured before it joins its tree the pill styles itself from the look of
// that moment (light); shown later in a dark tree it is dark from its first
// frame, with no fade from a colour it never showed.
TEST(FloatingNavigationBarTint, APillMeasuredBeforeItsTreeShowsTheTreesLookAtOnce)
{
    Stage stage(fourFrom(0));
    ui::MotionScope motion(false);
    auto *early = new FloatingNavigationBar(fourFrom(1), [](int) {});
    (void)early->sizeHint();
    early->ensurePolished();
    stage.scene.setBrightness(colour::Brightness::dark);
    stage.scene.settle();
    const QColor dark = stage.scene.look().color(&colour::ColorScheme::surfaceContainer);

    // setParent hides the widget, so it needs show() again, and makes the parent its owner. It
    // takes the geometry of the stage's bar so that the stage's positions fit it too. The clock is
    // not advanced before the grab, so a fade would still show the light colour.
    early->setParent(stage.bar->parentWidget());
    early->setGeometry(stage.bar->geometry());
    early->show();
    QCoreApplication::sendPostedEvents();
    const QImage image = early->grab().toImage();
    EXPECT_LE(distance(image.pixelColor(stage.at(stage.slotX(2), 4)), dark), 3);
}

} // namespace floatingnavigationbartest

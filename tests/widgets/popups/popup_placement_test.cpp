/*
 * Checks the arithmetic that places popups, caret popups and the text loupe, mostly from tables of
 * inputs and exact results. The popup tests pass a pin through positionPopup(), which stores the
 * top-right corner there and uses it again as long as the overlay and layout stay the same. The
 * tracker test needs a window and a clock, because an anchor is read again only at the end of a
 * frame in which the window was resized.
 */
#include "app/widgets/popups/caret_popup.h"
#include "app/widgets/popups/popup_placement.h"
#include "app/widgets/text/text_loupe.h"

#include "tests/platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace popupplacementtest {

// The cases rely on these numbers: with 16 kept clear on each side, a popup may span 16 to 384
// across and 16 to 784 down.
constexpr QSizeF kOverlay(400, 800);

TEST(PopupPlacement, PlacesByPlacementAvoidRectangleAndRoom)
{
    // Over the anchor's end, the right edges align and the top is 8 higher: 300 + 48 - 200 = 148
    // and 100 - 8 = 92. A row to avoid is tried above first, 300 - 8 - 120 = 172, then below, 76 +
    // 8 = 84, then above the point itself, 700 - 120 = 580. Clamping comes last, and the top inset
    // wins over the bottom one: 300 - 16 - 400 is negative, so the top is 16.
    const struct
    {
        const char *name;
        PopupLayout layout;
        QSizeF overlay;
        QSizeF popup;
        QPointF expected;
    } cases[] = {
        {"over the anchor's end",
         {QRectF(300, 100, 48, 48), {}, PopupPlacement::overAnchorEnd, std::nullopt}, kOverlay, {200, 150}, {148, 92}},
        {"over the anchor's end, clamped at the left inset",
         {QRectF(10, 100, 40, 40), {}, PopupPlacement::overAnchorEnd, std::nullopt}, kOverlay, {200, 100}, {16, 92}},
        {"below a point",
         {QRectF(100, 200, 0, 0), {}, PopupPlacement::belowPoint, std::nullopt}, kOverlay, {180, 120}, {100, 200}},
        {"above the row to avoid when it fits there",
         {QRectF(100, 356, 0, 0), {}, PopupPlacement::belowPoint, QRectF(0, 300, 400, 56)}, kOverlay, {180, 120},
         {100, 172}},
        {"below a row at the top",
         {QRectF(100, 76, 0, 0), {}, PopupPlacement::belowPoint, QRectF(0, 20, 400, 56)}, kOverlay, {180, 120},
         {100, 84}},
        {"neither side of the row: above the point, which fits",
         {QRectF(100, 700, 0, 0), {}, PopupPlacement::belowPoint, QRectF(0, 10, 400, 700)}, kOverlay, {180, 120},
         {100, 580}},
        {"near the bottom, fitting neither way: pushed up to the lowest top",
         {QRectF(100, 100, 0, 0), {}, PopupPlacement::belowPoint, std::nullopt}, QSizeF(400, 300), {180, 250},
         {100, 34}},
        {"taller than the room: at the top inset, never above",
         {QRectF(100, 100, 0, 0), {}, PopupPlacement::belowPoint, std::nullopt}, QSizeF(400, 300), {180, 400},
         {100, 16}},
        {"right of the room: moved left",
         {QRectF(350, 100, 0, 0), {}, PopupPlacement::belowPoint, std::nullopt}, kOverlay, {180, 120}, {204, 100}},
        {"insets add to the clearance",
         {QRectF(0, 0, 0, 0), QMarginsF(10, 40, 0, 0), PopupPlacement::belowPoint, std::nullopt}, kOverlay,
         {180, 120}, {26, 56}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new pin for each case, so that the layout alone decides and no earlier corner is
        // carried over.
        PopupPin pin;
        EXPECT_EQ(positionPopup(c.layout, c.overlay, c.popup, pin), c.expected);
        EXPECT_TRUE(pin.holds());
    }
}

TEST(PopupPlacement, MaxSizeKeepsSixteenClearOfTheInsets)
{
    const PopupLayout layout{QRectF(), QMarginsF(0, 40, 0, 10), PopupPlacement::belowPoint, std::nullopt};
    // 400 - 2 * 16 = 368 across and 800 - 2 * 16 - 40 - 10 = 718 down. An overlay smaller than the
    // clearance gives 0, not a negative size.
    EXPECT_EQ(layout.maxSize(kOverlay), QSizeF(368, 718));
    EXPECT_EQ(layout.maxSize(QSizeF(20, 20)), QSizeF(0, 0));
}

TEST(PopupPin, AWiderPopupKeepsItsTopRightCornerUntilTheOverlayOrAnchorChanges)
{
    const PopupLayout layout{QRectF(300, 100, 48, 48), {}, PopupPlacement::overAnchorEnd, std::nullopt};
    PopupPin pin;
    EXPECT_EQ(positionPopup(layout, kOverlay, {200, 150}, pin), QPointF(148, 92));
    // A sub-menu: wider and taller, it grows to the left and down.
    EXPECT_EQ(positionPopup(layout, kOverlay, {260, 220}, pin), QPointF(88, 92));
    // Too wide for the room left of the corner: clamped again, still pinned.
    EXPECT_EQ(positionPopup(layout, kOverlay, {360, 220}, pin), QPointF(16, 92));
    EXPECT_EQ(pin.topRightFor(layout, kOverlay), QPointF(348, 92));
    // A resize: the pin no longer applies; placed afresh and pinned again.
    EXPECT_FALSE(pin.topRightFor(layout, QSizeF(500, 800)));
    EXPECT_EQ(positionPopup(layout, QSizeF(500, 800), {260, 220}, pin), QPointF(88, 92));
    EXPECT_EQ(pin.topRightFor(layout, QSizeF(500, 800)), QPointF(348, 92));
    // Another anchor, other insets or another avoid rectangle drop it too.
    PopupLayout moved = layout;
    moved.anchor.translate(0, 10);
    EXPECT_FALSE(pin.topRightFor(moved, QSizeF(500, 800)));
    PopupLayout avoiding = layout;
    avoiding.avoid = QRectF(0, 0, 1, 1);
    EXPECT_FALSE(pin.topRightFor(avoiding, QSizeF(500, 800)));
}

struct TrackerScene : MotionScene
{
    TrackerScene()
    {
        host = new QWidget(&window);
        window.show();
    }
    QWidget *host;
    // Counts the calls of the tracker's callback, and answer is what the callback returns;
    // changing answer between frames shows whether a new value is noticed.
    int reads = 0;
    std::optional<QRectF> answer;
};

TEST(PopupAnchorTracker, ReadsTheAnchorAgainOnlyAfterTheWindowsMetricsChange)
{
    TrackerScene scene;
    scene.answer = std::nullopt;
    // The callback holds a reference to the scene, which is declared first and therefore outlives
    // the tracker.
    PopupAnchorTracker tracker(scene.host, [&scene] {
        ++scene.reads;
        return scene.answer;
    });
    int changes = 0;
    QObject::connect(&tracker, &PopupAnchorTracker::anchorChanged, [&changes] { ++changes; });
    // Nothing to measure: the empty rectangle at the origin.
    EXPECT_EQ(tracker.anchor(), QRectF());
    EXPECT_EQ(scene.reads, 1);
    // Moving frames read nothing.
    scene.answer = QRectF(10, 20, 30, 40);
    scene.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(scene.reads, 1);
    EXPECT_EQ(tracker.anchor(), QRectF());
    // Two resizes in a frame: one read at its end.
    scene.window.resize(420, 300);
    scene.window.resize(440, 300);
    // The resizes only schedule a read, so reads goes from 1 to 2 for both of them together once
    // the frame has run.
    EXPECT_TRUE(tracker.syncScheduled());
    scene.clock.settle();
    EXPECT_EQ(scene.reads, 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tracker.anchor(), QRectF(10, 20, 30, 40));
    // A later read that answers nothing keeps the anchor.
    scene.answer = std::nullopt;
    scene.window.resize(460, 300);
    scene.clock.settle();
    EXPECT_EQ(scene.reads, 3);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tracker.anchor(), QRectF(10, 20, 30, 40));
}

TEST(CaretPopupLayout, BelowTheCaretUnlessAboveFitsBetterAndAlwaysInside)
{
    // The popup starts 4 below the caret, 120 + 4 = 124, or ends 4 above it, 380 - 4 - 200 = 176,
    // and stays 8 inside the area. For a caret from 240 to 260 both rooms are 228, so a height of
    // 300 fits neither; the tie goes to below and the top is pushed up to 500 - 8 - 300 = 192.
    const QSizeF area(600, 500);
    const struct
    {
        const char *name;
        QRectF caret;
        QMarginsF insets;
        QSizeF popup;
        QPointF expected;
    } cases[] = {
        {"below the caret line", QRectF(100, 100, 2, 20), {}, {300, 200}, {100, 124}},
        {"too tall below, more room above: above", QRectF(100, 380, 2, 20), {}, {300, 200}, {100, 176}},
        {"fits below near the bottom: stays below", QRectF(100, 300, 2, 20), {}, {300, 100}, {100, 324}},
        {"equal rooms: below, pushed up to the lowest top", QRectF(100, 240, 2, 20), {}, {300, 300}, {100, 192}},
        {"near the right edge: ends 8 before it", QRectF(500, 100, 2, 20), {}, {300, 200}, {292, 124}},
        {"never left of the left inset", QRectF(2, 100, 2, 20), QMarginsF(30, 0, 0, 0), {300, 200}, {38, 124}},
        {"the top inset counts above", QRectF(100, 380, 2, 20), QMarginsF(0, 60, 0, 0), {300, 200}, {100, 176}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CaretPopupLayout layout{c.caret, c.insets};
        EXPECT_EQ(layout.position(area, c.popup), c.expected);
    }
}

TEST(CaretPopupLayout, MaxSizeFollowsTheLargerRoomAndANarrowArea)
{
    // The height is the larger room, at most 400: below the first caret 500 - 8 - 124 = 368, above
    // the second 440 - 4 - 8 = 428, cut to 400. The width is also at most 400, less in a narrow
    // area: 300 - 10 - 20 - 2 * 8 = 254.
    const struct
    {
        QSizeF area;
        QRectF caret;
        QMarginsF insets;
        QSizeF expected;
    } cases[] = {
        {{600, 500}, QRectF(100, 100, 2, 20), {}, {400, 368}},
        {{600, 500}, QRectF(100, 440, 2, 20), {}, {400, 400}},
        {{300, 500}, QRectF(100, 100, 2, 20), QMarginsF(10, 0, 20, 0), {254, 368}},
        {{10, 20}, QRectF(0, 0, 2, 20), {}, {0, 0}},
    };
    for (const auto &c : cases) {
        const CaretPopupLayout layout{c.caret, c.insets};
        EXPECT_EQ(layout.maxSize(c.area), c.expected);
    }
}

TEST(TextLoupePlacement, NeverAboveTheCaretLineAndStoppedAtTheScreenEdges)
{
    const QRectF caret(200, 290, 2, 20); // line centre y = 300
    // The lens is 80 wide and centred on the finger, 200 - 40 = 160, with 10 kept free at each
    // side. A finger 50 below the line moves it down by a tenth, 5, and focalOffset takes the same
    // 5 back; a finger above the line moves nothing.
    const struct
    {
        const char *name;
        QPointF finger;
        textloupe::Placement expected;
    } cases[] = {
        {"at the caret line", {200, 300}, {{160, 300 - 47.5 - 26}, 0}},
        {"dragged above the caret: stays at the line", {200, 220}, {{160, 300 - 47.5 - 26}, 0}},
        {"50 below the caret: 5 lower", {200, 350}, {{160, 305 - 47.5 - 26}, -5}},
        {"near the left edge", {5, 300}, {{10, 300 - 47.5 - 26}, 0}},
        {"near the right edge", {395, 300}, {{400 - 10 - 80, 300 - 47.5 - 26}, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const textloupe::Placement p = textloupe::place({caret, c.finger}, 400);
        EXPECT_DOUBLE_EQ(p.topLeft.x(), c.expected.topLeft.x());
        EXPECT_DOUBLE_EQ(p.topLeft.y(), c.expected.topLeft.y());
        EXPECT_DOUBLE_EQ(p.focalOffset, c.expected.focalOffset);
    }
    // A screen narrower than the lens: at the margin.
    EXPECT_DOUBLE_EQ(textloupe::place({caret, {50, 300}}, 60).topLeft.x(), 10);
}

} // namespace popupplacementtest

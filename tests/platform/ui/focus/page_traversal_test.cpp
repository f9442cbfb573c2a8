/*
 * Checks where arrow keys and Tab take the focus inside a page scope and out of it into the
 * surrounding shell. The band rule is first tried on bare rectangles through nearestInDirection,
 * then with real key events on live widgets. The Window fixture supplies the shell, the page and a
 * first control; a test adds its own controls, calls show(), presses keys and reads which widget
 * has the focus. The last test covers RemoteFocusAdapter, which has to let keys pass to the
 * widgets above it.
 */
#include "platform/ui/focus/page_focus.h"
#include "platform/ui/focus/remote_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace pagetraversaltest {

using ui::PageFocusScope;
using ui::PageTraversalPolicy;
using ui::TraversalDirection;

constexpr TraversalDirection kUp = TraversalDirection::up;
constexpr TraversalDirection kRight = TraversalDirection::right;
constexpr TraversalDirection kDown = TraversalDirection::down;
constexpr TraversalDirection kLeft = TraversalDirection::left;

// The focused rectangle of the band cases: x 100..200, y 100..150.
const QRectF kFrom(100, 100, 100, 50);

// The band is the focused rectangle extended along the direction of travel: x 100..200 for up and
// down, y 100..150 for left and right. Up and down accept only candidates inside it, while left
// and right fall back to the one nearest across when the band is empty.
TEST(PageTraversalBandRule, NearestByDirection)
{
    struct Case
    {
        const char *name;
        TraversalDirection direction;
        std::vector<QRectF> candidates;
        std::optional<std::size_t> expected;
    };
    // The expected value is an index into the candidates, or nullopt for no move. In "up:
    // overlapping", the second rectangle spans y 80..110, so its centre 95 is above the top at 100
    // and it wins at distance 0 over the first, which ends at 50 and has a gap of 50. With y
    // 90..120 the centre is 105, so that candidate is not ahead at all.
    const Case cases[] = {
        {"up: the banded one over a nearer one outside the band", kUp, {{300, 60, 40, 30}, {120, 20, 40, 30}}, 1},
        {"up: nothing in the band", kUp, {{300, 60, 40, 30}, {0, 0, 40, 40}}, std::nullopt},
        {"up: touching the band's edge is outside it", kUp, {{200, 40, 40, 30}, {60, 40, 40, 30}}, std::nullopt},
        {"up: overlapping with the centre ahead is at distance 0", kUp, {{120, 20, 40, 30}, {150, 80, 40, 30}}, 1},
        {"up: equal gaps go by the offset across", kUp, {{100, 40, 20, 30}, {140, 40, 20, 30}}, 1},
        {"up: a centre below the top is not ahead", kUp, {{120, 90, 40, 30}}, std::nullopt},
        {"down: the banded one", kDown, {{300, 160, 40, 30}, {180, 220, 40, 30}}, 1},
        {"down: nothing in the band", kDown, {{300, 160, 40, 30}}, std::nullopt},
        {"down: touching edge", kDown, {{60, 160, 40, 30}}, std::nullopt},
        {"down: overlapping", kDown, {{110, 200, 40, 30}, {160, 140, 30, 30}}, 1},
        {"left: the banded one over a nearer one outside", kLeft, {{60, 0, 30, 30}, {0, 110, 40, 20}}, 1},
        {"left: none in the band takes the nearest across", kLeft, {{60, 0, 30, 30}, {0, 200, 30, 30}}, 1},
        {"left: equal offsets across go by the gap", kLeft, {{0, 200, 30, 30}, {50, 200, 30, 30}}, 1},
        {"left: touching the band's edge counts as outside", kLeft, {{0, 150, 30, 30}, {0, 0, 30, 40}}, 0},
        {"left: overlapping", kLeft, {{0, 110, 40, 20}, {80, 120, 40, 20}}, 1},
        {"left: nothing ahead", kLeft, {{300, 110, 40, 20}}, std::nullopt},
        {"right: the banded one", kRight, {{230, 0, 30, 30}, {400, 140, 40, 20}}, 1},
        {"right: none in the band", kRight, {{230, 0, 30, 30}, {400, 160, 40, 20}}, 1},
        {"right: touching", kRight, {{300, 50, 40, 50}, {300, 300, 40, 50}}, 0},
        {"right: nothing ahead", kRight, {{0, 110, 40, 20}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole optional is compared, so a wrong index and an unexpected hit or miss both
        // fail.
        EXPECT_EQ(PageTraversalPolicy::nearestInDirection(kFrom, c.candidates, c.direction), c.expected);
    }
}

// A control that takes focus; it ignores every key, as most do.
QWidget *spot(QWidget *parent, QRect geometry, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setFocusPolicy(Qt::StrongFocus);
    w->setGeometry(geometry);
    return w;
}

Qt::Key keyOf(TraversalDirection direction)
{
    switch (direction) {
    case kUp:
        return Qt::Key_Up;
    case kRight:
        return Qt::Key_Right;
    case kDown:
        return Qt::Key_Down;
    case kLeft:
        // Left leaves the switch for the return below, which gives the function a value on every
        // path without a default case.
        break;
    }
    return Qt::Key_Left;
}

// A window with a shell (a focus scope under the traversal policy) that
// holds a page scope at x 200..400, y 150..250 with one control filling it.
struct Window
{
    // The control fills the page, so its band is the page's own: y 150..250 for left and right, x
    // 200..400 for up and down. The rectangles in the tests are chosen against these numbers.
    Window()
    {
        window.resize(600, 400);
        shell = new QWidget(&window);
        shell->setGeometry(0, 0, 600, 400);
        PageFocusScope::markScope(shell);
        new PageTraversalPolicy(shell);
        page = new PageFocusScope(nullptr, shell);
        page->setGeometry(200, 150, 200, 100);
        focused = spot(page, QRect(0, 0, 200, 100), "focused");
    }

    // Add controls before calling this: a child added to a window that is already visible stays
    // hidden until it is shown itself. Key events depend on the window being active, hence the
    // wait before setFocus(). It returns void because the ASSERT macros need that.
    void show()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        focused->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focused);
    }

    // The key goes to whatever has the focus now, so successive presses walk on from where the
    // last one ended. Something must be focused, which show() sees to.
    void press(TraversalDirection direction) { QTest::keyClick(QApplication::focusWidget(), keyOf(direction)); }
    [[nodiscard]] QString focusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    // Held by value: its destruction deletes the shell, the page and the controls, which hang
    // below it as children. The raw pointers below own nothing.
    QWidget window;
    QWidget *shell;
    PageFocusScope *page;
    QWidget *focused;
};

// The rule from the rectangle cases, now driven by key presses. "focused" as the expected name
// means that the focus must not move.
TEST(PageTraversalPolicy, KeysCarryTheFocusOutOfThePageByTheBandRule)
{
    struct Outside
    {
        QRect rect;
        const char *name;
    };
    struct Case
    {
        const char *name;
        TraversalDirection direction;
        std::vector<Outside> outside;
        const char *expected;
    };
    // In "left past a touching edge" neither control is in the band y 150..250, as "touching" only
    // begins at 250. Its centre at y 270 lies 70 from the page's centre line at 200, the centre of
    // "far" at 30 lies 170 from it, so "touching" is chosen. Up and down have no such fallback and
    // stay.
    const Case cases[] = {
        {"left into the band", kLeft, {{{20, 20, 60, 40}, "near-out"}, {{20, 180, 60, 40}, "banded"}}, "banded"},
        {"left without a band", kLeft, {{{20, 20, 60, 40}, "far"}, {{120, 60, 60, 40}, "nearest"}}, "nearest"},
        {"left past a touching edge", kLeft, {{{20, 250, 60, 40}, "touching"}, {{20, 10, 60, 40}, "far"}}, "touching"},
        {"right into the band", kRight, {{{420, 20, 60, 40}, "out"}, {{500, 200, 60, 40}, "banded"}}, "banded"},
        {"up into the band", kUp, {{{390, 20, 60, 40}, "banded"}, {{450, 100, 60, 40}, "out"}}, "banded"},
        {"up without a band stays", kUp, {{{450, 100, 60, 40}, "out"}}, "focused"},
        {"up past a touching edge stays", kUp, {{{400, 20, 60, 40}, "touching"}}, "focused"},
        {"down onto an overlapping control", kDown, {{{300, 240, 60, 40}, "overlap"}, {{250, 300, 60, 40}, "far"}}, "overlap"},
        {"down without a band stays", kDown, {{{420, 300, 60, 40}, "out"}}, "focused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so controls and focus from one case can't influence the
        // next.
        Window w;
        for (const Outside &o : c.outside)
            spot(w.shell, o.rect, o.name);
        w.show();
        w.press(c.direction);
        EXPECT_EQ(w.focusName(), c.expected);
    }
}

// Everything here lies in the band to the left of the page's edge at x 200, and the expected
// control is the farthest. The gaps are 20 for the skipped scope, 30 for "hidden", 40 for
// "marked", 60 for "disabled", 120 for "click-only" and 160 for "far". If a single exclusion
// failed, a nearer control would take the focus.
TEST(PageTraversalPolicy, SkippedScopesHiddenAndDisabledControlsAreNeverChosen)
{
    Window w;
    auto *skipped = new QWidget(w.shell);
    skipped->setGeometry(100, 150, 80, 100);
    PageFocusScope::markScope(skipped);
    // The flag is set on the scope, yet it has to keep the search away from the ordinary focusable
    // control inside it.
    ui::setSkippedByTraversal(skipped);
    spot(skipped, QRect(0, 0, 80, 100), "under-skipped");
    spot(w.shell, QRect(140, 150, 20, 20), "marked")->setProperty("kitSkipTraversal", true);
    spot(w.shell, QRect(120, 200, 20, 20), "disabled")->setEnabled(false);
    // An explicit hide() before the window is shown persists; showing the parent does not bring
    // this control back.
    spot(w.shell, QRect(150, 220, 20, 20), "hidden")->hide();
    spot(w.shell, QRect(0, 160, 40, 40), "far");
    // A control outside the scopes' search that only clicks focus.
    spot(w.shell, QRect(60, 160, 20, 20), "click-only")->setFocusPolicy(Qt::ClickFocus);
    w.show();
    w.press(kLeft);
    EXPECT_EQ(w.focusName(), "far");
}

// The page sits directly under the window, with no marked shell in between. "outside" spans y
// 160..200, well inside the band, so Left would reach it if a scope around the page were searched.
TEST(PageTraversalPolicy, APageScopeUnderTheWindowFindsNothing)
{
    QWidget window;
    window.resize(600, 400);
    new PageTraversalPolicy(&window);
    auto *page = new PageFocusScope(nullptr, &window);
    page->setGeometry(200, 150, 200, 100);
    QWidget *focused = spot(page, QRect(0, 0, 200, 100), "focused");
    spot(&window, QRect(20, 160, 60, 40), "outside");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    focused->setFocus();
    QTest::keyClick(focused, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), focused);
}

TEST(PageTraversalPolicy, StepsInsideThePageAndTheOppositeArrowReturns)
{
    Window w;
    // The fixture's control fills the page and would get in the way of the steps between a, b and
    // c. The pointer has to be set to a new control before show(), which focuses it.
    delete w.focused;
    // a and c side by side above b, which spans under both.
    QWidget *a = spot(w.page, QRect(0, 0, 80, 30), "a");
    // From b the band is x 50..150, which both upper controls overlap with the same gap of 30.
    // Their centres are at 40 for a and 150 for c, against 100 for b, so c wins by 50 to 60 when
    // no step is remembered.
    spot(w.page, QRect(110, 0, 80, 30), "c");
    spot(w.page, QRect(50, 60, 100, 30), "b");
    w.focused = a;
    w.show();
    w.press(kDown);
    EXPECT_EQ(w.focusName(), "b");
    // Up from b alone would pick c (its centre is nearer); the memory of the
    // step goes back to a.
    w.press(kUp);
    EXPECT_EQ(w.focusName(), "a");
    w.press(kDown);
    ASSERT_EQ(w.focusName(), "b");
    // A focus moved by other means ends the memory.
    w.page->findChild<QWidget *>("b")->setFocus();
    // Focus is already on b before this line, so only the trip to c and back counts as a move by
    // other means. Up then follows the plain rule and picks c.
    w.page->findChild<QWidget *>("c")->setFocus();
    w.page->findChild<QWidget *>("b")->setFocus();
    w.press(kUp);
    EXPECT_EQ(w.focusName(), "c");
}

// "last" comes second in the page, so a Tab that wrapped would return to "focused". Going on to
// "after" shows that the page's end leads out into the shell.
TEST(PageTraversalPolicy, TabLeavesThePageInsteadOfWrapping)
{
    Window w;
    QWidget *last = spot(w.page, QRect(0, 60, 50, 30), "last");
    spot(w.shell, QRect(450, 300, 60, 40), "after");
    w.show();
    // Must follow show(), which puts the focus on the fixture's own control.
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(w.focusName(), "after");
}

TEST(PageTraversalPolicy, ARevealedControlScrollsToTheEdgeItIsEnteredFrom)
{
    for (const TraversalDirection direction : {kDown, kUp}) {
        SCOPED_TRACE(int(direction));
        Window w;
        auto *area = new QScrollArea(w.shell);
        // Without a frame or a horizontal bar the view is exactly 100 high, which the expected
        // scroll values rely on.
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->resize(150, 500);
        std::vector<QWidget *> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back(spot(content, QRect(0, i * 50, 150, 50), "row"));
        // The area takes ownership of the content, and with it the rows.
        area->setWidget(content);
        if (direction == kDown) {
            // Below the page; the rows in view are disabled, the first one
            // enabled lies below the view.
            area->setGeometry(250, 280, 200, 100);
            rows[0]->setEnabled(false);
            rows[1]->setEnabled(false);
        } else {
            // Above the page, scrolled to its end; the rows in view are
            // disabled, the nearest enabled lies above the view.
            area->setGeometry(250, 20, 200, 100);
            // The end of the range: 500 of content less 100 of view.
            area->verticalScrollBar()->setValue(400);
            rows[9]->setEnabled(false);
            rows[8]->setEnabled(false);
        }
        w.show();
        w.press(direction);
        // Row 2 covers y 100..150 of the content, just below the view 0..100; row 7 covers
        // 350..400, just above the view 400..500.
        QWidget *target = direction == kDown ? rows[2] : rows[7];
        // Compared by pointer because all rows share one object name.
        ASSERT_EQ(QApplication::focusWidget(), target);
        // Down: its bottom at the view's bottom; up: its top at the view's top.
        EXPECT_EQ(area->verticalScrollBar()->value(), direction == kDown ? 150 - 100 : 350);
    }
}

// "outside" lies in the band to the left, so a plain Left from the page's control would move
// there. That makes the unmoved focus below meaningful.
TEST(PageTraversalPolicy, ControlsThatKeepTheirArrowsKeepThem)
{
    Window w;
    spot(w.shell, QRect(20, 160, 60, 40), "outside");
    w.show();
    // A control that takes the arrow for itself: nothing moves.
    class Taker final : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        // Accepting the event stops it from travelling on to the parents. A plain QWidget ignores
        // it instead.
        void keyPressEvent(QKeyEvent *event) override { event->accept(); }
    };
    auto *taker = new Taker(w.page);
    taker->setFocusPolicy(Qt::StrongFocus);
    taker->setGeometry(0, 0, 50, 50);
    // Needed because the window is already visible when this child is added.
    taker->show();
    taker->setFocus();
    QTest::keyClick(taker, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), taker);
    // With a modifier the key is not a traversal key.
    w.focused->setFocus();
    QTest::keyClick(w.focused, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.focused);
}

TEST(RemoteFocusAdapter, IsNeverEnabledAndPassesEveryKeyOn)
{
    class Recorder final : public QWidget
    {
    public:
        using QWidget::QWidget;
        std::vector<int> keys;

    protected:
        // Collects the keys that reach the root. A key gets here only if the child and the widgets
        // between them ignore it.
        void keyPressEvent(QKeyEvent *event) override { keys.push_back(event->key()); }
    };
    Recorder root;
    auto *child = new QWidget;
    child->setFocusPolicy(Qt::StrongFocus);
    auto *adapter = new ui::RemoteFocusAdapter(false, child, &root);
    // A widget with no adapter above it, for comparison with the wrapped child.
    auto *outside = new QWidget(&root);
    EXPECT_FALSE(ui::RemoteFocusAdapter::isEnabledOf(child));
    EXPECT_FALSE(ui::RemoteFocusAdapter::isEnabledOf(outside));
    // Setting the flag must make no difference: the child still reports false afterwards.
    adapter->setEnabledFlag(true);
    EXPECT_FALSE(ui::RemoteFocusAdapter::isEnabledOf(child));

    EXPECT_EQ(adapter->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(ui::isSkippedByTraversal(adapter));
    root.show();
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    child->setFocus();
    const std::vector<int> keys = {Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A, Qt::Key_Escape};
    for (const int key : keys)
        QTest::keyClick(child, Qt::Key(key));
    // Equality of the whole list shows that each key arrived once and in order, the select keys
    // included.
    EXPECT_EQ(root.keys, keys);
    for (const int key : {Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter})
        EXPECT_TRUE(ui::isRemoteSelectKey(key));
    EXPECT_FALSE(ui::isRemoteSelectKey(Qt::Key_Space));
}

} // namespace pagetraversaltest

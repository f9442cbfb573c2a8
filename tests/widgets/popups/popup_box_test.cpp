/*
 * Opens popups from the widgets they belong to and checks where they appear, when they show and
 * what they are called: a box whose popup grows out of its target, the context menu of a list row,
 * and the magnifying loupe of a text editor. Opening a box or a menu pushes a CommonPopupRoute on
 * the scene's navigator, and the tests read that route's options and popup. The scenes move a
 * clock by hand, so open, advance or pump, then check is the order throughout; settle() runs the
 * animations to their end.
 */
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/text/text_loupe.h"
#include "platform/ui/route/window_overlay.h"

#include "tests/widgets/popups/popup_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointingDevice>

namespace popupboxtest {

using namespace std::chrono_literals;
using popuptestsupport::Card;
using popuptestsupport::PopupScene;

// A button-sized target; with a fill it is a kit surface.
QWidget *target(QWidget *parent, std::optional<QColor> fill = std::nullopt, QSize size = QSize(48, 48))
{
    auto *button = new Card(size);
    button->setParent(parent);
    if (fill)
        setSurfaceFill(button, *fill);
    return button;
}

struct BoxScene : PopupScene
{
    explicit BoxScene(std::optional<QColor> fill = std::nullopt, QSize size = QSize(48, 48))
    {
        box = new CommonPopupBox(
            page,
            [fill, size, this](QWidget *parent, CommonPopupBox::Open open) {
                // The box hands its opening call to the builder of the target. The scene keeps it,
                // so a test can open the popup without a click.
                this->open = std::move(open);
                return target(parent, fill, size);
            },
            [] { return new Card(QSize(200, 160)); });
        box->setGeometry(300, 100, size.width(), size.height());
        box->show();
        settle();
    }
    CommonPopupBox *box = nullptr;
    CommonPopupBox::Open open;
};

TEST(CommonPopupBox, HidesItsTargetWhileThePopupShowsAndShowsItWhenTheProgressReachesZero)
{
    BoxScene scene;
    scene.open({});
    CommonPopupRoute *route = scene.box->route();
    ASSERT_NE(route, nullptr);
    EXPECT_FALSE(scene.box->targetHidden());
    // After the first frame: the snapshot is taken and the target hidden in
    // its place.
    scene.clock.pumpFrame();
    ASSERT_TRUE(route->options().sourceImage->settled());
    EXPECT_EQ(route->options().sourceImage->image().size(), QSize(48, 48));
    EXPECT_TRUE(scene.box->targetHidden());
    EXPECT_FALSE(scene.box->target()->isVisible());
    // The box keeps its own rectangle while its target is hidden, so the place the popup returns
    // to does not move.
    EXPECT_EQ(scene.box->geometry(), QRect(300, 100, 48, 48));
    EXPECT_EQ(route->options().placement, PopupPlacement::overAnchorEnd);
    EXPECT_TRUE(route->modal());
    scene.settle();
    // The popup's right edge meets the target's, 300 + 48 = 348, so its left is 348 - 200 = 148.
    // Its top lies 8 above the target's: 100 - 8 = 92.
    EXPECT_EQ(route->popupRect(), QRectF(148, 92, 200, 160));
    scene.navigator->pop();
    // Part of the way through closing, the progress is not yet zero and the target has to stay
    // hidden, or it would be seen together with the popup shrinking back onto it.
    scene.advance(200ms);
    EXPECT_TRUE(scene.box->targetHidden());
    scene.settle();
    EXPECT_FALSE(scene.box->targetHidden());
    EXPECT_TRUE(scene.box->target()->isVisible());
}

TEST(CommonPopupBox, ClosingBeforeTheFirstFrameTakesNoSnapshotAndNeverHidesTheTarget)
{
    BoxScene scene;
    scene.open({});
    CommonPopupRoute *route = scene.box->route();
    // Taken before the pop, so the image can still be checked when the navigator no longer holds
    // the route.
    const auto source = route->options().sourceImage;
    scene.navigator->pop();
    bool everHidden = false;
    // Looks after each frame, because a target hidden for a moment and shown again would pass a
    // single check at the end.
    for (int i = 0; i < 40; ++i) {
        scene.clock.pumpFrame();
        everHidden = everHidden || scene.box->targetHidden();
    }
    scene.settle();
    EXPECT_FALSE(everHidden);
    EXPECT_TRUE(source->image().isNull());
    EXPECT_FALSE(scene.navigator->holds(route));
}

TEST(CommonPopupBox, ATargetThatCannotBeCapturedLetsTheMorphRunOnItsColour)
{
    // A target of 0 by 0 has no pixels to capture. The source image still counts as settled, with
    // a null picture, so the popup does not wait for a snapshot, and the target stays visible
    // because nothing stands in for it.
    BoxScene scene(std::nullopt, QSize(0, 0));
    scene.box->setGeometry(300, 100, 0, 0);
    scene.open({});
    CommonPopupRoute *route = scene.box->route();
    scene.clock.pumpFrame();
    EXPECT_TRUE(route->options().sourceImage->settled());
    EXPECT_TRUE(route->options().sourceImage->image().isNull());
    EXPECT_FALSE(scene.box->targetHidden());
    // The popup opens rather than swallowing the next click unseen.
    scene.settle();
    EXPECT_TRUE(route->popup()->isVisible());
}

TEST(CommonPopupBox, TheSourceColourIsTheFirstSurfaceFillElseSurfaceContainer)
{
    const QColor container = ui::Look().color(&colour::ColorScheme::surfaceContainer);
    const struct
    {
        const char *name;
        std::optional<QColor> fill;
        QColor expected;
    } cases[] = {
        {"a filled surface", QColor(Qt::red), QColor(Qt::red)},
        {"a transparent surface", QColor(Qt::transparent), container},
        {"no surface", std::nullopt, container},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BoxScene scene(c.fill);
        EXPECT_EQ(scene.box->sourceColor(), c.expected);
    }
    // Depth first: the first surface found, not one inside it.
    QWidget root;
    // Blue lies one level deeper than green but under the first child, so a depth-first walk meets
    // it first; going level by level would give green.
    QWidget *outer = new QWidget(&root);
    setSurfaceFill(new QWidget(outer), Qt::blue);
    setSurfaceFill(new QWidget(&root), Qt::green);
    EXPECT_EQ(firstSurfaceFill(&root), QColor(Qt::blue));
}

// A row of a list with a region around it, 56 px tall at `top`.
struct RegionScene : PopupScene
{
    explicit RegionScene(std::optional<QList<CommonPopupMenuItem>> items =
                             QList<CommonPopupMenuItem>{{.label = QStringLiteral("Edit"), .onPressed = [] {}}},
                         int top = 700)
    {
        row = new QWidget;
        row->setFocusPolicy(Qt::StrongFocus);
        region = new ContextMenuRegion(page, std::move(items), row);
        region->setGeometry(0, top, 400, 56);
        region->show();
        // setFocus() gives a widget the keyboard only in an active window, so the window is
        // activated first.
        QApplication::setActiveWindow(&window);
        row->setFocus();
        settle();
    }

    CommonPopupRoute *current() const
    {
        // Gives null while a route of another kind, such as the page's own, is on top; tests read
        // that as no menu being open.
        return qobject_cast<CommonPopupRoute *>(navigator->currentRoute());
    }

    void rightClick(QPoint inRow)
    {
        QTest::mousePress(row, Qt::RightButton, {}, inRow);
        QTest::mouseRelease(row, Qt::RightButton, {}, inRow);
    }

    // True only if both the press and the release were accepted. sendEvent() returns after
    // delivery, so the answer is known at once, and a key that the row passes on gives false.
    bool key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(row, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(row, &release);
        return press.isAccepted() && release.isAccepted();
    }

    void touchHold(QPoint inRow)
    {
        // Made once and shared by later scenes, so a new device is not registered for each hold.
        static QPointingDevice *device = QTest::createTouchDevice();
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so the press arrives before the clock moves.
        QTest::touchEvent(&window, device).press(0, row->mapTo(&window, inRow));
        // Goes 50 ms past the long-press time, so the hold is recognised before the finger lifts.
        advance(defaultContextMenu.longPress + 50ms);
        QTest::touchEvent(&window, device).release(0, row->mapTo(&window, inRow));
    }

    QWidget *row = nullptr;
    ContextMenuRegion *region = nullptr;
};

TEST(ContextMenuRegion, ARightClickOpensBelowThePointerWithoutAvoidingTheRow)
{
    RegionScene scene({{{.label = QStringLiteral("Edit"), .onPressed = [] {}}}}, 300);
    scene.rightClick(QPoint(120, 20));
    CommonPopupRoute *route = scene.current();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->options().placement, PopupPlacement::belowPoint);
    EXPECT_FALSE(route->options().avoid);
    EXPECT_TRUE(route->modal());
    scene.settle();
    // The region starts at (0, 300), so the click at (120, 20) in the row is (120, 320) on the
    // page, which becomes the popup's top left corner.
    EXPECT_EQ(route->popupRect().topLeft(), QPointF(120, 320));
    EXPECT_NE(dynamic_cast<CommonPopupMenu *>(route->popup()), nullptr);
}

TEST(ContextMenuRegion, TheMenuKeyAndShiftF10OpenAtTheRowsBottomLeftAndF10AlonePassesOn)
{
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } cases[] = {
        {"menu key", Qt::Key_Menu, {}, true},
        {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, true},
        {"F10", Qt::Key_F10, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegionScene scene({{{.label = QStringLiteral("Edit"), .onPressed = [] {}}}}, 300);
        EXPECT_EQ(scene.key(c.key, c.modifiers), c.opens);
        CommonPopupRoute *route = scene.current();
        if (!c.opens) {
            EXPECT_EQ(route, nullptr);
            continue;
        }
        ASSERT_NE(route, nullptr);
        // A key has no pointer position, so the menu is placed by the row and given the row's
        // whole rectangle to keep clear of, unlike after a right click.
        EXPECT_EQ(route->options().avoid, QRectF(0, 300, 400, 56));
        scene.settle();
        // Above the row, where it fits, at the row's left edge.
        const QRectF popup = route->popupRect();
        // The row starts at 0 but the popup at 16, which keeps it off the window's edge. Its
        // bottom is 8 above the row, at 292.
        EXPECT_EQ(popup.left(), 16);
        EXPECT_EQ(popup.bottom(), 300 - 8);
    }
}

TEST(ContextMenuRegion, ATouchLongPressOpensClearOfTheRowAndAMouseHeldDownNever)
{
    {
        // In a scope of its own, so this window is gone before the touch scene opens another and
        // takes the focus.
        RegionScene scene({{{.label = QStringLiteral("Edit"), .onPressed = [] {}}}}, 300);
        QTest::mousePress(scene.row, Qt::LeftButton, {}, QPoint(100, 20));
        scene.advance(1s);
        QTest::mouseRelease(scene.row, Qt::LeftButton, {}, QPoint(100, 20));
        EXPECT_EQ(scene.current(), nullptr);
    }
    RegionScene scene({{{.label = QStringLiteral("Edit"), .onPressed = [] {}}}}, 300);
    scene.touchHold(QPoint(100, 20));
    CommonPopupRoute *route = scene.current();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->options().avoid, QRectF(0, 300, 400, 56));
}

TEST(ContextMenuRegion, OpensNothingWithoutItemsOrWhileItsRowIsSorted)
{
    enum class Setup { none, empty, sorting };
    for (const Setup setup : {Setup::none, Setup::empty, Setup::sorting}) {
        SCOPED_TRACE(int(setup));
        std::optional<QList<CommonPopupMenuItem>> items;
        if (setup == Setup::empty)
            items = QList<CommonPopupMenuItem>{};
        if (setup == Setup::sorting)
            items = QList<CommonPopupMenuItem>{{.label = QStringLiteral("Edit"), .onPressed = [] {}}};
        RegionScene scene(items, 300);
        if (setup == Setup::sorting) {
            // The scope is placed on the page, above the region, after the scene is built, so the
            // region has to heed a sorting state that begins later.
            new SortableItemScope(scene.page, SortableItemRecord{.isSorting = true});
            scene.settle();
        }
        scene.rightClick(QPoint(100, 20));
        scene.key(Qt::Key_Menu);
        scene.touchHold(QPoint(100, 20));
        EXPECT_EQ(scene.current(), nullptr);
        // A direct call is refused as well, so the rule holds for opening as such and not only for
        // the click, the key and the touch tried above.
        EXPECT_EQ(scene.region->openAtRow(), nullptr);
    }
}

struct LoupeScene : MotionScene
{
    LoupeScene()
    {
        window.resize(400, 300);
        editor = new QWidget(&window);
        editor->setGeometry(0, 0, 400, 300);
        window.show();
    }
    QWidget *editor;
    MagnifierInfoNotifier info;
    // Declared after the notifier, so it is destroyed first, while the notifier it follows still
    // exists.
    MagnifierController controller;
};

TEST(TextLoupe, FadesInFollowsTheDragWithAShortEaseAndFadesOutWhenHidden)
{
    LoupeScene scene;
    scene.info.set({QRectF(100, 190, 2, 20), QPointF(100, 200)});
    TextLoupe *loupe = scene.controller.show(scene.editor, scene.info, Qt::blue);
    ASSERT_NE(loupe, nullptr);
    EXPECT_TRUE(ui::WindowOverlay::of(scene.editor).contains(loupe));
    EXPECT_TRUE(loupe->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(scene.controller.animation(), &loupe->inOut());
    // Rising into place while it fades in.
    EXPECT_GT(loupe->lensRect().top(), loupe->placement().topLeft.y());
    scene.advance(200ms);
    EXPECT_EQ(loupe->shown(), 1);
    // The lens starts 40 to the left of the drag point, 100 - 40 = 60, and its top is at 200 -
    // 47.5 - 26 = 126.5.
    EXPECT_EQ(loupe->lensRect().topLeft(), QPointF(60, 200 - 47.5 - 26));

    scene.info.set({QRectF(100, 190, 2, 20), QPointF(300, 200)});
    // The placement is the goal and jumps at once to 300 - 40 = 260, while the lens rectangle is
    // what is drawn: still at 60 until the clock moves, and at the goal 100 ms later.
    EXPECT_EQ(loupe->placement().topLeft, QPointF(260, 200 - 47.5 - 26));
    EXPECT_EQ(loupe->lensRect().left(), 60);
    scene.advance(100ms);
    EXPECT_EQ(loupe->lensRect().left(), 260);

    scene.controller.hide();
    // The controller reports hidden as soon as the fade-out starts, although the loupe is still
    // there; this is what lets the next drag revive the same loupe.
    EXPECT_FALSE(scene.controller.shown());
    // A drag going on while it hides brings it back.
    scene.info.set({QRectF(100, 190, 2, 20), QPointF(280, 200)});
    EXPECT_TRUE(scene.controller.shown());
    scene.advance(200ms);
    EXPECT_EQ(loupe->shown(), 1);

    // Turns null when the loupe is deleted. The 200 ms let the fade end, and runPosted() lets a
    // deletion posted by it take place.
    QPointer<TextLoupe> watched(loupe);
    scene.controller.hide();
    scene.advance(200ms);
    runPosted();
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(scene.controller.loupe(), nullptr);
    EXPECT_EQ(scene.controller.animation(), nullptr);
}

// Readers hear a popup named after what it acts on: a row's context menu
// after the row, a box's popup after the control that opens it, any other
// popup after what holds the keyboard as it opens; a name of its own stays.
TEST(PopupNames, APopupReadsAsWhatItActsOn)
{
    {
        RegionScene scene({{{.label = QStringLiteral("Edit"), .onPressed = [] {}}}}, 300);
        scene.row->setAccessibleName(QStringLiteral("picks.yaml"));
        scene.rightClick(QPoint(120, 20));
        ASSERT_NE(scene.current(), nullptr);
        EXPECT_EQ(scene.current()->popup()->accessibleName(), QStringLiteral("picks.yaml"));
    }
    {
        BoxScene scene;
        // The name may sit on a widget inside the target (a button in its
        // theme wrapper).
        auto *inner = new QWidget(scene.box->target());
        inner->setAccessibleName(QStringLiteral("Add"));
        inner->show();
        // The named widget was added after the box was built, so the name has to be looked up at
        // opening and not when the target is made.
        scene.open({});
        ASSERT_NE(scene.box->route(), nullptr);
        EXPECT_EQ(scene.box->route()->popup()->accessibleName(), QStringLiteral("Add"));
    }
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        PopupScene scene;
        auto *editor = new QWidget(scene.page);
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->setAccessibleName(QStringLiteral("config.yaml"));
        editor->show();
        QApplication::setActiveWindow(&scene.window);
        editor->setFocus();
        // Pushed directly, with no row or box behind it, so the focused editor is the only source
        // of a name. The card's own "Colours" must not be replaced by it.
        CommonPopupRoute *route = scene.push([named] {
            auto *card = new Card;
            if (named)
                card->setAccessibleName(QStringLiteral("Colours"));
            return card;
        });
        scene.settle();
        EXPECT_EQ(route->popup()->accessibleName(), named ? QStringLiteral("Colours") : QStringLiteral("config.yaml"));
    }
}

} // namespace popupboxtest

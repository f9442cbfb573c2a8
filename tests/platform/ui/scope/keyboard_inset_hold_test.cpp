/*
 * Drives a page's inset hold through the cases that freeze and release the keyboard inset and
 * bottom padding its content sees. The window carries the outer scopes; the hold sits between them
 * and the page, so each reading is taken from the field at the bottom of that chain. The first two
 * tests cover and uncover a page with a navigator on a manual clock, while the third switches page
 * activity by hand. A page that is covered or inactive keeps its pair against a larger inset and
 * takes a smaller one at once. Once in front again, it goes live when the inset falls below the
 * held one or a field inside takes the focus.
 */
#include "platform/ui/scope/keyboard_inset_hold.h"

#include "platform/ui/scope/keyboard_inset.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/scope/scopes.h"

#include "tests/platform/ui/ui_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ostream>

namespace ui {

// Lives in the pair's own namespace because gtest finds PrintTo by argument-dependent lookup; in
// the anonymous namespace below, a failure would not print through it.
void PrintTo(const InsetPair &pair, std::ostream *out)
{
    *out << "{padding " << pair.bottomPadding << ", inset " << pair.bottomInset << "}";
}

} // namespace ui

namespace {

// A page with one text field.
struct FieldPage
{
    // The hold goes around the page: it is the hold, not the page, that is handed to routes or
    // parented to the window.
    FieldPage()
        : page(new QWidget)
        , field(new QLineEdit(page))
        , hold(new ui::KeyboardInsetHold(page))
    {
    }

    // What the page's content is given.
    [[nodiscard]] ui::InsetPair seen() const
    {
        return {ui::SafeAreaScope::of(field).bottom(), ui::keyboardInsetOf(field)};
    }

    // The declaration order matters: members are initialised in this order, and both the field and
    // the hold are built from the page.
    QWidget *page;
    QLineEdit *field;
    ui::KeyboardInsetHold *hold;
};

// A window with an injected keyboard inset and bottom padding over a
// navigator whose first page is `below`.
struct InsetScene : MotionScene
{
    InsetScene()
    {
        navigator->resize(400, 300);
        window.show();
        // Qt gives the focus to widgets of the active window, and the tests depend on setFocus
        // taking effect at once.
        QApplication::setActiveWindow(&window);
        navigator->add(std::make_unique<TestRoute>(below.hold, 300ms));
    }

    void setKeyboard(double inset) { keyboard->setValue(inset); }
    void pushAbove()
    {
        navigator->pushRoute(std::make_unique<TestRoute>(above.hold, 300ms));
        // Runs past the 300 ms transition, so the route is fully in front before the test goes on.
        advance(400ms);
    }

    ui::KeyboardInsetScope *keyboard = new ui::KeyboardInsetScope(&window, 0);
    ui::SafeAreaScope *safeArea = new ui::SafeAreaScope(&window, QMarginsF(0, 0, 0, 20));
    ui::Navigator *navigator = new ui::Navigator(&window);
    FieldPage below;
    FieldPage above;
};

TEST(KeyboardInsetHold, APageBelowARouteKeepsItsInsetAndFollowsItDown)
{
    InsetScene scene;
    scene.below.field->setFocus();
    scene.setKeyboard(100);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 100})) << "the page in front follows the keyboard";

    scene.pushAbove();
    scene.above.field->setFocus();
    scene.setKeyboard(300);
    EXPECT_EQ(scene.above.seen(), (ui::InsetPair{20, 300}));
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 100})) << "the page below keeps its layout";

    // 40 is below the held 100, so the hold moves down to 40, and that becomes the new ceiling for
    // the 250 that follows.
    scene.setKeyboard(40);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 40})) << "a smaller inset is taken at once";
    scene.setKeyboard(250);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 40}));

    // The keyboard stays up for a field that no page holds any more.
    scene.above.field->clearFocus();
    scene.navigator->pop();
    scene.advance(400ms);
    runPosted();
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 40})) << "back in front, the held inset stays while the keyboard is up";
    scene.setKeyboard(0);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 0})) << "until it falls";
    EXPECT_FALSE(scene.below.hold->held());
    scene.setKeyboard(120);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 120})) << "then it follows again";
}

TEST(KeyboardInsetHold, FocusInsideReleasesTheHoldButAFocusedScopeDoesNot)
{
    InsetScene scene;
    scene.pushAbove();
    scene.above.field->setFocus();
    // The keyboard rises only after the page below is covered, so that page holds 0, the inset it
    // had before.
    scene.setKeyboard(300);
    scene.above.field->clearFocus();
    scene.navigator->pop();
    scene.advance(400ms);
    runPosted();
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 0}));

    ui::markFocusScope(scene.below.page);
    scene.below.page->setFocusPolicy(Qt::StrongFocus);
    scene.below.page->setFocus();
    // Without this check the next expectation would pass even if the focus had not moved, since 0
    // is what the page saw already.
    ASSERT_EQ(QApplication::focusWidget(), scene.below.page);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 0})) << "the page's own focus scope is not focus inside";

    scene.below.field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), scene.below.field);
    EXPECT_EQ(scene.below.seen(), (ui::InsetPair{20, 300})) << "a field of the page takes the focus";
}

TEST(KeyboardInsetHold, AnInactivePageHoldsWhatItIsBuiltWithAndNeverComparesThePadding)
{
    MotionScene scene;
    auto *keyboard = new ui::KeyboardInsetScope(&scene.window, 80);
    auto *safeArea = new ui::SafeAreaScope(&scene.window, QMarginsF(0, 0, 0, 10));
    auto *activity = new ui::PageActivityScope(&scene.window, false);
    FieldPage page;
    page.hold->setParent(&scene.window);
    scene.window.show();
    EXPECT_EQ(page.seen(), (ui::InsetPair{10, 80})) << "the first build";
    ASSERT_TRUE(page.hold->held());

    keyboard->setValue(200);
    EXPECT_EQ(page.seen(), (ui::InsetPair{10, 80}));

    keyboard->setValue(80);
    safeArea->setValue(QMarginsF(0, 0, 0, 40));
    EXPECT_EQ(page.seen(), (ui::InsetPair{40, 80})) << "an equal inset follows, padding included";

    // The inset has to grow first: at 90 it is above the held 80, so the padding of 60 is kept
    // back. Set while the inset still equalled 80, the padding would have gone through.
    keyboard->setValue(90);
    safeArea->setValue(QMarginsF(0, 0, 0, 60));
    EXPECT_EQ(page.seen(), (ui::InsetPair{40, 80})) << "a growing inset keeps the held padding too";

    activity->setValue(true);
    EXPECT_EQ(page.seen(), (ui::InsetPair{40, 80})) << "active again above the held inset";
    // 30 is below the held 80 and the page is active, so the hold ends and the padding of 60 kept
    // back earlier arrives with it.
    keyboard->setValue(30);
    EXPECT_EQ(page.seen(), (ui::InsetPair{60, 30}));
    EXPECT_FALSE(page.hold->held());
    // Takes the page and field along and removes the hold from the window's children, so the
    // window does not delete it again.
    delete page.hold;
}

} // namespace

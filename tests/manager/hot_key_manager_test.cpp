// The window's shortcuts, pressed as keys on a shown window around the
// manager: Ctrl+W hides the window, Escape goes back on the root navigator.

#include "app/manager/hot_key_manager.h"
#include "app/models/config.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "tests/manager/fake_hot_key_library.h"
#include "tests/manager/recording_hot_key_manager_actions.h"
#include "tests/support/await_task.h"

#include "platform/cells/cells.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

// The main window: the manager around the root navigator, whose first route
// stands for the home page. Its back guard, like the home page's, never lets
// the route go: it closes a sub-page open in the page's own navigator, else
// it would close the window.
class HotKeyShortcutScene
{
public:
    // Builds the scene from the outside in and returns once the window is active and the first
    // transitions have settled.
    explicit HotKeyShortcutScene(bool safeMode)
        : cells({safeModeProvider.overrideWithValue(safeMode)})
    {
        // Ties the window's frames to the manual clock, so animations move on when a test advances
        // it and not with real time.
        new ui::FrameTickerScope(&window, &frames);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new ui::Navigator;
        manager = new HotKeyManager(cells, actions, navigator, nullptr, library.library());
        layout->addWidget(manager);
        home = new QWidget;
        auto *homeLayout = new QVBoxLayout(home);
        pages = new ui::Navigator;
        homeLayout->addWidget(pages);
        pages->add(std::make_unique<ui::PageRoute>(new QWidget));
        navigator->add(std::make_unique<ui::PageRoute>(home));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        new ui::CommonPopScope(home, [this](QWidget *) -> QCoro::Task<bool> {
            if (pages->canPop())
                pages->pop();
            else
                ++closeRequests;
            co_return false;
        });
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        // Qt matches window shortcuts only while their window is active, so key presses have to
        // wait for this.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&window, key, modifiers);
        settle();
    }
    // The first pass runs queued work, which may start a transition. The clock then moves on a
    // second to carry it through, and the second pass runs what that step has posted.
    void settle()
    {
        EXPECT_TRUE(settlePosted());
        clock.advance(1s);
        EXPECT_TRUE(settlePosted());
    }
    // The navigator takes ownership of the route, so the returned pointer may dangle once the
    // route is popped. Callers that look at it later keep it in a `QPointer`.
    ui::Route *push(ui::Navigator *on)
    {
        ui::Route *route = on->pushRoute(std::make_unique<ui::PageRoute>(new QWidget));
        settle();
        return route;
    }

    // The order of these members matters: `frames` refers to the clock and must be built after it
    // and destroyed before it.
    ui::ManualFrameClock clock;
    ui::FrameTicker frames{clock};
    FakeHotKeyLibrary library;
    cells::ProviderContainer cells;
    std::shared_ptr<RecordingHotKeyManagerActions> actions = std::make_shared<RecordingHotKeyManagerActions>();
    // Owns the manager through Qt's parent links and deletes it when destroyed. It stands after
    // `library`, `cells` and `actions` so that they outlive the manager that uses them.
    QWidget window;
    ui::Navigator *navigator = nullptr;
    HotKeyManager *manager = nullptr;
    QWidget *home = nullptr;
    ui::Navigator *pages = nullptr;
    int closeRequests = 0;
    cells::Subscription settings = cells.listen(configProvider, [](const Config &) {});
    // Ends first, so the navigator it names is still there.
    std::unique_ptr<ui::RootNavigatorScope> root;
};

TEST(HotKeyManagerShortcuts, CtrlWHidesTheWindowEvenWhereClosingWouldQuit)
{
    // The recorded command has to be the same in both modes, so the shortcut must not depend on
    // the safe mode setting.
    for (const bool safeMode : {false, true}) {
        HotKeyShortcutScene scene(safeMode);
        scene.press(Qt::Key_W, Qt::ControlModifier);
        EXPECT_EQ(scene.actions->calls, QStringList{QStringLiteral("handleClose hide")}) << safeMode;
        // W alone is no shortcut.
        scene.press(Qt::Key_W);
        EXPECT_EQ(scene.actions->calls.size(), 1) << safeMode;
    }
}

TEST(HotKeyManagerShortcuts, EscapeClosesWhatIsOpenAndLeavesTheBareHomeRoute)
{
    struct Case
    {
        const char *name;
        // Opens something on the scene; the check tells whether it closed.
        std::function<std::function<bool()>(HotKeyShortcutScene &)> open;
    };
    const Case cases[] = {
        {"a route over the home route (a sheet, a dialog, a page)",
         [](HotKeyShortcutScene &s) -> std::function<bool()> {
             // Counts as closed either way: the pointer turns null if the route has been deleted,
             // and a route still in memory must no longer be active.
             QPointer<ui::Route> route = s.push(s.navigator);
             return [route] { return !route || !route->isActive(); };
         }},
        {"a sub-page in the page's own navigator",
         [](HotKeyShortcutScene &s) -> std::function<bool()> {
             s.push(s.pages);
             return [&s] { return !s.pages->canPop(); };
         }},
        {"a back layer on the home page (a search field)",
         [](HotKeyShortcutScene &s) -> std::function<bool()> {
             // Shared because both the layer's callback and the returned check outlive this
             // function.
             auto closed = std::make_shared<bool>(false);
             new ui::BackLayerScope(s.home, [closed] { *closed = true; });
             s.clock.pumpFrame();
             return [closed] { return *closed; };
         }},
    };
    for (const Case &c : cases) {
        HotKeyShortcutScene scene(false);
        scene.press(Qt::Key_Escape);
        EXPECT_EQ(scene.navigator->routes().size(), 1u) << c.name;
        // With no sub-page open the back guard would add one to the count, so zero shows that
        // Escape on the bare home route does not reach it.
        EXPECT_EQ(scene.closeRequests, 0) << c.name;

        const std::function<bool()> closed = c.open(scene);
        // Makes sure that something really was opened; otherwise the check after Escape would
        // prove nothing.
        ASSERT_FALSE(closed()) << c.name;
        scene.press(Qt::Key_Escape);
        EXPECT_TRUE(closed()) << c.name;
        // Escape may take one layer only: the home route has to stay, whichever of the three was
        // open.
        EXPECT_EQ(scene.navigator->routes().size(), 1u) << c.name;

        // With everything closed, nothing more happens.
        scene.press(Qt::Key_Escape);
        EXPECT_EQ(scene.closeRequests, 0) << c.name;
        EXPECT_TRUE(scene.actions->calls.isEmpty()) << c.name;
    }
}

TEST(HotKeyManagerShortcuts, InSafeModeNoGlobalHotKeyIsSetUpWhileTheShortcutsWork)
{
    HotKeyShortcutScene scene(true);
    // A complete binding, set after the manager was built. Without safe mode this change would be
    // registered, so the empty call list below means something.
    scene.cells.notifier(hotKeyActionsProvider).setValue({HotKeyAction{}.copyWith([](HotKeyAction &a) {
        a.key = 0x0007000E;
        a.modifiers = {KeyboardModifier::control};
    })});
    scene.settle();
    EXPECT_TRUE(scene.library.calls.isEmpty());
    EXPECT_EQ(scene.library.streamsOpened, 0);

    QPointer<ui::Route> sheet = scene.push(scene.navigator);
    scene.press(Qt::Key_Escape);
    EXPECT_TRUE(!sheet || !sheet->isActive());
    scene.press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(scene.actions->calls, QStringList{QStringLiteral("handleClose hide")});
}

TEST(HotKeyManagerShortcuts, TheManagerShowsItsChildAndRegistersAtOnce)
{
    HotKeyShortcutScene scene(false);
    EXPECT_EQ(scene.navigator->parentWidget(), scene.manager);
    EXPECT_TRUE(scene.navigator->isVisible());
    // The expected value is one call with an empty list, not an empty list of calls: the manager
    // registers while the scene is built, even with no bindings set.
    EXPECT_EQ(scene.library.calls, QList<QList<HotKeySpec>>{{}});
    EXPECT_EQ(scene.library.streamsOpened, 1);
}

/*
 * Drives the hot keys page and its recorder dialog with key events and clicks, then checks the
 * rows, the stored bindings, the accessible names and reference images. Every test builds a fresh
 * HotKeyScene, which mounts the page on a navigator, loads the default bindings and makes the
 * window active so that focus and shortcuts work. A test opens the recorder, sends keys to the
 * widget that has the focus, closes the recorder, and compares the page's rows with what the
 * providers hold. Changes reach the widgets through frames and posted events, so a settle or flush
 * has to stand between an action and the checks that depend on it.
 */
#include "app/views/hotkey/hotkey_view.h"

#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/views/hotkey/hotkey_recorder.h"
#include "app/views/hotkey/hotkey_row.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/key_caps.h"
#include "app/widgets/inputs/key_capture_box.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/tooltip.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/screen_scene.h"

#include <QAccessible>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace hotkeyviewtest {

using KM = KeyboardModifier;

// The binding stored after Qt::Key_M is pressed is expected to hold this number, which is not Qt's
// own value for the key.
constexpr qint64 keyM = 0x70010;

// The hot keys page on a navigator, with the default bindings and, when
// asked, a registration failure of view. The window has the Escape and
// Ctrl+W shortcuts the hot-key manager gives the main window.
struct HotKeyScene
{
    // The comma expression drops the result of the load and yields true, which lets the load run
    // in the initialiser list, ahead of the scene.
    explicit HotKeyScene(QSize size, bool viewFails = false)
        : english((void(AppLocalizations::load(Locale(QStringLiteral("en")))), true))
        , scene(QStringLiteral("hotkey"))
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), size);
        page = makeScreen<HotKeyView>(navigator.data());
        navigator->add(std::make_unique<ui::PageRoute>(page));
        // Held by a unique_ptr so that the destructor can end the scope before it deletes the
        // navigator the scope was given.
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        // What a first start loads, written while the page watches it.
        scene.container().notifier(hotKeyActionsProvider).setValue(defaultHotKeyActions());
        // The map has a single entry, so the other rows show how a binding without a failure
        // looks.
        if (viewFails) {
            scene.container().notifier(hotKeyFailuresProvider).setValue(
                OrderedMap<HotAction, QString>{{HotAction::view, QStringLiteral("BadAccess (attempt to access private resource denied)")}});
        }
        // The window owns both shortcuts, and their handlers write through this, so the scene
        // object has to stay where it was built.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), &scene.window());
        QObject::connect(escape, &QShortcut::activated, [this] { shortcutFired = true; });
        auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &scene.window());
        QObject::connect(close, &QShortcut::activated, [this] { shortcutFired = true; });
        // Window shortcuts and the focus act in the active window only.
        scene.window().activateWindow();
        QApplication::setActiveWindow(&scene.window());
        scene.settle();
    }

    ~HotKeyScene()
    {
        // Later scenes start with no active window, as they expect.
        QApplication::setActiveWindow(nullptr);
        // The scope goes first because it was built on the navigator. If the navigator is already
        // gone, data() is null and the delete does nothing. The settle and the posted events after
        // it run while the scene still exists.
        root.reset();
        delete navigator.data();
        scene.settle();
        runPosted();
    }

    [[nodiscard]] HotKeyRecorder *recorder() const { return page->recorder(); }

    // Calling record() does not show the recorder at once; it appears with the frames that flush()
    // runs. Tests still assert that recorder() is not null before they use it.
    void open(HotAction action)
    {
        page->record(action);
        flush();
    }

    // Keys go where the keyboard focus is, as a keyboard's do.
    void press(Qt::Key key)
    {
        // Sends a press without a release and without modifier flags. Ctrl+Alt+M is therefore
        // three calls in a row, and the recorder has to add up the keys that are still down.
        QTest::keyPress(focus(), key);
        flush();
    }
    void release(Qt::Key key)
    {
        QTest::keyRelease(focus(), key);
        flush();
    }
    // Frames, then the posted layout requests, then the frames they ask for.
    void flush()
    {
        scene.settle();
        runPosted();
        scene.settle();
    }
    // Closes nothing itself. It runs the frames and events that finish a close already asked for
    // by a key or a click.
    void close() { flush(); }

    // With no focused widget the page stands in, so that QTest has a widget to send the key to.
    [[nodiscard]] QWidget *focus() const
    {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused : page.data();
    }

    // Reads the stored state and not the rows, so a test can check that both changed.
    [[nodiscard]] QList<HotKeyAction> bindings() { return scene.container().read(hotKeyActionsProvider); }
    [[nodiscard]] bool recording() { return scene.container().read(hotKeyRecordingProvider); }

    // Has to stay declared before scene. Members are initialised in the order of declaration, so
    // moving it down would build the scene before the English texts are loaded.
    bool english;
    ScreenScene scene;
    // The QPointer members turn null when the widget they point to is deleted elsewhere, for
    // example by its parent.
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<HotKeyView> page;
    // Shared by the Escape and Ctrl+W shortcuts. It stays true until a test resets it.
    bool shortcutFired = false;
};

// Compares the light look under the plain name and the dark one under name-dark. The scene must be
// light on entry, and it is set back to light at the end.
void expectLooks(HotKeyScene &s, const QString &name)
{
    s.scene.expectLooksLike(name);
    s.scene.setBrightness(colour::Brightness::dark);
    s.scene.expectLooksLike(name + QStringLiteral("-dark"));
    s.scene.setBrightness(colour::Brightness::light);
}

TEST(HotKeyView, PageLooksWithTheDefaultBindingsAndOneFailure)
{
    // Makes four images: page-400, page-400-dark, page-1200 and page-1200-dark.
    for (const QSize size : {QSize(400, 1500), QSize(1200, 1500)}) {
        HotKeyScene s(size, true);
        expectLooks(s, QStringLiteral("page-%1").arg(size.width()));
    }
}

TEST(HotKeyView, RowsShowTheBindingItsFailureAndRemoveIt)
{
    HotKeyScene s({1200, 1500}, true);
    HotKeyRow *view = s.page->row(HotAction::view);
    ASSERT_NE(view, nullptr);
    // isVisibleTo() asks about the subtitle relative to its row, so the result does not depend on
    // whether the ancestors above the row are shown.
    EXPECT_TRUE(view->subtitle()->isVisibleTo(view));
    EXPECT_EQ(view->subtitle()->text(), QStringLiteral("Not registered, it may be taken by another app"));
    EXPECT_EQ(view->failureTooltip().message(),
              QStringLiteral("BadAccess (attempt to access private resource denied)"));
    EXPECT_TRUE(view->caps()->content().error);
    EXPECT_EQ(view->caps()->accessibleName(), QStringLiteral("Ctrl+Alt+V"));

    HotKeyRow *start = s.page->row(HotAction::start);
    EXPECT_FALSE(start->subtitle()->isVisibleTo(start));
    EXPECT_FALSE(start->caps()->content().error);
    // The defaults leave exit without a binding, so its row has the label in place of key caps and
    // nothing to remove.
    HotKeyRow *exit = s.page->row(HotAction::exit);
    ASSERT_NE(exit->notSet(), nullptr);
    EXPECT_EQ(exit->notSet()->text(), QStringLiteral("Not set"));
    EXPECT_EQ(exit->removeButton(), nullptr);

    ASSERT_NE(start->removeButton(), nullptr);
    start->removeButton()->click();
    s.scene.settle();
    runPosted();
    // Removing takes the whole entry out of the list; an entry with an empty key would fail here.
    for (const HotKeyAction &entry : s.bindings())
        EXPECT_NE(entry.action, HotAction::start);
    // The row pointer from before the click is still in use: the same row swaps its key caps for
    // the label.
    EXPECT_NE(start->notSet(), nullptr);
    EXPECT_EQ(start->caps(), nullptr);
}

TEST(HotKeyView, ATapOpensTheRecorderEmptyAndSaveMovesTheCombination)
{
    HotKeyScene s({1200, 1500});
    s.page->row(HotAction::start)->item()->card()->click();
    s.scene.settle();
    HotKeyRecorder *recorder = s.recorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->title(), QStringLiteral("Start/Stop"));
    // Bound, but the box starts empty and Save waits for a valid combination.
    EXPECT_TRUE(recorder->captureBox()->showsPrompt());
    EXPECT_EQ(recorder->captureBox()->accessibleName(), QStringLiteral("Press a key combination"));
    EXPECT_NE(recorder->removeButton(), nullptr);
    EXPECT_FALSE(recorder->saveButton()->isActive());
    EXPECT_EQ(QApplication::focusWidget(), recorder->captureBox());

    s.press(Qt::Key_Control);
    s.press(Qt::Key_Alt);
    // Modifiers alone are no valid combination, so the box shows them as held and Save stays off.
    EXPECT_EQ(recorder->content().box, HotKeyBoxKind::held);
    EXPECT_FALSE(recorder->saveButton()->isActive());
    s.press(Qt::Key_M);
    // Ctrl+Alt+M belongs to another action by default. That is a notice and not an error, so Save
    // becomes active.
    EXPECT_EQ(recorder->content().status, QStringLiteral("Already used by “Switch mode”. Saving moves it here."));
    EXPECT_EQ(recorder->captureBox()->accessibleName(), QStringLiteral("Ctrl+Alt+M"));
    ASSERT_TRUE(recorder->saveButton()->isActive());
    recorder->saveButton()->click();
    s.close();

    EXPECT_EQ(s.recorder(), nullptr);
    HotKeyRow *start = s.page->row(HotAction::start);
    ASSERT_NE(start->caps(), nullptr);
    EXPECT_EQ(start->caps()->content().parts,
              (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("M")}));
    HotKeyRow *mode = s.page->row(HotAction::mode);
    ASSERT_NE(mode->notSet(), nullptr);
    EXPECT_EQ(mode->notSet()->text(), QStringLiteral("Not set"));
    // Saving has to change two entries: mode loses its entry, and start gets M with Ctrl and Alt.
    // The flag also catches the case where start has no entry at all.
    bool startHolds = false;
    for (const HotKeyAction &entry : s.bindings()) {
        EXPECT_NE(entry.action, HotAction::mode);
        if (entry.action == HotAction::start)
            startHolds = entry.key == keyM && entry.modifiers == OrderedSet<KM>{KM::alt, KM::control};
    }
    EXPECT_TRUE(startHolds);
}

TEST(HotKeyView, RecorderClosesByEscapeCancelOrRemove)
{
    // Each case closes the recorder in its own way and states whether view should still be bound
    // afterwards: yes for Escape and Cancel, no for Remove.
    const struct
    {
        const char *name;
        std::function<void(HotKeyScene &)> close;
        bool viewBound;
    } cases[] = {
        {"a lone Escape", [](HotKeyScene &s) { s.press(Qt::Key_Escape); }, true},
        {"Cancel", [](HotKeyScene &s) { s.recorder()->cancelButton()->click(); }, true},
        {"Remove", [](HotKeyScene &s) { s.recorder()->removeButton()->click(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyScene s({1200, 1500});
        s.open(HotAction::view);
        ASSERT_NE(s.recorder(), nullptr);
        c.close(s);
        s.close();
        EXPECT_EQ(s.recorder(), nullptr);
        EXPECT_EQ(s.page->row(HotAction::view)->content().isBound(), c.viewBound);
        // The Escape press must end in the recorder. If it went on to the window, its shortcut
        // would set the flag.
        EXPECT_FALSE(s.shortcutFired);
        // The page stays.
        EXPECT_EQ(s.navigator->currentRoute()->page(), s.page.data());
    }
}

TEST(HotKeyView, KeysInTheRecorderReachNoShortcutAndNoRoute)
{
    HotKeyScene s({1200, 1500});
    // The window's shortcuts act on the page.
    s.press(Qt::Key_Escape);
    EXPECT_TRUE(s.shortcutFired);
    s.shortcutFired = false;
    s.open(HotAction::exit);
    HotKeyRecorder *recorder = s.recorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->removeButton(), nullptr);
    // Escape closes the recorder when pressed alone, but with Super held it is part of a
    // combination.
    s.press(Qt::Key_Meta);
    s.press(Qt::Key_Escape);
    EXPECT_EQ(recorder->content().boxText, QStringLiteral("Super+Esc"));
    // Both keys are let go so that the next combination starts without Super.
    s.release(Qt::Key_Escape);
    s.release(Qt::Key_Meta);
    s.press(Qt::Key_Control);
    s.press(Qt::Key_W);
    EXPECT_EQ(recorder->content().boxText, QStringLiteral("Ctrl+W"));
    // Return must not save or close, and Tab must not move the focus away from the box. Ctrl is
    // still down here, since it was not released.
    s.press(Qt::Key_Return);
    s.press(Qt::Key_Tab);
    EXPECT_EQ(s.recorder(), recorder);
    EXPECT_EQ(QApplication::focusWidget(), recorder->captureBox());
    EXPECT_FALSE(s.shortcutFired);
    // Nothing was saved, so the combinations shown in the box left the action unbound.
    EXPECT_EQ(s.page->row(HotAction::exit)->content().isBound(), false);
}

TEST(HotKeyView, RecordingIsOnFromTheFirstFrameUntilTheFrameAfterClosing)
{
    HotKeyScene s({1200, 1500});
    s.page->record(HotAction::view);
    // No frame has run since record(), so the provider still says false.
    EXPECT_FALSE(s.recording());
    s.scene.settle();
    ASSERT_NE(s.recorder(), nullptr);
    EXPECT_TRUE(s.recording());
    s.recorder()->cancelButton()->click();
    // Runs posted events but no frame. Recording must still be on, and it goes off with the frames
    // run by close().
    runPosted();
    EXPECT_TRUE(s.recording());
    s.close();
    EXPECT_FALSE(s.recording());
}

TEST(HotKeyView, RecorderLooks)
{
    // Four cases at two widths, light and dark, give sixteen images. The conflict case records for
    // start because its keys are bound to mode; the other cases record for view.
    const struct
    {
        const char *name;
        QList<Qt::Key> keys;
        HotAction action;
    } cases[] = {
        {"recorder-empty", {}, HotAction::view},
        {"recorder-held", {Qt::Key_Control, Qt::Key_Shift}, HotAction::view},
        {"recorder-invalid", {Qt::Key_CapsLock, Qt::Key_A}, HotAction::view},
        {"recorder-conflict", {Qt::Key_Control, Qt::Key_Alt, Qt::Key_M}, HotAction::start},
    };
    for (const auto &c : cases) {
        for (const int width : {400, 1200}) {
            SCOPED_TRACE(c.name);
            HotKeyScene s({width, 900});
            s.open(c.action);
            for (const Qt::Key key : c.keys)
                s.press(key);
            expectLooks(s, QStringLiteral("%1-%2").arg(QLatin1String(c.name)).arg(width));
        }
    }
}

TEST(HotKeyView, RecorderIsADialogAndItsBoxReadsTheCombination)
{
    HotKeyScene s({1200, 1500});
    s.open(HotAction::proxy);
    HotKeyRecorder *recorder = s.recorder();
    ASSERT_NE(recorder, nullptr);
    QAccessibleInterface *dialog = QAccessible::queryAccessibleInterface(recorder);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    // The dialog is announced by the title of the action it records.
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("System proxy"));
    s.press(Qt::Key_Control);
    s.press(Qt::Key_Alt);
    s.press(Qt::Key_H);
    // Queried after the keys are pressed, since the name has to follow the combination and replace
    // the prompt.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(recorder->captureBox());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Ctrl+Alt+H"));
}

} // namespace hotkeyviewtest

/*
 * Drives the page that lists excluded SSIDs and checks what it stores, selects and shows. Each
 * test builds an OnDemandScene, which mounts the page and itself answers the "wifi_ssid" channel;
 * the test then presses widgets or calls the view, settles, and reads the result from the
 * container's cells or the dialog on top. The permission tests choose the channel's reply through
 * `answer` before the tap, and one holds it at a Gate to look at the page while a request runs.
 */
#include "app/views/config/on_demand_view.h"

#include "app/ui_services/dialog_service.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/location_permissions.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/lists/super_reorderable_list.h"

#include "packages/channel/method_channel.h"

#include "tests/support/dialog_answers.h"
#include "tests/support/log_capture.h"
#include "tests/views/config/config_scene.h"
#include "tests/widgets/dialogs/dialog_test_support.h"

#include <QTest>

#include <coroutine>
#include <vector>

#include <gtest/gtest.h>

namespace ondemandviewtest {

using configtest::ConfigScene;
using dialogtest::press;
using P = WifiSsidPermission;

// Holds a coroutine until it is opened.
class Gate
{
public:
    // A suspended coroutine goes on only through its handle, so whatever still waits here is let
    // go before the handles are lost.
    ~Gate() { open(); }
    struct Awaiter
    {
        Gate *gate;
        [[nodiscard]] bool await_ready() const noexcept { return gate->_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    [[nodiscard]] Awaiter operator co_await() { return Awaiter{this}; }
    void open()
    {
        // Set before the waiters run: a resumed coroutine that awaits the gate again finds it open
        // and does not queue itself a second time.
        _open = true;
        // The list is emptied before the first resume, because resumed code may reach this gate
        // again and must not change the vector being walked. A second open() finds no waiters and
        // does nothing.
        for (auto waiter : std::exchange(_waiters, {}))
            waiter.resume();
    }

private:
    bool _open = false;
    std::vector<std::coroutine_handle<>> _waiters;
};

// The page over a host end of the "wifi_ssid" channel that answers the
// permission request with `answer`, held at `release` when asked.
struct OnDemandScene : ConfigScene
{
    explicit OnDemandScene(QStringList ssids = {}, QSize size = {1000, 900})
        : ConfigScene(size, [](QWidget *parent) { return makeScreen<OnDemandView>(parent); })
    {
        host().setHandler([this](QString method, QVariant) -> QCoro::Task<QVariant> {
            asked.append(method);
            if (hold)
                co_await release;
            // Read after the wait: a held request returns the value `answer` has when the gate
            // opens, not the one it had at the call.
            co_return answer;
        });
        if (!ssids.isEmpty()) {
            container().notifier(excludeSSIDsProvider).setValue(ssids);
            settle();
        }
    }
    // The handler captures this scene while the host end is reached through a static function, so
    // it is removed here, before the members it uses are gone.
    ~OnDemandScene() { host().setHandler({}); }

    static MethodChannel &host() { return MethodChannel::hostEnd(QStringLiteral("wifi_ssid")); }
    [[nodiscard]] OnDemandView *view() const { return dynamic_cast<OnDemandView *>(page.data()); }
    [[nodiscard]] QStringList stored() { return container().read(excludeSSIDsProvider); }
    [[nodiscard]] QSet<QString> selection() { return container().read(itemsProvider(view()->selectionKey())); }
    void setPermission(P permission)
    {
        container().notifier(locationPermissionsProvider).setValue(permission);
        settle();
    }

    // The row of the entry at `index`.
    [[nodiscard]] SelectedDecorationListItem *row(int index) const
    {
        QWidget *slot = view()->list()->rowWidget(index);
        return slot ? testsupport::descendantOf<SelectedDecorationListItem>(slot) : nullptr;
    }

    // Opens the add or edit dialog, types `text` and submits it; the dialog
    // while it stays open.
    QPointer<InputDialog> enter(const std::optional<QString> &editing, const QString &text)
    {
        view()->addOrUpdate(editing);
        settle();
        QPointer<InputDialog> dialog = top<InputDialog>();
        if (!dialog)
            return nullptr;
        // Kept now, because an accepted submit closes the dialog and the title could not be read
        // afterwards.
        dialogTitle = dialog->title();
        dialog->field()->setText(text);
        press(dialog->submitButton());
        settle();
        // A QPointer turns null once the dialog is deleted, so the caller can tell a closed dialog
        // from one that refused the text.
        return dialog;
    }

    QString dialogTitle;
    QVariant answer = 0;
    bool hold = false;
    Gate release;
    QStringList asked;
};

// Texts are compared exactly, without trimming or folding case: beside "Home", both "home" and "
// Home" are new names. An edit drops the old entry and appends the new text, so Home, Cafe with
// Home edited to Lab becomes Cafe, Lab. Submitting Home unchanged keeps the order.
TEST(OnDemandView, TheDialogChecksExactTextsAndTheListKeepsItsOrder)
{
    struct Case
    {
        const char *name;
        QStringList before;
        std::optional<QString> editing;
        QString entered;
        // The list afterwards; the error keeps the dialog open.
        QStringList after;
        QString error;
    };
    const Case cases[] = {
        {"an existing name is refused", {"Home"}, std::nullopt, "Home", {"Home"}, "SSID already exists"},
        {"another case is a new name", {"Home"}, std::nullopt, "home", {"Home", "home"}, {}},
        {"a leading blank is kept", {"Home"}, std::nullopt, " Home", {"Home", " Home"}, {}},
        {"an empty name is refused", {"Home"}, std::nullopt, "", {"Home"}, "SSID cannot be empty"},
        {"a new name goes last", {"Home", "Cafe"}, std::nullopt, "Office", {"Home", "Cafe", "Office"}, {}},
        {"an edited name moves last", {"Home", "Cafe"}, QString("Home"), "Lab", {"Cafe", "Lab"}, {}},
        {"its own text stores nothing", {"Home", "Cafe"}, QString("Home"), "Home", {"Home", "Cafe"}, {}},
        {"editing into another entry is refused", {"Home", "Cafe"}, QString("Home"), "Cafe", {"Home", "Cafe"},
         "SSID already exists"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OnDemandScene s(c.before);
        const QPointer<InputDialog> dialog = s.enter(c.editing, c.entered);
        EXPECT_EQ(s.dialogTitle, c.editing ? QStringLiteral("Edit SSID") : QStringLiteral("Add SSID"));
        EXPECT_EQ(s.stored(), c.after);
        if (c.error.isEmpty()) {
            EXPECT_EQ(s.top<InputDialog>(), nullptr);
        } else {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(s.top<InputDialog>(), dialog.data());
            EXPECT_EQ(dialog->field()->errorText(), c.error);
        }
    }
}

// The field itself cuts the input: 33 typed characters leave 32, the most bytes a Wi-Fi network
// name may have, with one byte for each character here.
TEST(OnDemandView, AThirtyThirdCharacterCannotBeTyped)
{
    OnDemandScene s;
    s.view()->addOrUpdate(std::nullopt);
    s.settle();
    auto *dialog = s.top<InputDialog>();
    ASSERT_NE(dialog, nullptr);
    dialogtest::typeInto(dialog->field(), QString(33, u'w'));
    EXPECT_EQ(dialog->field()->text(), QString(32, u'w'));
}

// One scene is carried through the whole test, and each step needs the selection the one before it
// left: nothing, Cafe, Cafe and Home, all three, then nothing again.
TEST(OnDemandView, RowsEditWhileNothingIsSelectedAndToggleOtherwise)
{
    OnDemandScene s({"Home", "Cafe", "Office"});
    OnDemandView *view = s.view();
    EXPECT_TRUE(view->addButton()->isVisibleTo(view));
    EXPECT_FALSE(view->deleteButton()->isVisibleTo(view));

    ASSERT_NE(s.row(0), nullptr);
    press(s.row(0)->item()->tile());
    s.settle();
    auto *dialog = s.top<InputDialog>();
    ASSERT_NE(dialog, nullptr) << "a tap edits while nothing is selected";
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Home"));
    QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
    s.settle();

    // The check box selects even while nothing is selected, where a tap on the row's tile would
    // open the editor.
    press(s.row(1)->checkBox());
    s.settle();
    EXPECT_EQ(s.selection(), (QSet<QString>{"Cafe"}));
    EXPECT_FALSE(view->addButton()->isVisibleTo(view));
    EXPECT_TRUE(view->deleteButton()->isVisibleTo(view));
    EXPECT_TRUE(view->selectAllButton()->isVisibleTo(view));
    press(s.row(0)->item()->tile());
    s.settle();
    EXPECT_EQ(s.top<InputDialog>(), nullptr) << "a tap toggles while selecting";
    EXPECT_EQ(s.selection(), (QSet<QString>{"Cafe", "Home"}));

    // Two of three are selected, so the button fills the selection up; pressed again with all
    // three selected, it empties it.
    press(view->selectAllButton());
    s.settle();
    EXPECT_EQ(s.selection(), (QSet<QString>{"Home", "Cafe", "Office"})) << "some selected: all";
    press(view->selectAllButton());
    s.settle();
    EXPECT_TRUE(s.selection().isEmpty()) << "all selected: none";

    // The last press left nothing selected and the delete button is hidden in that state, so the
    // selection is filled again first.
    view->selectAll();
    s.settle();
    press(view->deleteButton());
    s.settle();
    EXPECT_TRUE(s.stored().isEmpty());
    EXPECT_TRUE(s.selection().isEmpty());
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view));
    EXPECT_TRUE(view->addButton()->isVisibleTo(view));
}

// The second index is the place where the row ends, counted with the row already taken out:
// removing a leaves b, c, and going in at 2 gives b, c, a. Read as "insert before the old index
// 2", the same call would give b, a, c.
TEST(OnDemandView, DraggingTheFirstBelowTheThirdStoresItLast)
{
    OnDemandScene s({"a", "b", "c"});
    s.view()->list()->reorderItem(0, 2);
    s.settle();
    EXPECT_EQ(s.stored(), (QStringList{"b", "c", "a"}));
}

// Each case fixes the state before the tap and the channel's reply. Reply 0 grants, 1 refuses, 2
// refuses for good, and 5 is no known state, which leads to a log line and no message. Granted and
// permanently denied are handled without a request, so their reply of 0 is not used.
TEST(OnDemandView, TheAuthorizeButtonFollowsTheAnswer)
{
    struct Case
    {
        const char *name;
        P before;
        QVariant answer;
        bool requests;
        // The message shown: none, or its title, text and buttons.
        std::optional<testsupport::DialogAnswers::Asked> shown;
        bool logged;
    };
    const AppLocalizations &t = currentAppLocalizations();
    const testsupport::DialogAnswers::Asked deniedDialog{
        t.locationPermissionRequired(), t.locationPermissionDeniedMessage(), {"Cancel", "Go"}};
    const testsupport::DialogAnswers::Asked guide{
        QStringLiteral("Location permission required"), t.locationPermissionGuide(), {"Confirm"}};
    const Case cases[] = {
        {"granted does nothing", P::granted, 0, false, std::nullopt, false},
        {"a grant shows nothing", P::denied, 0, true, std::nullopt, false},
        {"a refusal asks to go to the settings", P::denied, 1, true, deniedDialog, false},
        {"a permanent refusal shows the guide", P::denied, 2, true, guide, false},
        {"an unknown answer is logged", P::denied, 5, true, std::nullopt, true},
        {"permanently denied shows the guide without asking", P::permanentlyDenied, 0, false, guide, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        OnDemandScene s;
        testsupport::DialogAnswers questions(s.navigator);
        s.setPermission(c.before);
        s.answer = c.answer;
        EXPECT_EQ(s.view()->authorizeButton()->label(),
                  c.before == P::granted ? QStringLiteral("Authorized") : QStringLiteral("Tap to authorize"));
        // The tap, the channel's answer and the page's reply to it all run
        // within the press: a message it shows is on top when it returns.
        press(s.view()->authorizeButton());
        EXPECT_EQ(s.asked.contains(QStringLiteral("requestPermission")), c.requests);
        if (c.shown) {
            ASSERT_NE(s.top<CommonDialog>(), nullptr);
            // Queued after the check above, so that the message is still open when it is looked
            // for. The empty value carries no choice.
            questions.answers = {std::any()};
            ASSERT_TRUE(spinUntil([&] { return questions.asked().size() == 1; }));
            EXPECT_EQ(questions.asked().first().title, c.shown->title);
            EXPECT_EQ(questions.asked().first().text, c.shown->text);
            EXPECT_EQ(questions.asked().first().buttons, c.shown->buttons);
        } else {
            EXPECT_EQ(s.top<CommonDialog>(), nullptr);
        }
        bool warned = false;
        for (const QString &line : log.lines())
            warned = warned
                     || (line.contains(QStringLiteral("requestPermission error "))
                         && line.contains(QStringLiteral("INVALID_PERMISSION_STATE")));
        EXPECT_EQ(warned, c.logged);
    }
}

// The first request is parked at the gate, so the second tap meets a running one. The single
// recorded call shows that this tap is dropped, and the empty top at the end shows that it was not
// queued for later either.
TEST(OnDemandView, ASecondTapWhileARequestRunsDoesNothing)
{
    OnDemandScene s;
    testsupport::DialogAnswers questions(s.navigator);
    s.hold = true;
    s.answer = 1;
    // Each tap reaches the channel within its press; the first is held
    // there.
    press(s.view()->authorizeButton());
    press(s.view()->authorizeButton());
    EXPECT_EQ(s.asked.count(QStringLiteral("requestPermission")), 1);
    EXPECT_EQ(s.top<CommonDialog>(), nullptr) << "the second tap shows nothing";
    // Released, the first request's answer shows its message at once.
    s.release.open();
    ASSERT_NE(s.top<CommonDialog>(), nullptr);
    EXPECT_EQ(s.top<CommonDialog>()->title(), QStringLiteral("Location permission required"));
    questions.answers = {std::any()};
    ASSERT_TRUE(spinUntil([&] { return questions.asked().size() == 1; }));
    EXPECT_EQ(s.top<CommonDialog>(), nullptr) << "only the first tap shows its answer";
}

TEST(OnDemandView, Looks)
{
    struct Case
    {
        const char *name;
        QStringList ssids;
        P permission;
        bool selecting;
    };
    // The last name of the second case has 32 characters, the most the dialog lets a user type, so
    // the narrow width shows how a row copes with it.
    const Case cases[] = {
        {"on-demand-empty", {}, P::denied, false},
        {"on-demand-entries",
         {"Home", "Cafe", "Corporate Guest Wireless 5GHz-02"},
         P::granted,
         false},
        {"on-demand-selecting", {"Home", "Cafe", "Office"}, P::denied, true},
    };
    for (const Case &c : cases) {
        for (const int width : {400, 1000}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(width));
            OnDemandScene s(c.ssids, {width, 900});
            s.setPermission(c.permission);
            if (c.selecting) {
                s.view()->toggleSelected(QStringLiteral("Cafe"));
                s.settle();
            }
            s.expectBoth(QStringLiteral("%1-%2").arg(QString::fromLatin1(c.name)).arg(width));
        }
    }
}

TEST(OnDemandView, PermissionDialogsLook)
{
    // The messages come from the application's own dialog service here. The one installed before
    // is put back after the loops, since the installation outlives this test.
    const std::shared_ptr<Dialogs> previous = installDialogs(std::make_shared<DialogService>());
    for (const int answer : {1, 2}) {
        for (const int width : {400, 1000}) {
            SCOPED_TRACE(answer * 10000 + width);
            OnDemandScene s({}, {width, 900});
            s.answer = answer;
            press(s.view()->authorizeButton());
            s.settle();
            s.expectBoth(QStringLiteral("%1-%2").arg(answer == 1 ? QStringLiteral("permission-denied-dialog")
                                                                 : QStringLiteral("permission-guide"))
                             .arg(width));
            // Closes the message while its scene still exists; the settle after it lets the
            // closing finish before the next scene is built.
            QTest::keyClick(s.navigator->currentRoute()->page(), Qt::Key_Escape);
            s.settle();
        }
    }
    (void)installDialogs(previous);
}

} // namespace ondemandviewtest

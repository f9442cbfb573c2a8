/*
 * Checks how the core-status button follows the core, from the plain rules up to a pressed button.
 * The first tests drive the follower, which keeps "connecting" on show for a while, and the
 * functions that choose the form and the restart question. The later ones mount the button through
 * StatusFixture: a status set in the container reaches the button through its host, a press opens
 * a question on the root navigator, the prepared answer closes it, and the restart lands in the
 * shared record. Time moves only by the stepped timers, so the hold ends exactly when a test
 * advances them.
 */
#include "app/common/tasks/timer_source.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/views/dashboard/core_status_button.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"

#include "tests/support/await_task.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_buttons_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corestatustest {

using namespace std::chrono_literals;
using dashboardbuttonstest::Record;
using S = CoreStatus;

// Drives the follower alone, with no widget: one status at 0 ms, a second at 100 ms, then a look
// at 600 ms, by which time the hold must be over.
TEST(CoreStatusFollower, TheConnectingHoldOutlastsAQuickConnectionButNotADrop)
{
    struct Case
    {
        const char *name;
        S after;
        std::chrono::milliseconds at;
        S shownAt100;
        S shownAt600;
    };
    // In the first row connecting comes at 0 ms and connected at 100 ms; the follower still shows
    // connecting at 100 ms and connected at 600 ms. A drop at the same moment is shown at once.
    const Case cases[] = {
        {"connected soon after connecting", S::connected, 100ms, S::connecting, S::connected},
        {"dropped during the hold", S::disconnected, 100ms, S::disconnected, S::disconnected},
        {"still connecting", S::connecting, 100ms, S::connecting, S::connecting},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SteppedTimerSource timers;
        int changes = 0;
        CoreStatusFollower follower(timers, [&changes] { ++changes; });
        EXPECT_EQ(follower.shown(), S::disconnected);
        follower.setStatus(S::connecting);
        EXPECT_TRUE(follower.isHeld());
        timers.advance(c.at);
        follower.setStatus(c.after);
        EXPECT_EQ(follower.shown(), c.shownAt100);
        // Goes on to 600 ms counted from connecting: 100 ms have passed, so 500 ms are left.
        timers.advance(600ms - c.at);
        EXPECT_EQ(follower.shown(), c.shownAt600);
        EXPECT_FALSE(follower.isHeld());
        // The callback reports the end of a hold, not the caller's own setStatus. A drop shows
        // this: what is shown changes twice inside setStatus, and the count stays 0. In the other
        // rows the hold runs out once, even when the status is still connecting.
        EXPECT_EQ(changes, c.after == S::disconnected ? 0 : 1);
    }
}

// The form and the question are plain functions of the status and the texts, so they are checked
// without a button. The tooltip is the same in the three forms.
TEST(CoreStatusFollower, FormsAndQuestions)
{
    const AppLocalizations &texts = currentAppLocalizations();
    struct Case
    {
        S shown;
        CoreStatusFormKind kind;
        CoreStatusIcon icon;
        QString text;
    };
    const Case cases[] = {
        {S::connected, CoreStatusFormKind::round, CoreStatusIcon::check, ""},
        {S::connecting, CoreStatusFormKind::text, CoreStatusIcon::loading, "Connecting…"},
        {S::disconnected, CoreStatusFormKind::text, CoreStatusIcon::restart, "Disconnected"},
    };
    for (const Case &c : cases) {
        const CoreStatusForm form = coreStatusFormOf(c.shown, texts);
        EXPECT_EQ(form.kind, c.kind);
        EXPECT_EQ(form.icon, c.icon);
        EXPECT_EQ(form.text, c.text);
        EXPECT_EQ(form.tooltip, "Core status");
    }
    EXPECT_EQ(restartQuestionOf(S::connected, false, texts)->text, "Are you sure you want to force restart the core?");
    EXPECT_EQ(restartQuestionOf(S::disconnected, false, texts)->text, "Are you sure you want to restart the core?");
    EXPECT_EQ(restartQuestionOf(S::disconnected, false, texts)->title, "Tip");
    // There is no question while connecting, and none when the second argument is true, even for a
    // connected core.
    EXPECT_FALSE(restartQuestionOf(S::connecting, false, texts));
    EXPECT_FALSE(restartQuestionOf(S::connected, true, texts));
}

// The button on a page of the root navigator, over which its questions
// open and are answered from `answers`.
struct StatusFixture
{
    // The order matters: the navigator needs a page before the button can sit on it, and the root
    // scope and the answers must be in place before a press opens a question. The button comes
    // last, with the fixture's own timers.
    StatusFixture()
        : scene("core_status_button", {.overrides = dashboardbuttonstest::recordingActions(record)})
    {
        navigator = scene.mount(new ui::Navigator(&scene.window()), QSize(200, 60));
        auto *page = new QWidget(navigator);
        navigator->add(std::make_unique<ui::PageRoute>(page));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        answers.attach(navigator);
        button = dashboardbuttonstest::watchedCoreStatusButton(page, &timers);
        button->setGeometry(0, 0, 200, 60);
        button->show();
        scene.settle();
    }
    // Lets go of the root navigator first. Left to the reverse order of the members, the scope
    // would outlive `answers`, which is attached to the same navigator.
    ~StatusFixture() { root.reset(); }
    void set(S status) { scene.container().notifier(coreStatusProvider).setValue(status); }
    void press() { QTest::mouseClick(button->pressTarget(), Qt::LeftButton, {}, QPoint(10, 10)); }

    // Stands before `scene`, whose initializer passes it to the overrides; members are built in
    // the order they are declared.
    std::shared_ptr<Record> record = std::make_shared<Record>();
    dashboardbuttonstest::DialogsScope dialogs;
    // Also before `scene`: the button keeps a pointer to these timers, and the scene, which holds
    // the button's window, is destroyed first.
    SteppedTimerSource timers;
    ScreenScene scene;
    ui::Navigator *navigator = nullptr;
    std::unique_ptr<ui::RootNavigatorScope> root;
    testsupport::DialogAnswers answers;
    CoreStatusButton *button = nullptr;
};

// Each row sets the status, presses once and counts what followed: questions asked, restarts
// begun, error notices shown.
TEST(CoreStatusButton, PressesAskTheRightQuestionAndRestartOnlyOnConfirm)
{
    struct Case
    {
        const char *name;
        S status;
        std::any answer;
        bool throws;
        int questions;
        int restarts;
        int errors;
    };
    // The answer is what the question's route gives back: true confirms, false cancels, and an
    // empty std::any stands for a question closed without an answer. A throwing restart still
    // counts as one restart, since the record is raised before the throw.
    const Case cases[] = {
        {"connected, confirmed", S::connected, true, false, 1, 1, 0},
        {"disconnected, confirmed", S::disconnected, true, false, 1, 1, 0},
        {"cancelled", S::disconnected, false, false, 1, 0, 0},
        {"dismissed", S::connected, std::any(), false, 1, 0, 0},
        {"a throwing restart", S::disconnected, true, true, 1, 1, 1},
        {"connecting", S::connecting, true, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StatusFixture fixture;
        // Prepared before the press, so that the question finds its answer waiting.
        fixture.answers.answers = {c.answer};
        fixture.record->restartThrows = c.throws;
        // Connected is reached by way of connecting, with the hold run out first. Otherwise the
        // button would still show connecting at the press and ask nothing.
        if (c.status == S::connected) {
            fixture.set(S::connecting);
            fixture.timers.advance(600ms);
        }
        fixture.set(c.status);
        fixture.scene.settle();
        EXPECT_EQ(fixture.button->tooltip()->message(), "Core status");
        fixture.press();
        // A question is on the navigator as the press returns; none there
        // then, none is asked.
        if (c.questions)
            ASSERT_TRUE(spinUntil([&] { return fixture.answers.asked().size() == c.questions; }));
        else
            EXPECT_EQ(fixture.navigator->routes().size(), 1u);
        // The button resumes from the event loop after the answer: once the
        // posted events are delivered, it has taken the answer.
        fixture.scene.settle();
        const auto &questions = fixture.answers.asked();
        ASSERT_EQ(questions.size(), c.questions);
        if (!questions.isEmpty())
            EXPECT_EQ(questions.first().text, c.status == S::connected
                                                  ? "Are you sure you want to force restart the core?"
                                                  : "Are you sure you want to restart the core?");
        EXPECT_EQ(fixture.record->restarts, c.restarts);
        const auto &notices = fixture.dialogs.dialogs->notices;
        // ASSERT, because the first notice is read just below when one is expected.
        ASSERT_EQ(notices.size(), c.errors);
        if (c.errors) {
            EXPECT_EQ(notices.first().second, MessageLevel::error);
            EXPECT_FALSE(notices.first().first.isEmpty());
        }
    }
}

// The follower's hold seen through the whole button, which must act on the status it shows and not
// on the newer one behind it.
TEST(CoreStatusButton, AQuickConnectionShowsConnectingUntilTheHoldEnds)
{
    StatusFixture fixture;
    fixture.set(S::connecting);
    fixture.timers.advance(100ms);
    fixture.set(S::connected);
    EXPECT_EQ(fixture.button->form().shown, S::connecting);
    // Pressing while held asks nothing: a question would be on the
    // navigator as the press returns.
    fixture.press();
    EXPECT_EQ(fixture.navigator->routes().size(), 1u);
    // 100 ms passed before, so this reaches 600 ms after connecting, and the connected status held
    // back until now comes on show.
    fixture.timers.advance(500ms);
    EXPECT_EQ(fixture.button->form().shown, S::connected);
    EXPECT_EQ(fixture.button->form().kind, CoreStatusFormKind::round);

    // A second connecting starts a new hold, and the drop ends it with no time passing at all.
    fixture.set(S::connecting);
    fixture.set(S::disconnected);
    EXPECT_EQ(fixture.button->form().shown, S::disconnected);
    EXPECT_FALSE(fixture.button->isHeld());
}

} // namespace corestatustest

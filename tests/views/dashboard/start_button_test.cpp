/*
 * Tests the start button from its pure label functions up to the mounted widget. The first test
 * feeds run times straight into the functions that choose the text, the width sample and the next
 * time to show. The others build a ButtonFixture, change providers in its container, settle or
 * advance the scene's clock, and read the button's state back. Presses end in a shared record that
 * counts toggles, so no real start or stop takes place.
 */
#include "app/foundation/text/date_helpers.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/buttons/start_button.h"
#include "app/widgets/navigation/navigation_dock.h"
#include "app/widgets/style/start_button_style.h"
#include "platform/ui/look/measure.h"
#include "platform/ui/motion/motion.h"

#include "tests/support/screen_scene.h"
#include "tests/views/dashboard/dashboard_buttons_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

namespace startbuttontest {

using namespace std::chrono_literals;
using dashboardbuttonstest::Record;
using startbutton::LabelSample;

// Run times are in milliseconds.
constexpr qint64 kHour = 3'600'000;

TEST(StartButtonContent, LabelSampleTextAndNextRunTime)
{
    const AppLocalizations &texts = currentAppLocalizations();
    struct Case
    {
        const char *name;
        bool suspend;
        std::optional<qint64> shown;
        LabelSample sample;
        QString text;
    };
    // The limit lies at 100 hours: 359,999,999 ms is 99 h 59 min 59.999 s, whose fraction is
    // dropped, and one millisecond more needs a third hour digit and the wide sample. Above
    // 999:59:59 the text stays there, as with 1000 hours and 5 seconds. Suspension wins over any
    // run time.
    const Case cases[] = {
        {"nothing", false, std::nullopt, LabelSample::narrow, "00:00:00"},
        {"just under 100 hours", false, 359'999'999, LabelSample::narrow, "99:59:59"},
        {"at 100 hours", false, 360'000'000, LabelSample::wide, "100:00:00"},
        {"past what the text shows", false, 1000 * kHour + 5000, LabelSample::wide, "999:59:59"},
        {"suspended, whatever the run time", true, 360'000'000, LabelSample::suspended, "Suspended…"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startbutton::sampleOf(c.suspend, c.shown), c.sample);
        EXPECT_EQ(startbutton::labelText(c.suspend, c.shown, texts), c.text);
    }
    // The label is measured by these strings and not by its running text, so its width stays the
    // same from second to second and changes only with the sample.
    EXPECT_EQ(startbutton::sampleText(LabelSample::narrow, texts), "99:99:99");
    EXPECT_EQ(startbutton::sampleText(LabelSample::wide, texts), "999:99:99");
    EXPECT_EQ(startbutton::samplePadding(LabelSample::wide), 16);
    EXPECT_EQ(startbutton::samplePadding(LabelSample::suspended), 24);

    // A stop keeps the last time while the label is open or closing.
    using startbutton::nextShownRunTime;
    // The result has two layers: an empty outer optional means leave the shown time alone, while a
    // filled one holding nothing means clear it. So a stop with false changes nothing, and the
    // same stop with true clears the 5000. A new time is passed on, and an equal one counts as no
    // change.
    EXPECT_EQ(nextShownRunTime(5000, std::nullopt, false), std::nullopt);
    EXPECT_EQ(nextShownRunTime(5000, std::nullopt, true), std::make_optional(std::optional<qint64>()));
    EXPECT_EQ(nextShownRunTime(5000, 6000, false), std::optional<std::optional<qint64>>(6000));
    EXPECT_EQ(nextShownRunTime(5000, 5000, true), std::nullopt);
}

// A button with a profile (unless asked otherwise) and recording actions.
struct ButtonFixture
{
    explicit ButtonFixture(bool hasProfile = true, std::optional<qint64> runTime = std::nullopt)
        : scene("start_button", {.overrides = overrides(hasProfile)})
    {
        // Set before the button is made, so the button starts out with this run time instead of
        // changing to it.
        scene.container().notifier(runTimeProvider).setValue(runTime);
        button = scene.mount(dashboardbuttonstest::watchedStartButton(&scene.window()), QSize(240, 80));
    }

    QList<cells::Override> overrides(bool hasProfile)
    {
        QList<cells::Override> list = dashboardbuttonstest::recordingActions(record);
        list.append(profilesProvider.overrideWithValue(hasProfile ? QList<Profile>{Profile{.id = 1}}
                                                                  : QList<Profile>{}));
        return list;
    }

    void setRunTime(std::optional<qint64> runTime)
    {
        scene.container().notifier(runTimeProvider).setValue(runTime);
    }
    // The excluded list holds Cafe either way; only the current SSID switches between a match and
    // none.
    void setSuspend(bool suspend)
    {
        scene.container().notifier(excludeSSIDsProvider).setValue(QList<QString>{QStringLiteral("Cafe")});
        scene.container().notifier(currentSSIDProvider).setValue(suspend ? std::optional<QString>(QStringLiteral("Cafe"))
                                                                         : std::nullopt);
    }
    // Must use the label's own text style, or the widths compared in the tests would not agree.
    double measured(const QString &text)
    {
        return scene.look().measure().computeTextSize(
            {.text = text, .style = scene.look().textTheme().titleMedium.toSoftBold()}).width();
    }
    void press()
    {
        QTest::mouseClick(button->pressTarget(), Qt::LeftButton, {}, QPoint(20, 28));
    }

    // Has to stay above `scene`: members are initialised in the order they are declared, and the
    // scene's initialiser calls overrides(), which reads `record`.
    std::shared_ptr<Record> record = std::make_shared<Record>();
    ScreenScene scene;
    StartButton *button = nullptr;
};

TEST(StartButton, LabelWidthFollowsTheRunTimeSample)
{
    ButtonFixture fixture(true, 1000);
    struct Case
    {
        const char *name;
        qint64 runTime;
        const char *sample;
        QString text;
    };
    // The cases share one button and run in order, so the last one also checks that the label
    // shrinks again from the wide sample to the narrow one.
    const Case cases[] = {
        {"just under 100 hours", 359'999'999, "99:99:99", "99:59:59"},
        {"at 100 hours", 360'000'000, "999:99:99", "100:00:00"},
        {"past 1000 hours", 1200 * kHour, "999:99:99", "999:59:59"},
        {"back under", 5000, "99:99:99", "00:00:05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fixture.setRunTime(c.runTime);
        fixture.scene.settle();
        EXPECT_DOUBLE_EQ(fixture.button->targetLabelWidth(), fixture.measured(c.sample) + 16);
        EXPECT_DOUBLE_EQ(fixture.button->labelWidth(), fixture.button->targetLabelWidth());
        EXPECT_EQ(fixture.button->labelText(), c.text);
        EXPECT_DOUBLE_EQ(fixture.button->expandValue(), 1);
        // The last two terms are the label width checked above; the other 48 are fixed, and the
        // sum is capped at maxWidth.
        EXPECT_NEAR(fixture.button->extendedWidth(),
                    std::min(defaultStartButton.maxWidth, 16 + 24 + 8 + fixture.measured(c.sample) + 16), 1e-9);
    }
}

// Checks a stop in the middle of its animation and at its end: the old time stays readable while
// the label closes, and is dropped only once it is shut.
TEST(StartButton, StoppingClosesTheLabelOverItsDurationWithTheLastRunTime)
{
    ButtonFixture fixture(true, 7 * kHour + 5000);
    // After the scene, which reduces motion for its own length.
    ui::MotionScope motion(false);
    fixture.scene.settle();
    ASSERT_DOUBLE_EQ(fixture.button->expandValue(), 1);
    fixture.setRunTime(std::nullopt);
    // 100 ms is partway through the run, and the 250 ms added below bring it to 350 ms before the
    // scene settles.
    fixture.scene.clock().advance(100ms);
    // Still on its way (the ease-out-back curve overshoots mid-run).
    EXPECT_GT(fixture.button->expandValue(), 0);
    EXPECT_NE(fixture.button->expandValue(), 1);
    EXPECT_EQ(fixture.button->labelText(), "07:00:05");
    EXPECT_EQ(fixture.button->shownRunTime(), 7 * kHour + 5000);
    fixture.scene.clock().advance(250ms);
    fixture.scene.settle();
    EXPECT_DOUBLE_EQ(fixture.button->expandValue(), 0);
    EXPECT_EQ(fixture.button->shownRunTime(), std::nullopt);
    EXPECT_DOUBLE_EQ(fixture.button->extendedWidth(), defaultStartButton.minWidth);
    // The icon morphed back to play.
    EXPECT_NEAR(fixture.button->morphValue(), 0, 1e-9);
}

TEST(StartButton, SuspendedShowsItsTextWidthAndSignalAndStaysClosedWithoutARun)
{
    struct Case
    {
        const char *name;
        std::optional<qint64> runTime;
        double expand;
        double signal;
    };
    // Text and width follow the suspension in both cases, but the label opens and the signal icon
    // shows only while there is a run time.
    const Case cases[] = {
        {"running", 90'000, 1, 1},
        {"stopped", std::nullopt, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ButtonFixture fixture(true, c.runTime);
        fixture.setSuspend(true);
        fixture.scene.settle();
        EXPECT_EQ(fixture.button->labelText(), "Suspended…");
        EXPECT_DOUBLE_EQ(fixture.button->targetLabelWidth(), fixture.measured("Suspended…") + 24);
        EXPECT_DOUBLE_EQ(fixture.button->expandValue(), c.expand);
        EXPECT_DOUBLE_EQ(fixture.button->suspendedIconValue(), c.signal);
        fixture.setSuspend(false);
        fixture.scene.settle();
        EXPECT_DOUBLE_EQ(fixture.button->suspendedIconValue(), 0);
        // Both cases return to the narrow sample: 90,000 ms is 00:01:30, and no run time is
        // measured as 00:00:00 would be.
        EXPECT_DOUBLE_EQ(fixture.button->targetLabelWidth(), fixture.measured("99:99:99") + 16);
    }
}

TEST(StartButton, EachPressTogglesOnceAndWithoutProfileNothingIsPressable)
{
    ButtonFixture fixture;
    fixture.press();
    EXPECT_EQ(fixture.record->toggles, 1);
    fixture.press();
    EXPECT_EQ(fixture.record->toggles, 2);

    // A second fixture has its own record, so its count starts at zero whatever the first one did.
    ButtonFixture none(false);
    EXPECT_TRUE(none.button->isPlaceholder());
    EXPECT_FALSE(none.button->pressTarget()->isVisible());
    EXPECT_TRUE(none.button->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Calls the handler directly, past the hidden press target, to show that the handler itself
    // does nothing without a profile.
    none.button->handleSwitchStart();
    EXPECT_EQ(none.record->toggles, 0);
}

TEST(StartButton, InTheDockItIsTheRoundButtonWithTheIconAlone)
{
    ButtonFixture fixture(true, 5000);
    auto *host = new QWidget(&fixture.scene.window());
    // Marks the host as a dock, so the button made under it takes the docked form; the fixture's
    // own button lies outside this host.
    new DockedMarker(host);
    auto *docked = dashboardbuttonstest::watchedStartButton(host);
    fixture.scene.mount(host, QSize(80, 80));
    docked->setGeometry(0, 0, 56, 56);
    fixture.scene.settle();
    EXPECT_TRUE(docked->isDockedForm());
    // The middle of the 56 by 56 button. The toggle lands in the fixture's record because both
    // buttons live in the same scene.
    QTest::mouseClick(docked->pressTarget(), Qt::LeftButton, {}, QPoint(28, 28));
    EXPECT_EQ(fixture.record->toggles, 1);
}

} // namespace startbuttontest

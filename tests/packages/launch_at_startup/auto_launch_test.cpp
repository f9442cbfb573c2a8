/*
 * Checks how launch-at-startup requests become calls to the host and how the host's answers come
 * back. A fake host supplies answers, errors or held calls by method name and records what it was
 * asked. Reading and setting are awaited and pass failures on, while a status update reads first,
 * starts a change if needed and leaves that change's outcome to the log.
 */
#include "packages/launch_at_startup/auto_launch.h"

#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

const QString isEnabled = QStringLiteral("launchAtStartupIsEnabled");
const QString setEnabled = QStringLiteral("launchAtStartupSetEnabled");

class AutoLaunchTest : public ::testing::Test
{
protected:
    // Must stay declared before autoLaunch, which is built from host.app() and destroyed first.
    FakeHost host{"launch_at_startup"};
    AutoLaunch autoLaunch{host.app()};
};

TEST_F(AutoLaunchTest, ReadsAndSetsTheHostsState)
{
    host.answers[isEnabled] = true;
    EXPECT_TRUE(awaitTask(autoLaunch.isEnable()));
    host.answers[isEnabled] = false;
    EXPECT_FALSE(awaitTask(autoLaunch.isEnable()));

    host.answers[setEnabled] = true;
    EXPECT_TRUE(awaitTask(autoLaunch.enable()));
    // The result is the host's own answer, not a sign that the call went through, so a false from
    // the host comes back as false.
    host.answers[setEnabled] = false;
    EXPECT_FALSE(awaitTask(autoLaunch.disable()));
    const auto sets = host.callsOf(setEnabled);
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].argument, QVariant(QVariantMap{{"setEnabledValue", true}}));
    EXPECT_EQ(sets[1].argument, QVariant(QVariantMap{{"setEnabledValue", false}}));
}

TEST_F(AutoLaunchTest, AnswersThatAreNoBooleanAndHostErrorsFail)
{
    // QVariant would convert 1 and "true" to a boolean, so these show that the answer's type is
    // checked and not just its value.
    for (const QVariant &answer : {QVariant(), QVariant(1), QVariant("true")}) {
        host.answers[isEnabled] = answer;
        host.answers[setEnabled] = answer;
        EXPECT_THROW(awaitTask(autoLaunch.isEnable()), ChannelTypeError) << answer.toString().toStdString();
        EXPECT_THROW(awaitTask(autoLaunch.enable()), ChannelTypeError) << answer.toString().toStdString();
    }
    host.errors.emplace_back(isEnabled, ChannelError("io", "cannot read the autostart folder"));
    EXPECT_THROW(awaitTask(autoLaunch.isEnable()), ChannelError);
    EXPECT_THROW(awaitTask(autoLaunch.updateStatus(true)), ChannelError);
    // The three set calls are the loop's, one for each answer. The failed read in
    // updateStatus(true) ended the update before it could add a fourth.
    EXPECT_EQ(host.callsOf(setEnabled).size(), 3);
}

TEST_F(AutoLaunchTest, UpdateStatusChangesOnlyWhatDiffersAndDoesNotWait)
{
    host.answers[isEnabled] = true;
    awaitTask(autoLaunch.updateStatus(true));
    EXPECT_EQ(host.methods(), QStringList{isEnabled});

    // The change is started and the update finishes while the host still
    // holds it; how the change ends is only logged.
    host.held.insert(setEnabled);
    awaitTask(autoLaunch.updateStatus(false));
    const auto sets = host.callsOf(setEnabled);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets[0].argument, QVariant(QVariantMap{{"setEnabledValue", false}}));
    // Capturing starts before the release, since the failure is logged once the held call is
    // answered. Nothing awaits that change, hence the spinning below.
    LogCapture log;
    host.release(setEnabled, "done");
    ASSERT_TRUE(spinUntil([&] { return !log.lines().isEmpty(); }));
    EXPECT_EQ(log.lines(),
              QStringList{"[APP] launch at startup update failed: launchAtStartupSetEnabled answered no boolean"});
}

} // namespace

/*
 * Checks the launch-at-startup channel by calling it from the application's end, first over a
 * recording login item and then over the real XDG autostart entry. The first fixture supplies the
 * channel pair and the call helpers. The second derives from it and points XDG_CONFIG_HOME at a
 * temporary folder, so that a test may create, remove and block the entry there.
 */
#include "host/launch_at_startup.h"

#include "platform/autostart/xdg_autostart.h"
#include "tests/host/host_test_support.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// The channel over a login item, called from the application's end.
class LaunchAtStartupTest : public ::testing::Test
{
protected:
    MethodChannel::Pair channel = MethodChannel::makePair("launch_at_startup");

    QVariant call(const QString &method, const QVariant &argument = {})
    {
        return awaitTask(channel.app->invokeMethod(method, argument));
    }
    ChannelError failure(const QString &method, const QVariant &argument = {})
    {
        return failureOf(*channel.app, method, argument);
    }
    static QVariantMap wanted(bool value) { return {{"setEnabledValue", value}}; }
};

TEST_F(LaunchAtStartupTest, CallsWithoutAnArgumentMapChangeNothing)
{
    RecordingLoginItem item;
    LaunchAtStartupChannel answering(*channel.host, item);
    // An argument that is no map is answered with an invalid QVariant, not with an error, and the
    // login item is left alone.
    for (const QVariant &argument : {QVariant(), QVariant(true), QVariant("on")})
        EXPECT_FALSE(call("launchAtStartupSetEnabled", argument).isValid());
    EXPECT_TRUE(item.changes.isEmpty());

    // A map with a value of the wrong type is an error: 1 is an integer, not a bool, and is not
    // converted. The message names the method and the key.
    const ChannelError error = failure("launchAtStartupSetEnabled", QVariantMap{{"setEnabledValue", 1}});
    EXPECT_EQ(error.code(), "bad_args");
    EXPECT_EQ(error.message(), "launchAtStartupSetEnabled: setEnabledValue");
    EXPECT_TRUE(item.changes.isEmpty());

    // Method names match exactly: "launchAtStartupIsenabled" differs from the real name in one
    // letter's case.
    for (const char *method : {"launchAtStartupIsenabled", "isEnabled"})
        EXPECT_EQ(failure(method).code(), channelcodes::notImplemented) << method;
}

// A fresh config home for each test, holding the real autostart entry.
class LaunchAtStartupEntryTest : public LaunchAtStartupTest
{
protected:
    QTemporaryDir config{testenv::homeDir() + "/config-XXXXXX"};
    // Read while the fixture is constructed, before SetUp() replaces the variable, so TearDown()
    // can put the old value back.
    QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    XdgAutostart item{"/opt/larkmoor/larkmoor"};
    // Declared after the item it refers to, so it is destroyed before it.
    LaunchAtStartupChannel answering{*channel.host, item};

    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit()); }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }
};

TEST_F(LaunchAtStartupEntryTest, TheEntryFollowsTheSwitchAndRemovalsByHand)
{
    EXPECT_EQ(call("launchAtStartupIsEnabled"), false);
    EXPECT_FALSE(call("launchAtStartupSetEnabled", wanted(true)).isValid());
    EXPECT_TRUE(QFile::exists(item.entryPath()));
    EXPECT_EQ(call("launchAtStartupIsEnabled"), true);

    // The entry is removed behind the channel's back: the answer must come from the file, not from
    // a remembered switch.
    ASSERT_TRUE(QFile::remove(item.entryPath()));
    EXPECT_EQ(call("launchAtStartupIsEnabled"), false);

    call("launchAtStartupSetEnabled", wanted(true));
    call("launchAtStartupSetEnabled", wanted(false));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(call("launchAtStartupIsEnabled"), false);
}

TEST_F(LaunchAtStartupEntryTest, AnEntryThatCannotBeWrittenIsAnErrorReply)
{
    // A file where the autostart folder belongs: no one can write there.
    QFile blocker(config.path() + "/autostart");
    // Opening for writing creates the file, which then holds the name the folder needs.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const ChannelError error = failure("launchAtStartupSetEnabled", wanted(true));
    EXPECT_EQ(error.code(), "login_item_failed");
    EXPECT_TRUE(error.message().contains(config.path() + "/autostart")) << error.message().toStdString();
    EXPECT_EQ(call("launchAtStartupIsEnabled"), false);
}

} // namespace

/*
 * Checks how the manager turns the host's loose answers into a permission, a network name or an
 * error. A FakeHost supplies the raw values; each test sets an answer, awaits a call and compares
 * the result. Null is a valid answer for both kinds of call, while a wrong type is a
 * ChannelTypeError.
 */
#include "packages/wifi_ssid/wifi_ssid_manager.h"

#include "packages/channel/method_channel.h"
#include "tests/support/await_task.h"
#include "tests/support/fake_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class WifiSsidManagerTest : public ::testing::Test
{
protected:
    FakeHost host{"wifi_ssid"};
    WifiSsidManager manager{host.app()};
};

TEST_F(WifiSsidManagerTest, PermissionAnswersDecodeForBothCalls)
{
    struct Case
    {
        QVariant answer;
        WifiSsidPermission permission;
    };
    // Null counts as denied, not as an error. The value 2 is tried as int and as qint64, since the
    // integer's width must not matter.
    const QList<Case> cases{
        {0, WifiSsidPermission::granted},
        {1, WifiSsidPermission::denied},
        {QVariant(), WifiSsidPermission::denied},
        {2, WifiSsidPermission::permanentlyDenied},
        {qint64(2), WifiSsidPermission::permanentlyDenied},
    };
    for (const Case &c : cases) {
        host.answers["checkPermission"] = c.answer;
        host.answers["requestPermission"] = c.answer;
        EXPECT_EQ(awaitTask(manager.checkPermission()), c.permission) << c.answer.toString().toStdString();
        EXPECT_EQ(awaitTask(manager.requestPermission()), c.permission) << c.answer.toString().toStdString();
    }
    // Nothing is cached: every call asked the host.
    EXPECT_EQ(host.callsOf("checkPermission").size(), cases.size());
}

// An integer outside 0 to 2 fails with a fixed code and carries the raw answer in its details. The
// text "0" is not converted to granted but fails by type.
TEST_F(WifiSsidManagerTest, OtherPermissionAnswersFail)
{
    for (const QVariant &answer : {QVariant(3), QVariant(-1)}) {
        host.answers["checkPermission"] = answer;
        try {
            awaitTask(manager.checkPermission());
            // Reached only when the await did not throw; without it, a call that wrongly succeeds
            // would pass unnoticed.
            ADD_FAILURE() << "no failure for " << answer.toInt();
        } catch (const ChannelError &error) {
            EXPECT_EQ(error.code(), "INVALID_PERMISSION_STATE");
            EXPECT_EQ(error.message(), "Native wifi_ssid returned an invalid permission state.");
            EXPECT_EQ(error.details(), answer);
        }
    }
    host.answers["checkPermission"] = "0";
    EXPECT_THROW(awaitTask(manager.checkPermission()), ChannelTypeError);
    host.errors.emplace_back("requestPermission", ChannelError("busy", "a request is open"));
    EXPECT_THROW(awaitTask(manager.requestPermission()), ChannelError);
}

// An empty name stays distinct from no name: null gives nullopt, "" gives an empty string.
TEST_F(WifiSsidManagerTest, TheNetworkNameIsTextOrNone)
{
    EXPECT_EQ(awaitTask(manager.getSsid()), std::nullopt);
    host.answers["getSsid"] = "";
    EXPECT_EQ(awaitTask(manager.getSsid()), std::optional<QString>(""));
    host.answers["getSsid"] = "Home Wi-Fi";
    EXPECT_EQ(awaitTask(manager.getSsid()), std::optional<QString>("Home Wi-Fi"));
    host.answers["getSsid"] = 5;
    EXPECT_THROW(awaitTask(manager.getSsid()), ChannelTypeError);
}

} // namespace

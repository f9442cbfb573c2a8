/*
 * Checks how the name of the joined network is taken from the output of `nmcli`, first on the
 * parser alone and then through the "wifi_ssid" channel. For the channel tests a shell script
 * named `nmcli` is placed first on PATH, so `getSsid` goes through finding the program, its exit
 * code and the parsing. PATH belongs to the whole process, so the fixture saves it before the
 * change and puts it back once the plug-in is gone.
 */
#include "host/wifi_ssid/nmcli_ssid.h"
#include "host/wifi_ssid/wifi_ssid_plugin.h"

#include "tests/host/host_test_support.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using hostwifi::WifiSsidPlugin;

TEST(NmcliOutputTest, TheFirstActiveNamedLineGivesTheName)
{
    // A backslash makes the next character literal, and a bare colon ends the name. In `a\\:b` the
    // two backslashes give one, the colon after them is therefore bare, and the name is `a\`. An
    // active line with an empty name is passed over in favour of a later one.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"yes:Home\\:Net\n", "Home:Net"},
        {"no:Cafe\nno:Home\n", std::nullopt},
        {"no:Cafe\nyes:Office\nyes:Other\n", "Office"},
        {"", std::nullopt},
        {"yes:\nyes:Second\n", "Second"},
        {"yes:\n", std::nullopt},
        {"yes:back\\\\slash\\:\n", "back\\slash:"},
        {"yes:a\\\\:b", "a\\"},
        {"no:yes:Tricky\n", std::nullopt},
        {"yes:Caf\xc3\xa9 \xe2\x98\x95", QString::fromUtf8("Caf\xc3\xa9 \xe2\x98\x95")},
        {"yes", std::nullopt},
    };
    for (const auto &[output, expected] : cases)
        EXPECT_EQ(nmcli::activeSsid(output), expected) << output;
}

// The plug-in on a channel of its own, with a fake `nmcli` first on PATH.
// The fake answers only the exact call the plug-in must make, with
// untranslated words.
class WifiSsidPluginTest : public ::testing::Test
{
protected:
    QTemporaryDir bin{testenv::homeDir() + "/bin-XXXXXX"};
    QByteArray previousPath = qgetenv("PATH");
    TestRegistrar registrar{nullptr};
    std::unique_ptr<WifiSsidPlugin> plugin = WifiSsidPlugin::registerWith(registrar);
    MethodChannel &app = registrar.appEnd("wifi_ssid");

    void SetUp() override { qputenv("PATH", bin.path().toLocal8Bit() + ':' + previousPath); }
    void TearDown() override
    {
        plugin.reset();
        qputenv("PATH", previousPath);
    }

    void fakeNmcli(const QByteArray &output, int exitCode)
    {
        // The output goes through a file, so that its backslashes and quotes need no shell
        // quoting.
        QFile data(bin.filePath("output"));
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(output);
        data.close();
        QFile script(bin.filePath("nmcli"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // A call with other arguments or another locale exits with 2 before printing, which the
        // tests see as a missing name.
        script.write("#!/bin/sh\n"
                     "[ \"$*\" = '-t -f active,ssid dev wifi' ] && [ \"$LC_ALL\" = C.UTF-8 ] || exit 2\n"
                     "/bin/cat '" + data.fileName().toLocal8Bit() + "'\n"
                     "exit " + QByteArray::number(exitCode) + "\n");
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QVariant call(const QString &method) { return awaitTask(app.invokeMethod(method)); }
};

TEST_F(WifiSsidPluginTest, TheNameComesFromTheActiveLine)
{
    struct Case
    {
        const char *output;
        int exitCode;
        QVariant expected;
    };
    // The last case names a network but exits with 8: a failed run gives no name, whatever it
    // printed.
    const Case cases[] = {
        {"no:Cafe\nyes:Home\\:Net\n", 0, "Home:Net"},
        {"no:Cafe\nno:Home\n", 0, QVariant()},
        // Wi-Fi switched off lists nothing.
        {"", 0, QVariant()},
        {"yes:Home\n", 8, QVariant()},
    };
    for (const Case &c : cases) {
        fakeNmcli(c.output, c.exitCode);
        EXPECT_EQ(call("getSsid"), c.expected) << c.output;
    }
}

TEST_F(WifiSsidPluginTest, OverlappingReadsAreEachAnswered)
{
    fakeNmcli("yes:Home\n", 0);
    // A QCoro task starts running when it is called, so both reads are under way before the first
    // is awaited.
    QCoro::Task<QVariant> first = app.invokeMethod("getSsid");
    QCoro::Task<QVariant> second = app.invokeMethod("getSsid");
    EXPECT_EQ(awaitTask(std::move(first)), "Home");
    EXPECT_EQ(awaitTask(std::move(second)), "Home");
}

TEST_F(WifiSsidPluginTest, WithoutNmcliThereIsNoName)
{
    // The directory is still empty in this test, so an `nmcli` installed on the machine is not
    // found either.
    qputenv("PATH", bin.path().toLocal8Bit());
    const QVariant answer = call("getSsid");
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(answer.typeId(), QMetaType::UnknownType);
}

TEST_F(WifiSsidPluginTest, PermissionIsAlwaysGrantedAndOtherNamesAreNotMethods)
{
    for (const char *method : {"checkPermission", "requestPermission", "requestPermission"}) {
        const QVariant answer = call(method);
        // QVariant compares numbers across types, so a 0.0 would pass the value check alone.
        EXPECT_EQ(answer.typeId(), QMetaType::Int) << method;
        EXPECT_EQ(answer, 0) << method;
    }
    for (const char *method : {"GetSsid", "getSSID", "checkpermission", "getBssid"})
        EXPECT_EQ(failureOf(app, method).code(), channelcodes::notImplemented) << method;
}

} // namespace

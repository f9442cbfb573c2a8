// larkmoor-networksetup as the setter runs it: a real child process over the
// desktop's proxy settings, kept by GSettings' keyfile backend in a private
// config home and read back with `gsettings`.

#include "tests/support/file_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The build passes in the path of the tool as a macro.
const QString networkSetupTool = QStringLiteral(LARKMOOR_NETWORKSETUP_TOOL);
const QString listHeader = QStringLiteral("An asterisk (*) denotes that a network service is disabled.");

// What one child process left behind. The exit code stays -1 when the child did not start, crashed
// or ran out of time, which matches neither the 0 nor the 1 the tests expect.
struct ToolRun
{
    int exitCode = -1;
    QString output;
    QString errorOutput;
};

// Gives each test a temporary home for settings and state, and runs the tool and gsettings as
// children with the same environment. What the tool writes is therefore what read() sees, and the
// settings of the desktop running the tests stay out of it. Tests change `environment` before a
// run to alter the conditions.
class NetworkSetupToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Left over from the caller's shell, these would switch the tool to recording or make it
        // fail on purpose. NetworkSetupRecordingTest sets them itself.
        environment.remove(QStringLiteral("LARKMOOR_NETWORKSETUP_LOG"));
        environment.remove(QStringLiteral("LARKMOOR_NETWORKSETUP_SERVICES"));
        environment.remove(QStringLiteral("LARKMOOR_NETWORKSETUP_FAIL_AT"));
        // With the keyfile backend GSettings writes below XDG_CONFIG_HOME, to the file
        // storedSettings() reads.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    }

    ToolRun run(const QString &program, const QStringList &arguments) const
    {
        QProcess child;
        child.setProcessEnvironment(environment);
        // A child that reads standard input gets its end at once instead of waiting for the time
        // limit.
        child.setStandardInputFile(QProcess::nullDevice());
        child.start(program, arguments);
        ToolRun result;
        // The wait also fails when the program could not be started. The result is then returned
        // with its -1 and empty texts.
        if (!child.waitForFinished(60'000) || child.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = child.exitCode();
        result.output = QString::fromUtf8(child.readAllStandardOutput());
        result.errorOutput = QString::fromUtf8(child.readAllStandardError());
        return result;
    }

    ToolRun tool(const QStringList &arguments) const { return run(networkSetupTool, arguments); }

    // Runs each command and expects it to succeed.
    void runAll(const QList<QStringList> &commands) const
    {
        // A failed command is reported but does not end the loop, so the later ones still run.
        for (const QStringList &command : commands) {
            const ToolRun result = tool(command);
            EXPECT_EQ(result.exitCode, 0) << command.join(' ').toStdString() << ": " << result.errorOutput.toStdString();
        }
    }

    // A key as `gsettings get` prints it, e.g. 'manual', 7890 or ['a', 'b'].
    QString read(const QString &schema, const QString &key) const
    {
        // The exit code is dropped here: a failed read shows as an empty or wrong text in the
        // caller's comparison.
        return run(gsettings, {QStringLiteral("get"), schema, key}).output.trimmed();
    }
    QString proxyKey(const QString &key) const { return read(QStringLiteral("org.gnome.system.proxy"), key); }
    QString childKey(const QString &child, const QString &key) const
    {
        return read(QStringLiteral("org.gnome.system.proxy.") + child, key);
    }

    // Skips the test, with a message, where the desktop schema is missing.
    bool desktopSchemaMissing() const
    {
        if (gsettings.isEmpty())
            return true;
        // Asking for the keys of the socks child fails where the schema is not installed. A run
        // that gives -1 counts as missing too.
        return run(gsettings, {QStringLiteral("list-keys"), QStringLiteral("org.gnome.system.proxy.socks")}).exitCode
            != 0;
    }

    QByteArray storedSettings() const { return filetest::contentOf(configHome + "/glib-2.0/settings/keyfile"); }
    QByteArray storedState() const { return filetest::contentOf(statePath); }

    // Comes before the paths because members are initialised in the order they are declared:
    // configHome and stateHome need the folder, and statePath needs stateHome.
    QTemporaryDir dir;
    QString configHome = dir.filePath("config");
    QString stateHome = dir.filePath("state");
    QString statePath = stateHome + "/larkmoor/networksetup.ini";
    QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in; inside a
// helper it would leave the test running.
#define SKIP_WITHOUT_DESKTOP_SCHEMA()                                                                                  \
    if (desktopSchemaMissing())                                                                                        \
    GTEST_SKIP() << "skipped: the GSettings schema org.gnome.system.proxy (gsettings-desktop-schemas) or the gsettings " \
                    "command is missing"

// Addresses and the bypass list go in first and the switches follow, since an address alone does
// not turn a proxy on. The first command is also used by itself where a test needs just one valid
// change.
const QList<QStringList> startCommands{
    {"-setwebproxy", "Desktop", "127.0.0.1", "7890"},
    {"-setsecurewebproxy", "Desktop", "127.0.0.1", "7890"},
    {"-setsocksfirewallproxy", "Desktop", "127.0.0.1", "7890"},
    {"-setproxybypassdomains", "Desktop", "localhost", "*.local"},
    {"-setwebproxystate", "Desktop", "on"},
    {"-setsecurewebproxystate", "Desktop", "on"},
    {"-setsocksfirewallproxystate", "Desktop", "on"},
};

// Switching the automatic proxy off is accepted although switching it on is refused. "Empty"
// stands for a bypass list without entries.
const QList<QStringList> stopCommands{
    {"-setautoproxystate", "Desktop", "off"},
    {"-setwebproxystate", "Desktop", "off"},
    {"-setsecurewebproxystate", "Desktop", "off"},
    {"-setsocksfirewallproxystate", "Desktop", "off"},
    {"-setproxybypassdomains", "Desktop", "Empty"},
};

TEST_F(NetworkSetupToolTest, ListsTheDesktopAsTheOneServiceWhereItsSchemaIsInstalled)
{
    SKIP_WITHOUT_DESKTOP_SCHEMA();
    const ToolRun listing = tool({"-listallnetworkservices"});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_EQ(listing.output, listHeader + "\nDesktop\n");

    // No schema in the data folders: the header alone, and nothing to set.
    const QString noData = dir.filePath("no-data");
    // Puts a file in the folder so that it exists but holds no schema.
    filetest::put(noData + "/.keep", {});
    // Both variables are set and not removed: when they are unset GLib falls back to default
    // folders such as /usr/share, where the schema may well be installed.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), noData);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), noData);
    EXPECT_EQ(tool({"-listallnetworkservices"}).output, listHeader + "\n");
    // The same command succeeds in the other tests, so the missing schema is the only reason for
    // this refusal.
    const ToolRun set = tool(startCommands[0]);
    EXPECT_EQ(set.exitCode, 1);
    EXPECT_TRUE(set.errorOutput.contains("\"Desktop\" is not a network service")) << set.errorOutput.toStdString();
}

TEST_F(NetworkSetupToolTest, StartPointsTheDesktopAtThePortAndStopClearsIt)
{
    SKIP_WITHOUT_DESKTOP_SCHEMA();
    runAll(startCommands);
    EXPECT_EQ(proxyKey("mode"), "'manual'");
    // The list is replaced as a whole and keeps the order of the arguments.
    EXPECT_EQ(proxyKey("ignore-hosts"), "['localhost', '*.local']");
    for (const QString child : {"http", "https", "socks"}) {
        EXPECT_EQ(childKey(child, "host"), "'127.0.0.1'") << child.toStdString();
        EXPECT_EQ(childKey(child, "port"), "7890") << child.toStdString();
    }

    runAll(stopCommands);
    EXPECT_EQ(proxyKey("mode"), "'none'");
    // An empty array has no element to tell its type, so gsettings prints the type in front: "as"
    // is an array of strings.
    EXPECT_EQ(proxyKey("ignore-hosts"), "@as []");
    for (const QString child : {"http", "https", "socks"})
        EXPECT_EQ(childKey(child, "host"), "''") << child.toStdString();
}

// The schema has no switch per proxy, so one that is off has no host; its
// values wait in the state file until it is switched on again.
TEST_F(NetworkSetupToolTest, AProxySwitchedOffStepsAsideAndComesBackWithItsValues)
{
    SKIP_WITHOUT_DESKTOP_SCHEMA();
    // The web proxy gets its address but no switch, while the socks proxy gets both. Only socks
    // may show up in the settings, and it alone is enough for the mode to be manual.
    runAll({{"-setwebproxy", "Desktop", "10.0.0.1", "3128"},
            {"-setsocksfirewallproxy", "Desktop", "127.0.0.1", "7890"},
            {"-setsocksfirewallproxystate", "Desktop", "on"}});
    EXPECT_EQ(proxyKey("mode"), "'manual'");
    EXPECT_EQ(childKey("socks", "host"), "'127.0.0.1'");
    EXPECT_EQ(childKey("http", "host"), "''");

    runAll({{"-setwebproxystate", "Desktop", "on"}});
    EXPECT_EQ(childKey("http", "host"), "'10.0.0.1'");
    EXPECT_EQ(childKey("http", "port"), "3128");

    runAll({{"-setsocksfirewallproxystate", "Desktop", "off"}});
    // The mode belongs to all the proxies together: http is still on, so it stays manual until the
    // last one goes off.
    EXPECT_EQ(proxyKey("mode"), "'manual'");
    EXPECT_EQ(childKey("socks", "host"), "''");
    // The switch word is read without regard to case.
    runAll({{"-setwebproxystate", "Desktop", "OFF"}});
    EXPECT_EQ(proxyKey("mode"), "'none'");
}

TEST_F(NetworkSetupToolTest, BadCommandsFailWithOneLineAndChangeNothing)
{
    // The test is not skipped without the schema, since bad commands have to fail there too. With
    // it, the start commands run first so that there are settings and state to lose.
    const bool desktop = !desktopSchemaMissing();
    if (desktop)
        runAll(startCommands);
    // Both files are compared byte for byte after the loop, so a single rejected command that
    // wrote something is enough to fail the test.
    const QByteArray settingsBefore = storedSettings();
    const QByteArray stateBefore = storedState();

    // Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside, and "+80" and
    // "80a" show that nothing but digits is taken. A host may be neither empty nor contain a
    // space. The last case has a good domain before the bad one: the list is refused as a whole.
    const QList<QStringList> cases{
        {},
        {"-frobnicate", "Desktop"},
        {"-listallnetworkservices", "Desktop"},
        {"-setwebproxy", "Desktop", "127.0.0.1"},
        {"-setwebproxy", "Desktop", "127.0.0.1", "7890", "extra"},
        {"-setwebproxy", "Desktop", "127.0.0.1", "0"},
        {"-setwebproxy", "Desktop", "127.0.0.1", "65536"},
        {"-setwebproxy", "Desktop", "127.0.0.1", "+80"},
        {"-setwebproxy", "Desktop", "127.0.0.1", "80a"},
        {"-setwebproxy", "Desktop", "two words", "80"},
        {"-setwebproxy", "Desktop", "", "80"},
        {"-setwebproxy", "Wi-Fi", "127.0.0.1", "80"},
        {"-setwebproxy", "", "127.0.0.1", "80"},
        {"-setsocksfirewallproxystate", "Desktop", "maybe"},
        {"-setsocksfirewallproxystate", "Desktop"},
        {"-setautoproxystate", "Desktop", "on"},
        {"-setproxybypassdomains", "Desktop"},
        {"-setproxybypassdomains", "Desktop", "ok.example", "two\nlines"},
    };
    for (const QStringList &arguments : cases) {
        const std::string name = arguments.join(" ").toStdString();
        const ToolRun result = tool(arguments);
        EXPECT_EQ(result.exitCode, 1) << name;
        EXPECT_TRUE(result.output.isEmpty()) << name;
        EXPECT_TRUE(result.errorOutput.startsWith("larkmoor-networksetup: ")) << name;
        // Exactly one line break, even for the argument that contains one itself.
        EXPECT_EQ(result.errorOutput.count('\n'), 1) << name << ": " << result.errorOutput.toStdString();
    }
    EXPECT_EQ(storedSettings(), settingsBefore);
    EXPECT_EQ(storedState(), stateBefore);
    if (desktop) {
        EXPECT_EQ(proxyKey("mode"), "'manual'");
    }
}

TEST_F(NetworkSetupToolTest, AStateFileThatCannotBeReadIsReportedAndKept)
{
    SKIP_WITHOUT_DESKTOP_SCHEMA();
    // In turn: text that does not parse, a port that is not a number, and a switch that is neither
    // on nor off.
    const QByteArray cases[] = {
        "not a key file",
        "[Desktop]\nweb-port=many\n",
        "[Desktop]\nsocks-on=perhaps\n",
    };
    for (const QByteArray &content : cases) {
        filetest::put(statePath, content);
        // The command concerns the web proxy, yet a bad socks-on entry stops it as well: the whole
        // state file is checked, not just the entries in use.
        const ToolRun result = tool({"-setwebproxystate", "Desktop", "on"});
        EXPECT_EQ(result.exitCode, 1) << content.constData();
        EXPECT_TRUE(result.errorOutput.contains("state file")) << result.errorOutput.toStdString();
        EXPECT_EQ(result.errorOutput.count('\n'), 1) << result.errorOutput.toStdString();
        // The content is kept as it was, so the tool neither resets the file nor writes its own
        // values over it.
        EXPECT_EQ(storedState(), content);
    }
    // No settings file has appeared: the state is read before any setting is written, and a
    // failure there ends the command.
    EXPECT_EQ(storedSettings(), QByteArray("<missing>"));
}

TEST_F(NetworkSetupToolTest, TheStateFileIsOwnerOnly)
{
    SKIP_WITHOUT_DESKTOP_SCHEMA();
    // One command is enough to create the folder and the file. The modes are octal: read and write
    // for the owner, plus search on the folder.
    runAll({startCommands[0]});
    EXPECT_EQ(filetest::modeOf(statePath), 0600);
    EXPECT_EQ(filetest::modeOf(stateHome + "/larkmoor"), 0700);
}

// GIO's memory backend keeps nothing: a write there must not pass for done.
TEST_F(NetworkSetupToolTest, SettingsThatWouldNotBeKeptFail)
{
    SKIP_WITHOUT_DESKTOP_SCHEMA();
    // Replaces the keyfile backend chosen in SetUp() for this test alone.
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    const ToolRun result = tool({"-setwebproxystate", "Desktop", "on"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errorOutput.contains("not stored")) << result.errorOutput.toStdString();
    // The state file must not appear either, or it would record a switch that the desktop never
    // received.
    EXPECT_FALSE(filetest::exists(statePath));
}

// The interfaces of this machine but the loopback.
QStringList machineInterfaces()
{
    QStringList names = QDir("/sys/class/net").entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll("lo");
    return names;
}

// DNS services come from the network interfaces and not from the desktop schema, so this test runs
// without it. Where there is only the loopback the loop has nothing to check, and the header and
// the missing "lo" remain.
TEST_F(NetworkSetupToolTest, ListsEveryInterfaceAsADnsService)
{
    const ToolRun listing = tool({"-listnetworkserviceorder"});
    EXPECT_EQ(listing.exitCode, 0);
    EXPECT_TRUE(listing.output.startsWith(listHeader + "\n"));
    for (const QString &name : machineInterfaces())
        EXPECT_TRUE(listing.output.contains("(Hardware Port: " + name + ", Device: " + name + ")\n"))
            << name.toStdString();
    EXPECT_FALSE(listing.output.contains("Device: lo)"));
}

TEST_F(NetworkSetupToolTest, DnsCommandsWithoutSystemdResolvedFailClearly)
{
    // The socket is there while the service runs. On such a machine the commands below would not
    // fail, and the second could change real DNS servers.
    if (QFileInfo::exists("/run/systemd/resolve/io.systemd.Resolve"))
        GTEST_SKIP() << "skipped: systemd-resolved runs on this machine";
    const QStringList interfaces = machineInterfaces();
    if (interfaces.isEmpty())
        GTEST_SKIP() << "skipped: this machine has no network interface but the loopback";
    // Reading and setting have to fail alike, with nothing on standard output that a caller could
    // take for an answer.
    for (const QStringList &arguments : QList<QStringList>{{"-getdnsservers", interfaces[0]},
                                                         {"-setdnsservers", interfaces[0], "9.9.9.9"}}) {
        const ToolRun result = tool(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.output.isEmpty());
        EXPECT_TRUE(result.errorOutput.contains("systemd-resolved, which is not running"))
            << result.errorOutput.toStdString();
        EXPECT_EQ(result.errorOutput.count('\n'), 1);
    }
}

TEST_F(NetworkSetupToolTest, CalledAsRouteItNamesTheDefaultInterface)
{
    // The route command is expected in the same folder as the tool.
    const QString route = QFileInfo(networkSetupTool).absolutePath() + "/larkmoor-route";
    const ToolRun result = run(route, {"-n", "get", "default"});
    // Whether there is a default route depends on the machine, so both outcomes are accepted, each
    // with its exact form.
    if (result.exitCode == 1) {
        EXPECT_EQ(result.errorOutput, "larkmoor-route: no default route\n");
    } else {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.output.startsWith("interface: ")) << result.output.toStdString();
        // "interface: " is 11 characters long; mid(11) leaves the name with its line break and
        // chopped(1) takes that off, so "interface: eth0\n" gives "eth0".
        EXPECT_TRUE(machineInterfaces().contains(result.output.mid(11).chopped(1))) << result.output.toStdString();
    }
    // Only the exact words -n get default are taken: no arguments, another destination and a
    // missing -n all get the same answer.
    for (const QStringList &arguments : QList<QStringList>{{}, {"-n", "get", "10.0.0.1"}, {"get", "default"}}) {
        const ToolRun bad = run(route, arguments);
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_EQ(bad.errorOutput, "larkmoor-route: route takes -n get default\n");
    }
}

// The same tool with a log file and a made-up list of services. In this mode commands are checked
// against that list and written to the log, and the settings and state files are not touched.
class NetworkSetupRecordingTest : public NetworkSetupToolTest
{
protected:
    void SetUp() override
    {
        // Has to run first: the base removes the same variables and would undo the lines below.
        NetworkSetupToolTest::SetUp();
        environment.insert(QStringLiteral("LARKMOOR_NETWORKSETUP_LOG"), logPath);
        // The list holds a disabled service marked with an asterisk, an empty line and a name with
        // spaces around it, to show how each is treated.
        environment.insert(QStringLiteral("LARKMOOR_NETWORKSETUP_SERVICES"),
                           QStringLiteral("Wi-Fi\n*Thunderbolt Bridge\n\n  USB LAN  "));
    }

    QString logPath = dir.filePath("networksetup.log");
};

TEST_F(NetworkSetupRecordingTest, RecordsEachInvocationAndChangesNoSetting)
{
    const ToolRun listing = tool({"-listallnetworkservices"});
    EXPECT_EQ(listing.exitCode, 0);
    // The plain listing repeats the text as given, with the blank line and the spaces.
    EXPECT_EQ(listing.output, listHeader + "\nWi-Fi\n*Thunderbolt Bridge\n\n  USB LAN  \n");

    // To match a name, the surrounding spaces do not count, and neither does the asterisk in the
    // next command.
    EXPECT_EQ(tool({"-setwebproxy", "USB LAN", "127.0.0.1", "7890"}).exitCode, 0);
    EXPECT_EQ(tool({"-setwebproxystate", "Thunderbolt Bridge", "off"}).exitCode, 0); // disabled, still a service
    EXPECT_EQ(tool({"-setwebproxystate", "Desktop", "on"}).exitCode, 1);             // not listed here
    // Recorded before it is read, so a malformed command shows as it came.
    EXPECT_EQ(tool({"-setproxybypassdomains", "Wi-Fi", "tab\there", "back\\slash", "line\nbreak"}).exitCode, 1);

    // Each invocation is one line with tabs between its arguments. A tab, backslash or line break
    // inside an argument is therefore written as an escape, or it would look like a separator. The
    // two failed commands are there as well.
    EXPECT_EQ(filetest::contentOf(logPath), QByteArray("-listallnetworkservices\n"
                                                       "-setwebproxy\tUSB LAN\t127.0.0.1\t7890\n"
                                                       "-setwebproxystate\tThunderbolt Bridge\toff\n"
                                                       "-setwebproxystate\tDesktop\ton\n"
                                                       "-setproxybypassdomains\tWi-Fi\ttab\\there\tback\\\\slash\tline\\nbreak\n"));
    EXPECT_EQ(filetest::modeOf(logPath), 0600);
    // Even the commands that succeeded left no settings folder and no state file.
    EXPECT_FALSE(filetest::exists(configHome + "/glib-2.0"));
    EXPECT_FALSE(filetest::exists(statePath));
}

TEST_F(NetworkSetupRecordingTest, RecordsTheDnsCommandsOfTheListedServices)
{
    const ToolRun order = tool({"-listnetworkserviceorder"});
    EXPECT_EQ(order.exitCode, 0);
    // Here the entries are numbered and cleaned: the asterisk and outer spaces are gone, and the
    // empty line gets no number, so USB LAN is 3 and not 4.
    EXPECT_EQ(order.output, listHeader
                  + "\n(1) Wi-Fi\n(Hardware Port: Wi-Fi, Device: Wi-Fi)\n\n"
                    "(2) Thunderbolt Bridge\n(Hardware Port: Thunderbolt Bridge, Device: Thunderbolt Bridge)\n\n"
                    "(3) USB LAN\n(Hardware Port: USB LAN, Device: USB LAN)\n\n");
    // A recorded service has no servers to report, so the answer is the text for none, with no
    // need for systemd-resolved.
    EXPECT_EQ(tool({"-getdnsservers", "Wi-Fi"}).output, "There aren't any DNS Servers set on Wi-Fi.\n");
    EXPECT_EQ(tool({"-setdnsservers", "Wi-Fi", "9.9.9.9"}).exitCode, 0);
    // eth0 may be an interface of this machine, but it is not in the list. The command fails and
    // is still logged.
    EXPECT_EQ(tool({"-setdnsservers", "eth0", "Empty"}).exitCode, 1);
    EXPECT_EQ(filetest::contentOf(logPath), QByteArray("-listnetworkserviceorder\n"
                                                       "-getdnsservers\tWi-Fi\n"
                                                       "-setdnsservers\tWi-Fi\t9.9.9.9\n"
                                                       "-setdnsservers\teth0\tEmpty\n"));
}

TEST_F(NetworkSetupRecordingTest, FailsTheNthInvocationOnRequest)
{
    // Each invocation is a process of its own, so the count has to carry over from one to the
    // next. Only the second fails; the third, with the same arguments, passes again.
    environment.insert(QStringLiteral("LARKMOOR_NETWORKSETUP_FAIL_AT"), QStringLiteral("2"));
    EXPECT_EQ(tool({"-listallnetworkservices"}).exitCode, 0);
    const ToolRun second = tool({"-setwebproxystate", "Wi-Fi", "on"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.errorOutput.count('\n'), 1);
    EXPECT_EQ(tool({"-setwebproxystate", "Wi-Fi", "on"}).exitCode, 0);
    // The invocation that was made to fail is logged like the others.
    EXPECT_EQ(filetest::contentOf(logPath).count('\n'), 3);

    // The value has to be a whole number from 1 up, with nothing before or after it, not even a
    // space.
    for (const QString bad : {"0", "-1", "x", "2x", " 2"}) {
        environment.insert(QStringLiteral("LARKMOOR_NETWORKSETUP_FAIL_AT"), bad);
        const ToolRun result = tool({"-listallnetworkservices"});
        EXPECT_EQ(result.exitCode, 1) << bad.toStdString();
        EXPECT_TRUE(result.errorOutput.contains("LARKMOOR_NETWORKSETUP_FAIL_AT")) << bad.toStdString();
    }
    // Still three lines: unlike a malformed command, a bad FAIL_AT value stops the tool before it
    // records anything.
    EXPECT_EQ(filetest::contentOf(logPath).count('\n'), 3);
}

} // namespace

/*
 * Checks how the rights of the core binary are judged and raised. The judgements on stat and
 * getcap output are tested on literal strings, while the fixture runs whole methods against a
 * runner whose answer function plays the tools. checkIsAdmin looks at capabilities and then at
 * ownership, and authorizeCore goes on to the group check and the pkexec prompt, so the recorded
 * runs show how far a call went. The tests at the end cover the command runner itself: its logging
 * and its tool paths.
 */
#include "app/common/system/system.h"

#include "tests/common/system/system_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The blank in the path is deliberate input: getcap prints the path in front of the capabilities,
// so cutting its output at the first blank would split the path.
const QString corePathForTest = QStringLiteral("/opt/lark moor/bin/BrannockCore");

// The runner starts without an answer function, so until a test sets one, running a tool fails as
// if it could not be started.
class SystemTest : public ::testing::Test
{
protected:
    std::shared_ptr<RecordingProcessRunner> runner = std::make_shared<RecordingProcessRunner>();
    std::unique_ptr<MacOS> macOS = fakeMacOS(runner);
    System system{*macOS, [] { return corePathForTest; }};

    // getcap prints `capabilities` for the core (nothing: none), stat prints
    // `statLine`, id prints `groups`, pkexec exits with `pkexecExit`.
    void answerWith(const QString &capabilities, const QString &statLine, const QString &groups, int pkexecExit = 0)
    {
        // Captured by value because the lambda stays in the runner after this call returns, when
        // references to the arguments would dangle.
        runner->answer = [=](const QString &tool, const QStringList &) -> std::optional<process::ProcessOutcome> {
            if (tool == "getcap")
                return exited(0, capabilities.isEmpty() ? QString() : corePathForTest + ' ' + capabilities + '\n');
            if (tool == "stat")
                return exited(0, statLine + '\n');
            if (tool == "id")
                return exited(0, groups + '\n');
            if (tool == "pkexec")
                return exited(pkexecExit, {}, pkexecExit ? "Error executing command as another user" : "");
            return std::nullopt;
        };
    }
};

// Owner, group, setuid and the rights of others must all fit. "-rwsr-x--t" fails on its last
// character, which means sticky plus execute for others. "-rws" is cut short and does not show the
// later places, so it is refused.
TEST(SystemJudgementsTest, MacOSStatOutputIsPrivilegedOnlyWhenRootAdminSetuidAndClosedToOthers)
{
    const QList<std::pair<QString, bool>> cases{
        {"root:admin -rwsr-x---", true},
        {"root:admin -rwsr-x---\n", true},
        {"root:admin -rwsr-x--x", false},
        {"root:admin -rwsr-x--t", false},
        {"root:admin -rwxr-x---", false},
        {"root:admin -rwsr-xr-x", false},
        {"root:wheel -rwsr-x---", false},
        {"root:admin -rws", false},
        {"", false},
    };
    for (const auto &[output, privileged] : cases)
        EXPECT_EQ(System::isPrivilegedStatOutput(output), privileged) << output.toStdString();
}

// Looser than the macOS rule: the group is free and others may have rights, so "root:sudo
// -rwsr-xr-x" passes. The owner must still be root and the mode string complete.
TEST(SystemJudgementsTest, LinuxStatOutputCountsARootOwnedSetuidFile)
{
    const QList<std::pair<QString, bool>> cases{
        {"root:root -rwsr-x---\n", true},
        {"root:sudo -rwsr-xr-x", true},
        {"root:root -rwxr-xr-x", false},
        {"root:root -rwSr--r--", false}, // setuid without execute
        {"alice:alice -rwsr-xr-x", false},
        {"root:root -rws", false},
        {"", false},
    };
    for (const auto &[output, privileged] : cases)
        EXPECT_EQ(System::isRootSetuidStatOutput(output), privileged) << output.toStdString();
}

// Clauses apply from left to right: "cap_net_admin=ep cap_net_admin-e" first grants both sets and
// then takes the effective one away, so the result is false. Names must match whole, which rules
// out cap_net_admin_x.
TEST(SystemJudgementsTest, TheCoreIsCapableOnlyWithNetAdminEffectiveAndPermitted)
{
    const QString core = corePathForTest;
    const QList<std::pair<QString, bool>> cases{
        {core + " cap_net_admin,cap_net_bind_service=ep\n", true},
        {core + " cap_net_bind_service,cap_net_admin+ep", true},
        {core + " = cap_net_admin+eip", true},          // the older form
        {core + " =ep", true},                          // every capability
        {core + " cap_net_admin=p", false},             // not effective: the core would not use it
        {core + " cap_net_admin=ep cap_net_admin-e", false},
        {core + " cap_net_bind_service=ep", false},
        {core + " cap_net_raw,cap_net_admin_x=ep", false},
        {"/other/BrannockCore cap_net_admin=ep", false}, // another file
        {"", false},
    };
    for (const auto &[output, capable] : cases)
        EXPECT_EQ(System::hasNetAdminCapability(output, core), capable) << output.toStdString();
}

TEST(SystemJudgementsTest, ArgumentListsAndTheElevationShellText)
{
    // BSD stat takes its format after -f and GNU stat after -c. Both formats give the "owner:group
    // mode" text that the judgements above read.
    EXPECT_EQ(System::statArguments("/A/B"), QStringList({"-f", "%Su:%Sg %Sp", "/A/B"}));
    EXPECT_EQ(System::linuxStatArguments("/A/B"), QStringList({"-c", "%U:%G %A", "/A/B"}));
    // A quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
    // quote and opens a new string. chown comes first because it can clear the setuid bit that
    // chmod 4750 sets, and && stops chmod when chown fails.
    EXPECT_EQ(System::macOSElevationShell("/Apps/it's/core"),
              "chown root:admin '/Apps/it'\\''s/core' && chmod 4750 '/Apps/it'\\''s/core'");
    // -R covers what is already in the folder, and the two inherit words pass the rights on to
    // files and folders made later.
    EXPECT_EQ(System::aclArguments("/data", "alice"),
              QStringList({"-R", "+a",
                           "user:alice allow list,search,add_file,add_subdirectory,delete,delete_child,"
                           "file_inherit,directory_inherit",
                           "/data"}));
    EXPECT_EQ(toString(SmartAppControlState::unknown), "SmartAppControlState.unknown");
}

TEST_F(SystemTest, TheFixedAnswersOfThisPlatform)
{
    EXPECT_EQ(system.init(), 10);
    EXPECT_FALSE(system.didCrashOnPreviousExecution());
    system.exit();
    system.back();
    const QString home = testenv::homeDir() + QStringLiteral("/system-home");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/inner")));
    // The folder starts as 0755, so the 0700 found at the end can only come from the call.
    ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    LogCapture log;
    awaitTask(system.grantHomeDirAccess(home));
    EXPECT_TRUE(runner->runs.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    // The home folder becomes owner-only.
    EXPECT_EQ(filetest::modeOf(home), 0700);
}

TEST_F(SystemTest, AHomeFolderThatCannotBeChangedIsLoggedNotRaised)
{
    const QString missing = testenv::homeDir() + QStringLiteral("/no-such-folder");
    LogCapture log;
    EXPECT_NO_THROW(awaitTask(system.grantHomeDirAccess(missing)));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] chmod 0700 failed: ") + missing))
        << log.lines().first().toStdString();
}

// The output is split at white space, with tabs and double blanks allowed, and the pieces are
// compared as whole names. A plain substring search would take "administrators" or "sudoers" for a
// match.
TEST_F(SystemTest, AdminGroupMembershipIsAWholeWordMatch)
{
    const QList<std::pair<QString, bool>> cases{
        {"staff everyone admin", true},
        {"staff administrators", false},
        {"alice sudo", true},
        {"alice\twheel  users", true},
        {"alice sudoers", false},
        {"", false},
    };
    for (const auto &[groups, member] : cases) {
        answerWith({}, {}, groups);
        EXPECT_EQ(awaitTask(system._isInAdminGroup()), member) << groups.toStdString();
    }
    EXPECT_EQ(runner->runs.last().executable, "/fake/id");
    EXPECT_EQ(runner->runs.last().arguments, QStringList{"-Gn"});
}

TEST_F(SystemTest, AdminGroupCheckFailures)
{
    // The output names admin, but a run that exits with 1 is not believed.
    runner->answer = [](const QString &, const QStringList &) { return exited(1, "admin\n"); };
    EXPECT_FALSE(awaitTask(system._isInAdminGroup()));
    runner->answer = nullptr; // id cannot be started
    EXPECT_FALSE(awaitTask(system._isInAdminGroup()));

    // Any other failure reaches the caller.
    class CrashingRunner : public process::ProcessRunner
    {
        QCoro::Task<process::ProcessOutcome> run(QString, QStringList) override
        {
            // Unlike a tool that cannot be started, which counts as not being a member, a plain
            // ProcessError must get through. The co_return below makes this a coroutine, so the
            // error appears when the task is awaited.
            throw process::ProcessError("id crashed");
            co_return {};
        }
    };
    MacOS crashing(std::make_shared<CrashingRunner>(), [](const QString &tool) { return "/fake/" + tool; });
    System withCrash(crashing, [] { return corePathForTest; });
    EXPECT_THROW(awaitTask(withCrash._isInAdminGroup()), process::ProcessError);
}

// A single run shows that the capabilities settle the question and stat is not asked. Without them
// stat runs second, and a root-owned setuid file is enough as well.
TEST_F(SystemTest, CheckIsAdminReadsCapabilitiesThenOwnership)
{
    answerWith("cap_net_admin,cap_net_bind_service=ep", "alice:alice -rwxr-xr-x", "");
    EXPECT_TRUE(awaitTask(system.checkIsAdmin()));
    ASSERT_EQ(runner->runs.size(), 1);
    EXPECT_EQ(runner->runs[0].executable, "/fake/getcap");
    EXPECT_EQ(runner->runs[0].arguments, QStringList{corePathForTest});

    runner->runs.clear();
    answerWith({}, "root:root -rwsr-x---", "");
    EXPECT_TRUE(awaitTask(system.checkIsAdmin()));
    ASSERT_EQ(runner->runs.size(), 2);
    EXPECT_EQ(runner->runs[1].arguments, System::linuxStatArguments(corePathForTest));

    answerWith({}, "alice:alice -rwxr-xr-x", "");
    EXPECT_FALSE(awaitTask(system.checkIsAdmin()));

    // A getcap that cannot be started must not read as "no rights", so here the error reaches the
    // caller.
    runner->answer = nullptr;
    EXPECT_THROW(awaitTask(system.checkIsAdmin()), process::ProcessStartError);
}

// The path is one item in an argument list, so its blank needs no quoting. The fake getcap still
// reports nothing after the prompt, so success rests on the exit code of pkexec, not on a second
// look at the file.
TEST_F(SystemTest, AuthorizeCoreHandsPkexecTheSetcapArgumentList)
{
    answerWith({}, "alice:alice -rwxr-xr-x", "alice sudo");
    EXPECT_EQ(awaitTask(system.authorizeCore()), AuthorizeCode::success);
    const auto elevations = runner->runsOf("pkexec");
    ASSERT_EQ(elevations.size(), 1);
    EXPECT_EQ(elevations[0].executable, "/fake/pkexec");
    EXPECT_EQ(elevations[0].arguments,
              QStringList({"/usr/sbin/setcap", "cap_net_admin,cap_net_bind_service+ep", corePathForTest}));

    // A declined prompt.
    answerWith({}, "alice:alice -rwxr-xr-x", "alice sudo", 126);
    EXPECT_EQ(awaitTask(system.authorizeCore()), AuthorizeCode::error);
}

// The order is rights, group, prompt. A core that has its capability gives `none` before id is
// run, and an account outside the groups is refused before pkexec can ask for a password.
TEST_F(SystemTest, AuthorizeCoreNeedsNothingOrRefusesOutsideTheAdminGroups)
{
    answerWith("cap_net_admin=ep", "alice:alice -rwxr-xr-x", "alice sudo");
    EXPECT_EQ(awaitTask(system.authorizeCore()), AuthorizeCode::none);
    EXPECT_TRUE(runner->runsOf("id").isEmpty());

    LogCapture log;
    answerWith({}, "alice:alice -rwxr-xr-x", "alice users");
    EXPECT_EQ(awaitTask(system.authorizeCore()), AuthorizeCode::error);
    EXPECT_TRUE(runner->runsOf("pkexec").isEmpty());
    EXPECT_EQ(log.lines(),
              QStringList{"[APP] TUN needs an administrator account: only the admin group may run the elevated Core"});

    // pkexec missing: the failure reaches the caller.
    runner->answer = [](const QString &tool, const QStringList &) -> std::optional<process::ProcessOutcome> {
        if (tool == "pkexec")
            return std::nullopt;
        // Empty output from getcap and stat reads as no rights, and "wheel" passes the group
        // check, so the call gets as far as pkexec.
        return exited(0, tool == "id" ? "wheel" : "");
    };
    EXPECT_THROW(awaitTask(system.authorizeCore()), process::ProcessStartError);
}

// Only exit code 0 gives an outcome back. Other endings give nullopt and one log line, so callers
// of _run handle no exception for them. The line has the short tool name, the first argument alone
// and the trimmed error text: "boom\n" is logged as "boom", and "Wi-Fi" is left out. The
// successful stat run logs nothing, although it wrote "note" to its error output.
TEST(MacOSRunTest, LogsAndDropsEveryRunThatDidNotExitWithZero)
{
    auto runner = std::make_shared<RecordingProcessRunner>();
    const auto macOS = fakeMacOS(runner);
    runner->answer = [](const QString &tool, const QStringList &) -> std::optional<process::ProcessOutcome> {
        if (tool == "larkmoor-networksetup")
            return exited(1, "ignored", "boom\n");
        if (tool == "stat")
            return exited(0, "root:root -rwsr-x---\n", "note");
        return std::nullopt;
    };
    LogCapture log;
    EXPECT_EQ(awaitTask(macOS->_run("networksetup", {"-getdnsservers", "Wi-Fi"})), std::nullopt);
    EXPECT_EQ(awaitTask(macOS->_run("id", {"-Gn"}, LogLevel::error)), std::nullopt);
    EXPECT_EQ(awaitTask(macOS->_run("stat", {"-c", "%A", "/x"})),
              std::optional(exited(0, "root:root -rwsr-x---\n", "note")));
    EXPECT_EQ(log.lines(), QStringList({"[APP] networksetup -getdnsservers exited with 1: boom",
                                        "[APP] id -Gn failed: cannot start /fake/id"}));

    // A tool with no path is never run.
    MacOS unmapped(runner, [](const QString &) { return std::nullopt; });
    // Cleared so that the check below speaks of the unmapped call alone.
    runner->runs.clear();
    EXPECT_EQ(awaitTask(unmapped._run("osascript", {"-e", "do shell script"})), std::nullopt);
    EXPECT_TRUE(runner->runs.isEmpty());
    EXPECT_EQ(log.lines().last(), "[APP] osascript -e failed: no path for the tool osascript");
}

// Absolute paths keep the choice of program independent of PATH. A tool that is not in the map,
// such as osascript or sh, gives nullopt, and _run then fails without starting anything.
TEST(MacOSRunTest, ToolsMapToAbsolutePaths)
{
    for (const QString tool : {"networksetup", "route", "stat", "id", "getcap", "pkexec"}) {
        const std::optional<QString> path = MacOS::linuxToolPath(tool);
        ASSERT_TRUE(path) << tool.toStdString();
        EXPECT_TRUE(path->startsWith('/')) << path->toStdString();
    }
    EXPECT_TRUE(MacOS::linuxToolPath("route")->endsWith("/larkmoor-route"));
    EXPECT_EQ(MacOS::linuxToolPath("osascript"), std::nullopt);
    EXPECT_EQ(MacOS::linuxToolPath("sh"), std::nullopt);
}

} // namespace

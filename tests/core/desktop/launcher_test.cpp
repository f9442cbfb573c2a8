/*
 * Starts core processes through the direct launcher and checks what reaches them, how they are
 * stopped or killed, and what a failed start reports. The first test runs a shell script in place
 * of the core, so its arguments and environment can be read back from a record file; the stop and
 * standard error tests run the launcher's default core, steered by BRANNOCK_TEST_ variables. Those
 * variables have to be set before the start, because a child process takes its environment then.
 * The last two tests start no process and check error numbers, session ids and the launcher
 * resolver.
 */
#include "app/core/desktop/launcher.h"
#include "app/core/desktop/lifecycle.h"
#include "platform/cells/errors.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using coretest::LevelLog;
using coretest::ScopedEnvironment;

namespace {

// A stand-in for the core that records its arguments and a variable of its
// environment, writes to both outputs and then waits.
QString fakeCore(const QString &record)
{
    const QString path = testenv::homeDir() + QStringLiteral("/fake-core.sh");
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The shell's printf repeats its format for each argument, so the record holds the argument
    // count, each argument and the variable on lines of their own. The record path stands in
    // single quotes and must not hold one itself. With exec, sleep takes over the shell's process,
    // so a signal to the leased pid ends it and leaves no child behind.
    script.write("#!/bin/sh\n"
                 "printf '%s\\n' \"$#\" \"$@\" \"$LARKMOOR_FAKE_CORE_MARK\" > '" +
                 QFile::encodeName(record) +
                 "'\n"
                 "echo 'to standard output'\n"
                 "echo 'one line' >&2\n"
                 "exec sleep 60\n");
    // Closing flushes the script and gives up the write handle; Linux refuses to execute a file
    // that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Turns a failed start into "number: message", for example "2: Unable to start the core ...".
// Another kind of exception is not caught here and fails the calling test.
QString startFailure(DirectCoreLauncher &launcher)
{
    try {
        (void)awaitTask(launcher.start(QStringLiteral("/tmp/x.sock"), createCoreSessionId()));
        return QStringLiteral("no failure");
    } catch (const CoreProcessStartFailure &e) {
        return QString::number(e.osError()) + QStringLiteral(": ") + e.message();
    }
}

} // namespace

TEST(DirectCoreLauncher, StartsTheCoreWithTheSocketPathAloneAndTheAppsEnvironment)
{
    LevelLog log;
    ScopedEnvironment environment;
    environment.set("LARKMOOR_FAKE_CORE_MARK", "inherited");
    const QString record = testenv::homeDir() + QStringLiteral("/fake-core.record");
    // A record left by an earlier run could otherwise be read as this one's.
    QFile::remove(record);
    DirectCoreLauncher launcher(fakeCore(record));
    const QString session = createCoreSessionId();
    // A shell would split this path at the space and semicolon and expand the $(...). It arrives
    // as one argument only if no shell handles it on the way.
    const QString socket = QStringLiteral("/tmp/with space; $(no shell).sock");
    auto lease = awaitTask(launcher.start(socket, session));
    EXPECT_EQ(lease->sessionId(), session);
    EXPECT_EQ(lease->owner(), CoreProcessOwner::direct);
    EXPECT_TRUE(coretest::processExists(lease->pid()));
    // The script writes its record before the line to standard error, so once that line is logged
    // the record is complete.
    ASSERT_TRUE(spinUntil([&] { return !log.matching(QStringLiteral("one line")).isEmpty(); }));
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("1\n") + socket.toUtf8() + "\ninherited\n");
    // Standard output is read and dropped; one line of standard error is one
    // warning, as it came.
    EXPECT_EQ(log.lines(), QStringList{"warning: [APP] one line\n"});

    // Both stops are requested before either is awaited, so the second meets one already under
    // way; the two must report the same result.
    auto first = lease->stop(10s);
    auto shared = lease->stop(10s);
    EXPECT_EQ(awaitTask(std::move(first)), (CoreProcessStopResult{.killed = true, .exited = true}));
    EXPECT_EQ(awaitTask(std::move(shared)), (CoreProcessStopResult{.killed = true, .exited = true}));
    // Seen to exit: the same result again, with no second signal.
    EXPECT_EQ(awaitTask(lease->stop(10s)), (CoreProcessStopResult{.killed = true, .exited = true}));
    EXPECT_FALSE(coretest::processExists(lease->pid()));
}

TEST(DirectCoreLauncher, ACoreThatIgnoresSigtermIsSignalledAgainAndCanBeKilled)
{
    ScopedEnvironment environment;
    environment.set("BRANNOCK_TEST_NEVER_CONNECT", "1");
    environment.set("BRANNOCK_TEST_IGNORE_SIGTERM", "1");
    DirectCoreLauncher launcher;
    auto lease = awaitTask(launcher.start(coretest::socketPath(QStringLiteral("sigterm")), createCoreSessionId()));
    // Until the core has set SIGTERM to be ignored, the signal's default action would end it and
    // the first stop would be confirmed.
    ASSERT_TRUE(spinUntil([&] { return coretest::ignoresSigterm(lease->pid()); }));
    const CoreProcessStopResult unconfirmed{.killed = true, .exited = false};
    EXPECT_EQ(awaitTask(lease->stop(300ms)), unconfirmed);
    EXPECT_EQ(awaitTask(lease->stop(300ms)), unconfirmed);
    EXPECT_TRUE(coretest::processExists(lease->pid()));
    EXPECT_TRUE(awaitTask(lease->kill(10s)));
    EXPECT_FALSE(coretest::processExists(lease->pid()));
    // An unconfirmed stop is not remembered: after the kill, a new stop finds the process gone and
    // reports killed as false, while a stop that saw the exit keeps its result, as the test above
    // shows.
    EXPECT_EQ(awaitTask(lease->stop(300ms)), (CoreProcessStopResult{.killed = false, .exited = true}));
}

TEST(DirectCoreLauncher, StandardErrorIsDecodedAcrossReads)
{
    // The split is the length of the first write: at 1 the two bytes of one character arrive apart
    // and must still give one warning, at 3 "ab\n" and "cd\n" arrive as two texts. The first row
    // has no newline, and its warning gets none. In the last row the bad byte costs the whole
    // piece: "ok" is not logged either, and one error is reported.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QByteArray split;
        QStringList warnings;
        int reported;
    } cases[] = {
        {"a character split between two writes", "\xC3\xA9", "1", {"warning: [APP] \xC3\xA9"}, 0},
        {"two pieces of text", "ab\ncd\n", "3", {"warning: [APP] ab\n", "warning: [APP] cd\n"}, 0},
        {"bytes that are not UTF-8", "ok\xFF\n", "4", {}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LevelLog log;
        int reported = 0;
        // The reporter is global to the process and this one refers to a local counter, so the
        // previous one is put back before the counter goes out of scope.
        const auto previous = cells::setErrorReporter([&](const QString &, const std::exception_ptr &) { ++reported; });
        ScopedEnvironment environment;
        environment.set("BRANNOCK_TEST_NEVER_CONNECT", "1");
        environment.set("BRANNOCK_TEST_STDERR", c.bytes);
        environment.set("BRANNOCK_TEST_STDERR_SPLIT", c.split);
        DirectCoreLauncher launcher;
        auto lease = awaitTask(launcher.start(coretest::socketPath(QStringLiteral("stderr")), createCoreSessionId()));
        // Warnings and reported errors are counted together, so one wait serves each row: 1, 2 and
        // 1. The exact comparisons after the stop catch a surplus of either kind.
        EXPECT_TRUE(spinUntil([&] { return log.lines().size() + reported >= qsizetype(c.warnings.size() + c.reported); }));
        EXPECT_EQ(awaitTask(lease->stop(10s)).exited, true);
        cells::setErrorReporter(previous);
        EXPECT_EQ(log.lines(), c.warnings);
        EXPECT_EQ(reported, c.reported);
    }
}

TEST(DirectCoreLauncher, AStartThatCannotHappenCarriesTheSystemErrorNumber)
{
    const QString notExecutable = testenv::homeDir() + QStringLiteral("/not-executable");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Without an execute bit the file exists but cannot be run, which Linux reports as 13
    // (EACCES); a missing file gives 2 (ENOENT).
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const struct
    {
        QString path;
        int osError;
    } cases[] = {{testenv::homeDir() + QStringLiteral("/missing-core"), 2}, {notExecutable, 13}};
    for (const auto &c : cases) {
        DirectCoreLauncher launcher(c.path);
        const QString failure = startFailure(launcher);
        EXPECT_TRUE(failure.startsWith(QString::number(c.osError) + QStringLiteral(": Unable to start the core ")))
            << failure.toStdString();
    }
}

TEST(LaunchOsError, ReadsTheNumberThroughALifecycleFailure)
{
    // Wraps a cause the way a failed lifecycle start carries it, so the number has to be found one
    // level down. A null cause is allowed and yields no number.
    const auto startFailed = [](std::exception_ptr cause) {
        return std::make_exception_ptr(DesktopCoreFailure(QStringLiteral("start_failed"), DesktopCorePhase::starting,
                                                          1, {}, std::move(cause)));
    };
    const auto processFailure = [](int number) {
        return std::make_exception_ptr(CoreProcessStartFailure(QStringLiteral("x"), number));
    };
    // The number 0 means that none is known and reads as nullopt. Having a number does not make a
    // launch blocked: 577 counts as blocked, 2 does not.
    const struct
    {
        const char *name;
        std::exception_ptr error;
        std::optional<int> number;
        bool blocked;
    } cases[] = {
        {"a blocked launch", startFailed(processFailure(577)), 577, true},
        {"a missing core", startFailed(processFailure(2)), 2, false},
        {"no cause", startFailed(nullptr), std::nullopt, false},
        {"no number", processFailure(0), std::nullopt, false},
        {"another failure", std::make_exception_ptr(std::runtime_error("x")), std::nullopt, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(launchOsError(c.error), c.number) << c.name;
        EXPECT_EQ(isPolicyBlockedLaunch(c.error), c.blocked) << c.name;
    }
}

TEST(CoreSessionId, ThirtyTwoLowercaseHexDigitsNeverTheSame)
{
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = createCoreSessionId();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // The set drops duplicates, so 100 entries mean that 100 ids were all different.
    EXPECT_EQ(seen.size(), 100);
    const auto direct = std::make_shared<DirectCoreLauncher>();
    // Built from a direct launcher alone, the resolver hands back that same object and reports the
    // helper service as off.
    const HelperLauncherResolver resolver(direct);
    EXPECT_EQ(resolver.resolve(), direct);
    EXPECT_FALSE(resolver.helperServiceEnabled());
}

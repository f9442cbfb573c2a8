// The core killed or stopped under the running program: the program shows
// the core stopped, restores the system proxy it had set, and a restart
// brings a core that takes the profile and the proxy again; a second kill
// during that restart, and a core that hangs (SIGSTOP), are handled the
// same way.

#include "tests/faults/fault_support.h"

namespace {

using namespace faults;

// A program with one subscription applied and the proxy running.
class RunningProgram
{
public:
    explicit RunningProgram(const FaultHome &home)
        : app(program(), home.environment())
    {
    }

    // Adds a profile and starts the proxy; false with the failure reported.
    bool start(Origin &origin)
    {
        EXPECT_TRUE(attached(app)) << app.output().right(4000).constData();
        EXPECT_EQ(app.control.call("addProfileFromLink", {origin.link(0).toStdString()}).toStdString(), "");
        // The listener starts on a configured core: the apply of the new
        // profile ends with its groups.
        EXPECT_TRUE(app.waitFor([&] { return hasProxyGroup(app); })) << app.output().right(4000).constData();
        json started;
        EXPECT_EQ(app.control.call("setRunning", {true}, &started).toStdString(), "")
            << app.output().right(4000).constData();
        EXPECT_EQ(started, true);
        return !::testing::Test::HasFailure();
    }

    QList<qint64> cores()
    {
        return e2e::processesWhere(
            [&](const e2e::ProcessStat &stat) { return stat.parent == app.pid() && stat.name == "BrannockCore"; });
    }
    void signalCores(int signal)
    {
        for (const qint64 core : cores())
            ::kill(pid_t(core), signal);
    }
    bool shownStopped()
    {
        return app.waitFor([&] { return app.control.read("coreStatus") == "disconnected"; });
    }

    // A restart that answers true (one retry, for a restart whose core was
    // killed), then the profile's groups and the proxy again.
    void restartsCleanly()
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            json restarted;
            const QString error = app.control.call("restartCore", json::array(), &restarted);
            if (error.isEmpty() && restarted == true)
                break;
            ASSERT_EQ(attempt, 0) << "the core does not start again: " << error.toStdString() << " "
                                  << restarted.dump() << "\n" << app.output().right(4000).constData();
        }
        ASSERT_TRUE(app.waitFor([&] { return app.control.read("coreStatus") == "connected" && hasProxyGroup(app); }))
            << app.output().right(4000).constData();
        EXPECT_EQ(cores().size(), 1) << "another core runs beside the new one";
        json again;
        EXPECT_EQ(app.control.call("setRunning", {true}, &again).toStdString(), "")
            << app.output().right(4000).constData();
        EXPECT_EQ(again, true);
        EXPECT_TRUE(app.running());
    }

    e2e::ControlledProgram app;
};

TEST(CoreFault, KilledCoreIsShownStoppedAndStartsAgain)
{
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());
    RunningProgram run(home);
    ASSERT_TRUE(run.start(origin));

    run.signalCores(SIGKILL);
    ASSERT_TRUE(run.shownStopped()) << "the killed core is not shown as stopped\n"
                                    << run.app.output().right(4000).constData();

    // The restart, with its new core killed as soon as it is seen.
    ASSERT_TRUE(run.app.control.send({{"command", "call"}, {"action", "restartCore"}, {"arguments", json::array()}}));
    ASSERT_TRUE(run.app.waitFor([&] { return !run.cores().isEmpty(); })) << run.app.output().right(4000).constData();
    run.signalCores(SIGKILL);
    const std::optional<json> interrupted = run.app.control.answer();
    ASSERT_TRUE(interrupted.has_value()) << "the interrupted restart got no answer\n"
                                         << run.app.output().right(4000).constData();
    run.restartsCleanly();
}

// A core that hangs (stopped, its connection open) does not hold the
// program: the restart ends the hung process and starts a new core.
TEST(CoreFault, AHungCoreIsReplacedByTheRestart)
{
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());
    RunningProgram run(home);
    ASSERT_TRUE(run.start(origin));
    const QList<qint64> hung = run.cores();
    ASSERT_EQ(hung.size(), 1);

    run.signalCores(SIGSTOP);
    // The program still answers while its core does not.
    EXPECT_EQ(run.app.control.read("coreStatus"), "connected");
    run.restartsCleanly();
    EXPECT_FALSE(e2e::alive(hung.first())) << "the hung core was left running";
}

// The recorded commands of the system-proxy tool: the last state command
// ("on" or "off") of the web proxy.
QString lastWebProxyState(const FaultHome &home)
{
    QFile log(home.proxyLog());
    QString state;
    if (!log.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QList<QByteArray> arguments = line.split('\t');
        if (arguments.size() == 3 && arguments[0] == "-setwebproxystate")
            state = QString::fromUtf8(arguments[2]);
    }
    return state;
}

// The system proxy the program set points at a port no one serves once the
// core dies: it is switched off, and on again with the restarted core.
TEST(CoreFault, TheSystemProxyIsRestoredWhenTheCoreDies)
{
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root(), {.systemProxy = true});
    ASSERT_TRUE(home.ready());
    RunningProgram run(home);
    ASSERT_TRUE(run.start(origin));
    ASSERT_TRUE(run.app.waitFor([&] { return lastWebProxyState(home) == "on"; }))
        << "the running proxy did not set the system proxy\n" << run.app.output().right(4000).constData();

    run.signalCores(SIGKILL);
    ASSERT_TRUE(run.shownStopped()) << run.app.output().right(4000).constData();
    EXPECT_TRUE(run.app.waitFor([&] { return lastWebProxyState(home) == "off"; }))
        << "the system proxy still points at the dead core\n" << run.app.output().right(4000).constData();

    run.restartsCleanly();
    EXPECT_TRUE(run.app.waitFor([&] { return lastWebProxyState(home) == "on"; }))
        << run.app.output().right(4000).constData();
}

} // namespace

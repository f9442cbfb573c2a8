// Start, idle and SIGTERM of the built program, again and again: the ordered
// exit ends with code 0 every time. Offscreen, in a private home per start;
// a run either waits on the first start's statement of terms (no profile),
// restarts a home where a profile is current and the proxy runs, is ended
// while its start-up still runs, or fails its start-up and shows the error
// screen.

#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/support/reserved_port.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>

namespace {

using nlohmann::json;

constexpr int startsPerKind = 25;

QString program()
{
    return QStringLiteral(LARKMOOR_RUNTIME_DIR "/larkmoor");
}

// The environment of a run in `home`: its XDG folders, no session bus, the
// offscreen platform.
QProcessEnvironment environmentIn(const QString &home)
{
    QProcessEnvironment env;
    if (!e2e::prepareDesktopHome(home, env))
        return {};
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString dataDirOf(const QString &home)
{
    return home + QStringLiteral("/.local/share/Larkmoor");
}

// Copies the files of `from` into `to` (sockets and the lock are the
// running copy's own and stay behind).
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator entries(from, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QFileInfo info = entries.fileInfo();
        if (!info.isFile() || info.fileName().startsWith(QLatin1String("Brannock.")))
            continue;
        const QString target = to + path.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target))
            return false;
    }
    return true;
}

// A home in which a subscription has been added and made current and the
// proxy started, by one run driven over the test-control socket and ended
// by SIGTERM; made once per test program.
class ProfileHome
{
public:
    static const ProfileHome &get()
    {
        static const std::unique_ptr<ProfileHome> made = std::make_unique<ProfileHome>();
        return *made;
    }

    ProfileHome()
    {
        _origin.setHandler([](const ReceivedRequest &request) {
            TestReply reply;
            if (request.target == "/sub") {
                reply.body = "proxies:\n"
                             "  - name: dead\n"
                             "    type: http\n"
                             "    server: 127.0.0.1\n"
                             "    port: 9\n"
                             "proxy-groups:\n"
                             "  - name: Proxy\n"
                             "    type: select\n"
                             "    proxies: [DIRECT, dead]\n"
                             "rules:\n"
                             "  - MATCH,Proxy\n";
            } else {
                reply.status = 404;
            }
            return reply;
        });
        if (!_origin.start()) {
            _failure = "the subscription server did not start";
            return;
        }
        seed();
    }

    [[nodiscard]] const std::string &failure() const { return _failure; }
    [[nodiscard]] QString dataDir() const { return dataDirOf(_home.path()); }

private:
    void seed()
    {
        const QProcessEnvironment env = environmentIn(_home.path());
        // Its own mixed port, the proxy started at every start but the
        // desktop's proxy settings left alone; the update check asks the
        // local server.
        const json settings = {{"patchClashConfig", {{"mixed-port", testenv::reservedPort()}}},
                               {"appSettingProps", {{"autoRun", true}}},
                               {"networkProps", {{"systemProxy", false}}},
                               {"lookupEndpoints", {{"releaseHost", _origin.url(QString()).toStdString()}}}};
        QFile preferences(dataDirOf(_home.path()) + QStringLiteral("/shared_preferences.json"));
        if (!preferences.open(QIODevice::WriteOnly)) {
            _failure = "no preferences file";
            return;
        }
        preferences.write(QByteArray::fromStdString(json{{"config", settings.dump()}, {"version", 1}}.dump()));
        preferences.close();

        e2e::ControlledProgram app(program(), env);
        const auto fail = [&](const char *why) { _failure = std::string(why) + "\n" + app.output().right(3000).toStdString(); };
        if (!app.waitFor([&] { return app.control.trace().contains(QStringLiteral("_handlerDisclaimer")); }))
            return fail("no statement of terms");
        if (!app.control.value({{"command", "disclaimer"}, {"agree", true}}).is_null())
            return fail("the statement was not agreed");
        if (!app.waitFor([&] { return app.control.trace().contains(QStringLiteral("attached")); }))
            return fail("not attached");
        const QString link = _origin.url(QStringLiteral("/sub"));
        if (!app.control.call("addProfileFromLink", {link.toStdString()}).isEmpty())
            return fail("the profile was not added");
        // The listener starts on a configured core: the apply of the new
        // profile ends with its groups.
        const auto configured = [&app] {
            for (const json &group : app.control.read("groups"))
                if (group.value("name", std::string()) == "Proxy")
                    return true;
            return false;
        };
        if (!app.waitFor(configured))
            return fail("the profile was not applied");
        json started;
        const QString error = app.control.call("setRunning", {true}, &started);
        if (!error.isEmpty() || started != true)
            return fail(("the proxy did not start: " + error.toStdString() + " " + started.dump()).c_str());
        ::kill(pid_t(app.pid()), SIGTERM);
        if (!app.waitForExit() || app.exitCode() != 0)
            return fail("the seeding run did not exit with 0");
    }

    QTemporaryDir _home{testenv::homeDir() + QStringLiteral("/profile-home-XXXXXX")};
    TestHttpServer _origin;
    std::string _failure;
};

enum class Kind { noProfile, profile, duringStartUp };

// One start: ready (the statement of terms waits, or the start-up ended),
// an idle pause of up to 1.5 s, SIGTERM, and the exit.
void startIdleAndTerminate(Kind kind, int start)
{
    QTemporaryDir home(testenv::homeDir() + QStringLiteral("/exit-loop-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QProcessEnvironment env = environmentIn(home.path());
    ASSERT_FALSE(env.isEmpty());
    if (kind == Kind::profile) {
        const ProfileHome &seeded = ProfileHome::get();
        ASSERT_TRUE(seeded.failure().empty()) << seeded.failure();
        ASSERT_TRUE(copyTree(seeded.dataDir(), dataDirOf(home.path())));
    }
    const QString ready = kind == Kind::profile       ? QStringLiteral("start-up step attached")
                          : kind == Kind::noProfile ? QStringLiteral("step _handlerDisclaimer")
                                                    : QStringLiteral("start-up step TenlowLib.init");

    e2e::Program app(program(), env);
    ASSERT_TRUE(app.waitFor([&] { return app.output().contains(ready.toUtf8()); })) << app.output().constData();
    if (kind == Kind::profile)
        ASSERT_TRUE(app.waitFor([&] { return app.output().contains("[APP] IPC Connected"); }))
            << app.output().constData();
    // Idle a moment; during start-up the signal comes at some step of it.
    const int idleMs = int(QRandomGenerator::global()->bounded(kind == Kind::duringStartUp ? 600 : 1500));
    e2e::waitUntil([] { return false; }, idleMs);
    ASSERT_TRUE(app.running()) << "start " << start << " ended by itself:\n" << app.output().constData();
    ::kill(pid_t(app.pid()), SIGTERM);
    ASSERT_TRUE(app.waitForExit()) << "start " << start << " did not end:\n" << app.output().constData();
    EXPECT_EQ(app.exitCode(), 0) << "start " << start << " after " << idleMs << " ms idle:\n"
                                 << app.output().constData();
    EXPECT_TRUE(app.output().contains("[APP] SIGTERM received, exiting")) << app.output().constData();
    // The run's private temporary folder went with it.
    EXPECT_EQ(QDir(home.path() + QStringLiteral("/tmp"))
                  .entryList({QStringLiteral("Larkmoor-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "start " << start;
    // What is left of the session once the exit has been reaped: nothing
    // (a child ended with the program may take a moment to be reaped).
    QList<qint64> left;
    e2e::waitUntil([&] { return (left = app.leftInSession()).isEmpty(); });
    for (const qint64 pid : left) {
        const std::optional<e2e::ProcessStat> stat = e2e::statOf(pid);
        ADD_FAILURE() << "left running after the exit: " << pid << " " << (stat ? stat->name.constData() : "?")
                      << " (" << (stat ? stat->state : '?') << ", parent " << (stat ? stat->parent : 0) << ")\n"
                      << app.output().constData();
    }
}

class ExitLoop : public ::testing::TestWithParam<int>
{
};

TEST_P(ExitLoop, WithoutAProfileSigtermExitsWithZero)
{
    startIdleAndTerminate(Kind::noProfile, GetParam());
}

TEST_P(ExitLoop, WithARunningProfileSigtermExitsWithZero)
{
    startIdleAndTerminate(Kind::profile, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Starts, ExitLoop, ::testing::Range(0, startsPerKind));

// A SIGTERM while start-up still runs takes the same ordered exit.
class ExitDuringStartUp : public ::testing::TestWithParam<int>
{
};

TEST_P(ExitDuringStartUp, SigtermExitsWithZero)
{
    startIdleAndTerminate(Kind::duringStartUp, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Starts, ExitDuringStartUp, ::testing::Range(0, 10));

// A start-up that fails shows its error screen and never the root, whose
// window layer takes SIGTERM otherwise: the signal, sent on the screen or
// while the failing start-up still runs, still ends the program with 0. The
// settings document is one of a newer version, which the migration refuses.
TEST(ExitOnStartUpError, SigtermOnTheErrorScreenOrBeforeItExitsWithZero)
{
    for (const bool onTheScreen : {true, false}) {
        SCOPED_TRACE(onTheScreen ? "on the error screen" : "while start-up runs");
        QTemporaryDir home(testenv::homeDir() + QStringLiteral("/exit-on-error-XXXXXX"));
        ASSERT_TRUE(home.isValid());
        const QProcessEnvironment env = environmentIn(home.path());
        ASSERT_FALSE(env.isEmpty());
        QFile preferences(dataDirOf(home.path()) + QStringLiteral("/shared_preferences.json"));
        ASSERT_TRUE(preferences.open(QIODevice::WriteOnly));
        preferences.write(QByteArray::fromStdString(json{{"config", json::object().dump()}, {"version", 99}}.dump()));
        preferences.close();

        e2e::Program app(program(), env);
        const QByteArray ready = onTheScreen ? "start-up step InitErrorApp" : "start-up step TenlowLib.init";
        ASSERT_TRUE(app.waitFor([&] { return app.output().contains(ready); })) << app.output().constData();
        ::kill(pid_t(app.pid()), SIGTERM);
        ASSERT_TRUE(app.waitForExit()) << app.output().constData();
        EXPECT_EQ(app.exitCode(), 0) << app.output().constData();
        const QByteArray output = app.output();
        EXPECT_TRUE(output.contains("start-up step InitErrorApp")) << output.constData();
        EXPECT_TRUE(output.contains("[APP] SIGTERM received, exiting")) << output.constData();
        EXPECT_FALSE(output.contains("start-up step Application")) << output.constData();
    }
}

} // namespace

// The built program under real faults: SIGKILL at moments spread over its
// writes, then a start on the same home that must find every profile whole
// and the state either the one before the write or the one after it; and
// the core killed under the running program. Offscreen, in a private home,
// with the stand-in core and a local subscription server, driven over the
// test-control socket.
//
// LARKMOOR_FAULT_KILLS sets the kills of each shard (the default keeps every
// shard within a minute; a long run sets thousands).

#include "tests/common/net/test_http_server.h"
#include "tests/e2e/desktop_program.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

using nlohmann::json;

constexpr int shards = 7;
constexpr int defaultKillsPerShard = 30;

int killsPerShard()
{
    bool ok = false;
    const int kills = qEnvironmentVariableIntValue("LARKMOOR_FAULT_KILLS", &ok);
    return ok && kills > 0 ? kills : defaultKillsPerShard;
}

QString program()
{
    return QStringLiteral(LARKMOOR_RUNTIME_DIR "/larkmoor");
}

QString dataDirOf(const QString &home)
{
    return home + QStringLiteral("/.local/share/Larkmoor");
}

quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

const QByteArray subscription = "proxies:\n"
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

// A private home whose settings have the terms agreed, a port of its own
// and the desktop's proxy left alone; `autoRun` starts the proxy at start.
class FaultHome
{
public:
    explicit FaultHome(const QString &origin, bool autoRun = false, const QString &base = testenv::homeDir())
        : _home(base + QStringLiteral("/faults-XXXXXX"))
    {
        if (!e2e::prepareDesktopHome(_home.path(), _env))
            return;
        _env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const json settings = {
            {"patchClashConfig", {{"mixed-port", freePort()}}},
            {"appSettingProps", {{"autoRun", autoRun}, {"acceptedDisclaimerVersion", 1}}},
            {"networkProps", {{"systemProxy", false}}},
            {"lookupEndpoints", {{"releaseHost", origin.toStdString()}}}};
        QFile preferences(preferencesPath());
        if (!preferences.open(QIODevice::WriteOnly))
            return;
        preferences.write(QByteArray::fromStdString(json{{"config", settings.dump()}, {"version", 1}}.dump()));
        _ready = true;
    }

    [[nodiscard]] bool ready() const { return _ready; }
    [[nodiscard]] const QProcessEnvironment &environment() const { return _env; }
    [[nodiscard]] QString dataDir() const { return dataDirOf(_home.path()); }
    [[nodiscard]] QString preferencesPath() const { return dataDir() + QStringLiteral("/shared_preferences.json"); }

private:
    QTemporaryDir _home;
    QProcessEnvironment _env;
    bool _ready = false;
};

// The subscription server every test shares: each request gets the same
// profile, so every profile file must hold it whole.
class Origin
{
public:
    static Origin &get()
    {
        static const std::unique_ptr<Origin> made = std::make_unique<Origin>();
        return *made;
    }

    Origin()
    {
        _server.setHandler([](const ReceivedRequest &request) {
            TestReply reply;
            if (request.target.startsWith("/sub"))
                reply.body = subscription;
            else
                reply.status = 404;
            return reply;
        });
        _started = _server.start();
    }

    [[nodiscard]] bool started() const { return _started; }
    [[nodiscard]] QString root() { return _server.url(QString()); }
    [[nodiscard]] QString link(int n) { return _server.url(QStringLiteral("/sub?n=%1").arg(n)); }

private:
    TestHttpServer _server;
    bool _started = false;
};

std::atomic<int> totalKills{0};
std::atomic<int> totalStates{0};
std::atomic<int> totalLost{0};

QString idText(const json &id)
{
    return id.is_string() ? QString::fromStdString(id.get<std::string>()) : QString::number(id.get<qint64>());
}

// What a start finds after a kill: the settings document parses, every
// listed profile has its file whole, and the list is the one before the
// killed write or the one after it. Returns the profile count, or -1 with
// the failure reported.
int checkState(e2e::ControlledProgram &app, const FaultHome &home, int before, const std::string &where)
{
    ++totalStates;
    QFile preferences(home.preferencesPath());
    EXPECT_TRUE(preferences.open(QIODevice::ReadOnly)) << where;
    const json document = json::parse(preferences.readAll().toStdString(), nullptr, false);
    const bool settingsWhole = document.is_object() && document.contains("config") && document["config"].is_string()
                               && json::parse(document["config"].get<std::string>(), nullptr, false).is_object();
    EXPECT_TRUE(settingsWhole) << where << ": the settings document is not whole";

    const json profiles = app.control.read("profiles");
    EXPECT_TRUE(profiles.is_array()) << where << ": no profile list\n" << app.output().right(3000).constData();
    if (!profiles.is_array() || !settingsWhole) {
        ++totalLost;
        return -1;
    }
    bool whole = true;
    for (const json &profile : profiles) {
        const QString file = home.dataDir() + QStringLiteral("/profiles/") + idText(profile.at("id")) + QStringLiteral(".yaml");
        QFile yaml(file);
        const QByteArray content = yaml.open(QIODevice::ReadOnly) ? yaml.readAll() : QByteArray();
        if (content != subscription) {
            ADD_FAILURE() << where << ": the file of a listed profile is not whole: " << file.toStdString() << " ("
                          << content.size() << " bytes)";
            whole = false;
        }
    }
    const int count = int(profiles.size());
    const bool beforeOrAfter = count == before || count == before + 1;
    EXPECT_TRUE(beforeOrAfter) << where << ": " << count << " profiles after a kill with " << before << " before";
    if (!whole || !beforeOrAfter) {
        ++totalLost;
        return -1;
    }
    return count;
}

bool attached(e2e::ControlledProgram &app)
{
    return app.waitFor([&] { return app.control.trace().contains(QStringLiteral("attached")); });
}

bool hasProxyGroup(e2e::ControlledProgram &app)
{
    for (const json &group : app.control.read("groups"))
        if (group.value("name", std::string()) == "Proxy")
            return true;
    return false;
}

// Adds subscriptions and kills the program at a moment of the add: from 0
// to 200 ms after the command in 10 ms steps, shifted per shard so that the
// shards together cover the moments between the steps.
class KillAtWrite : public ::testing::TestWithParam<int>
{
};

TEST_P(KillAtWrite, EveryProfileIsWholeAndTheStateIsBeforeOrAfter)
{
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());

    const int shard = GetParam();
    const int kills = killsPerShard();
    int before = 0;
    int link = 0;
    for (int k = 0; k <= kills; ++k) {
        const std::string where = "shard " + std::to_string(shard) + ", start " + std::to_string(k);
        e2e::ControlledProgram app(program(), home.environment());
        ASSERT_TRUE(attached(app)) << where << ": the program did not start\n" << app.output().right(4000).constData();
        if (k > 0) {
            before = checkState(app, home, before, where);
            ASSERT_GE(before, 0) << app.output().right(4000).constData();
        }
        if (k == kills)
            break;
        // A kill every 10 ms from 0 to 200 ms, and now and then a write
        // left to finish so that the list grows and later kills land on
        // later writes (the database and file of a longer list).
        const int step = (k + shard) % 22;
        ASSERT_TRUE(app.control.send({{"command", "call"},
                                      {"action", "addProfileFromLink"},
                                      {"arguments", {origin.link(++link).toStdString()}}}));
        if (step == 21) {
            const std::optional<json> answer = app.control.answer();
            ASSERT_TRUE(answer && answer->value("ok", false)) << where << (answer ? answer->dump() : "");
        } else {
            e2e::waitUntil([] { return false; }, step * 10 + (shard * 10) / shards);
        }
        ::kill(pid_t(app.pid()), SIGKILL);
        ASSERT_TRUE(app.waitForExit()) << where;
        ++totalKills;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, KillAtWrite, ::testing::Range(0, shards));

// The core killed while the proxy runs: the program keeps running and
// shows the core as stopped, a restart brings a core that takes the
// profile and the proxy again; a second kill, during that restart, is
// handled the same way.
TEST(CoreFault, KilledCoreIsShownStoppedAndStartsAgain)
{
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());
    e2e::ControlledProgram app(program(), home.environment());
    ASSERT_TRUE(attached(app)) << app.output().right(4000).constData();
    ASSERT_EQ(app.control.call("addProfileFromLink", {origin.link(0).toStdString()}).toStdString(), "");
    // The listener starts on a configured core: the apply of the new
    // profile ends with its groups.
    ASSERT_TRUE(app.waitFor([&] { return hasProxyGroup(app); })) << app.output().right(4000).constData();
    json started;
    ASSERT_EQ(app.control.call("setRunning", {true}, &started).toStdString(), "")
        << app.output().right(4000).constData();
    ASSERT_EQ(started, true);

    const auto coresNow = [&] {
        return e2e::processesWhere(
            [&](const e2e::ProcessStat &stat) { return stat.parent == app.pid() && stat.name == "BrannockCore"; });
    };
    const auto killCores = [&] {
        for (const qint64 core : coresNow())
            ::kill(pid_t(core), SIGKILL);
    };
    const auto stopped = [&] { return app.control.read("coreStatus") == "disconnected"; };

    killCores();
    ASSERT_TRUE(app.waitFor(stopped)) << "the killed core is not shown as stopped\n"
                                      << app.output().right(4000).constData();

    // The restart, with its new core killed as soon as it is seen.
    ASSERT_TRUE(app.control.send({{"command", "call"}, {"action", "restartCore"}, {"arguments", json::array()}}));
    ASSERT_TRUE(app.waitFor([&] { return !coresNow().isEmpty(); })) << app.output().right(4000).constData();
    killCores();
    const std::optional<json> interrupted = app.control.answer();
    ASSERT_TRUE(interrupted.has_value()) << "the interrupted restart got no answer\n"
                                         << app.output().right(4000).constData();

    for (int attempt = 0; attempt < 2; ++attempt) {
        json restarted;
        const QString error = app.control.call("restartCore", json::array(), &restarted);
        if (error.isEmpty() && restarted == true)
            break;
        ASSERT_EQ(attempt, 0) << "the core does not start again: " << error.toStdString() << " " << restarted.dump()
                              << "\n" << app.output().right(4000).constData();
    }
    ASSERT_TRUE(app.waitFor([&] { return app.control.read("coreStatus") == "connected" && hasProxyGroup(app); }))
        << app.output().right(4000).constData();
    json again;
    EXPECT_EQ(app.control.call("setRunning", {true}, &again).toStdString(), "") << app.output().right(4000).constData();
    EXPECT_EQ(again, true);
    EXPECT_TRUE(app.running());
}

// The program's own lines written after `from` bytes of its output.
QByteArray noticeSince(const QByteArray &output, qsizetype from)
{
    QByteArray lines;
    for (const QByteArray &line : output.mid(from).split('\n'))
        if (line.startsWith("[APP]"))
            lines += line + '\n';
    return lines;
}

// Writes zeros into `path` until the disk is full.
void fillDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    static const QByteArray block(64 * 1024, '\0');
    qsizetype size = block.size();
    while (size > 0) {
        const ssize_t written = ::write(fd, block.constData(), size_t(size));
        if (written <= 0)
            size /= 2;
    }
    ::close(fd);
}

// The home on a small tmpfs of its own (in a mount namespace of this test
// alone, which the program inherits), filled up: adding a subscription
// fails with a text, the profile already there stays whole, and once space
// is freed the same add succeeds.
TEST(FullDisk, AddFailsWithATextAndSucceedsOnceSpaceIsFreed)
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "a private tmpfs needs root and a mount namespace";
    const QString base = testenv::homeDir() + QStringLiteral("/full-disk");
    ASSERT_TRUE(QDir().mkpath(base));
    if (::mount("tmpfs", QFile::encodeName(base).constData(), "tmpfs", 0, "size=64m") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    {
        FaultHome home(origin.root(), false, base);
        ASSERT_TRUE(home.ready());
        e2e::ControlledProgram app(program(), home.environment());
        ASSERT_TRUE(attached(app)) << app.output().right(4000).constData();
        ASSERT_EQ(app.control.call("addProfileFromLink", {origin.link(0).toStdString()}).toStdString(), "");
        ASSERT_TRUE(app.waitFor([&] { return hasProxyGroup(app); })) << app.output().right(4000).constData();

        const QString filler = base + QStringLiteral("/filler");
        fillDisk(filler);
        const qsizetype filled = app.output().size();
        const QString error = app.control.call("addProfileFromLink", {origin.link(1).toStdString()});
        // The add runs as a user command: its failure goes to the user
        // (a notice or a message dialog) with the reason, logged as the
        // command's title and the error.
        EXPECT_TRUE(error.isEmpty() ? app.waitFor([&] {
            const QByteArray lines = noticeSince(app.output(), filled);
            return lines.contains("Add profile ===> ") && lines.contains("No space left on device");
        })
                                    : true)
            << "an add on a full disk showed no error\n" << noticeSince(app.output(), filled).constData();
        EXPECT_TRUE(app.running()) << app.output().right(4000).constData();
        EXPECT_EQ(checkState(app, home, 1, "full disk"), 1);

        ASSERT_TRUE(QFile::remove(filler));
        EXPECT_EQ(app.control.call("addProfileFromLink", {origin.link(2).toStdString()}).toStdString(), "")
            << app.output().right(4000).constData();
        EXPECT_EQ(checkState(app, home, 1, "space freed"), 2);
    }
    ::umount2(QFile::encodeName(base).constData(), MNT_DETACH);
}

// The closing line with the counts, once every test of the shard has run.
class Counts : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::printf("%d kills, %d states checked, %d lost\n", totalKills.load(), totalStates.load(), totalLost.load());
    }
};

const ::testing::Environment *const counts = ::testing::AddGlobalTestEnvironment(new Counts);

} // namespace

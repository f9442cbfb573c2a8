// The built program under SIGKILL while it adds subscriptions, then a start
// on the same home that must find every profile whole and the count either
// the one before the add or the one after it; and the home on a full disk.
// Offscreen, in a private home, with the stand-in core and a local
// subscription server, driven over the test-control socket.
//
// LARKMOOR_FAULT_KILLS sets the kills of each shard (the default keeps every
// shard within a minute; a long run sets thousands).

#include "tests/faults/fault_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

using namespace faults;

constexpr int shards = 7;

// The profile count a start after a kill finds, or -1 with the failure
// reported: the state is whole and the count the one before or after.
int checkState(e2e::ControlledProgram &app, const FaultHome &home, int before, const std::string &where)
{
    ++totalStates;
    const json profiles = wholeProfiles(app, home, where);
    const int count = profiles.is_array() ? int(profiles.size()) : -1;
    const bool beforeOrAfter = count == before || count == before + 1;
    EXPECT_TRUE(beforeOrAfter) << where << ": " << count << " profiles after a kill with " << before << " before";
    if (!beforeOrAfter) {
        ++totalLost;
        return -1;
    }
    return count;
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
    const int kills = killsPerSeries(30);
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
        killNow(app);
        ASSERT_FALSE(app.running()) << where;
        ++totalKills;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, KillAtWrite, ::testing::Range(0, shards));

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
// alone, which the program inherits), filled up while the program runs.
class FullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "a private tmpfs needs root and a mount namespace";
        ASSERT_TRUE(QDir().mkpath(base));
        if (::mount("tmpfs", QFile::encodeName(base).constData(), "tmpfs", 0, "size=64m") != 0)
            GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(errno);
        _mounted = true;
        ASSERT_TRUE(origin.started());
        home.emplace(origin.root(), FaultHome::Options{.base = base});
        ASSERT_TRUE(home->ready());
        // The backup's work folder too.
        QProcessEnvironment environment = home->environment();
        ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/tmp")));
        environment.insert(QStringLiteral("TMPDIR"), base + QStringLiteral("/tmp"));
        app.emplace(program(), environment);
        ASSERT_TRUE(attached(*app)) << app->output().right(4000).constData();
        ASSERT_EQ(app->control.call("addProfileFromLink", {origin.link(0).toStdString()}).toStdString(), "");
        ASSERT_TRUE(app->waitFor([&] { return hasProxyGroup(*app); })) << app->output().right(4000).constData();
    }
    void TearDown() override
    {
        app.reset();
        home.reset();
        if (_mounted)
            ::umount2(QFile::encodeName(base).constData(), MNT_DETACH);
    }

    void fill()
    {
        fillDisk(filler);
        filledAt = app->output().size();
    }
    void free() { ASSERT_TRUE(QFile::remove(filler)); }

    // Whether the user was shown the failure of the command titled `title`
    // with the reason: a user command's failure goes to a notice or a
    // message dialog, and is logged as "<title> ===> <error>". The reason is
    // the system's or, when the database's own temporary file met the full
    // disk first, SQLite's.
    bool shownFailure(const QByteArray &title)
    {
        return app->waitFor([&] {
            const QByteArray lines = noticeSince(app->output(), filledAt);
            return lines.contains(title + " ===> ")
                   && (lines.contains("No space left on device") || lines.contains("database or disk is full"));
        });
    }

    const QString base = testenv::homeDir() + QStringLiteral("/full-disk");
    const QString filler = base + QStringLiteral("/filler");
    Origin &origin = Origin::get();
    std::optional<FaultHome> home;
    std::optional<e2e::ControlledProgram> app;
    qsizetype filledAt = 0;

private:
    bool _mounted = false;
};

// Adding a subscription fails with a text, the profile already there stays
// whole, and once space is freed the same add succeeds.
TEST_F(FullDisk, AddFailsWithATextAndSucceedsOnceSpaceIsFreed)
{
    fill();
    const QString error = app->control.call("addProfileFromLink", {origin.link(1).toStdString()});
    EXPECT_TRUE(error.isEmpty() ? shownFailure("Add profile") : true)
        << "an add on a full disk showed no error\n" << noticeSince(app->output(), filledAt).constData();
    EXPECT_TRUE(app->running()) << app->output().right(4000).constData();
    EXPECT_EQ(checkState(*app, *home, 1, "full disk"), 1);

    free();
    EXPECT_EQ(app->control.call("addProfileFromLink", {origin.link(2).toStdString()}).toStdString(), "")
        << app->output().right(4000).constData();
    EXPECT_EQ(checkState(*app, *home, 1, "space freed"), 2);
}

// A backup on a full disk fails with the reason shown and leaves no part of
// an archive; a setting changed meanwhile is kept for the run with the
// reason shown, the settings document stays whole. Once space is freed
// both succeed.
TEST_F(FullDisk, BackupAndSettingsFailWholeAndSucceedOnceSpaceIsFreed)
{
    const QString archive = base + QStringLiteral("/backup.zip");
    fill();
    json backedUp;
    EXPECT_EQ(app->control.call("backupTo", {archive.toStdString()}, &backedUp).toStdString(), "");
    EXPECT_TRUE(backedUp.is_null()) << "a backup on a full disk answered " << backedUp.dump();
    EXPECT_TRUE(shownFailure("Backup")) << "a backup on a full disk showed no error\n"
                                         << noticeSince(app->output(), filledAt).constData();
    EXPECT_FALSE(QFile::exists(archive));

    EXPECT_EQ(app->control.call("setDeveloperMode", {true}).toStdString(), "");
    EXPECT_TRUE(app->waitFor([&] {
        const QByteArray lines = noticeSince(app->output(), filledAt);
        return lines.contains("Couldn't save the settings: ") && lines.contains("No space left on device");
    })) << "a setting that cannot be saved showed no error\n" << noticeSince(app->output(), filledAt).constData();
    EXPECT_TRUE(app->running()) << app->output().right(4000).constData();
    EXPECT_TRUE(settingsOf(*home).is_object()) << "the settings document is not whole on a full disk";

    free();
    EXPECT_EQ(app->control.call("backupTo", {archive.toStdString()}, &backedUp).toStdString(), "");
    EXPECT_EQ(backedUp, true);
    EXPECT_TRUE(QFile::exists(archive));
    app->control.call("setDeveloperMode", {false});
    EXPECT_EQ(app->control.call("setDeveloperMode", {true}).toStdString(), "");
    EXPECT_TRUE(app->waitFor([&] {
        const json saved = settingsOf(*home);
        return saved.is_object() && saved.value("appSettingProps", json::object()).value("developerMode", false);
    })) << "the setting is not saved once space is freed";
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

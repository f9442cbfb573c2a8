// SIGKILL during a restore from a local backup archive and from a WebDAV
// server on 127.0.0.1, from a timer and at each fsync or rename of the
// restore (just before the call, and right after it): on the next start the
// data is the old data or the restored data, whole: the profiles' rows, their
// files and the settings all from one side.

#include "tests/common/net/dav_test_servers.h"
#include "tests/faults/fault_support.h"

#include <algorithm>
#include <vector>

namespace {

using namespace faults;

// The developer switch as the settings document on disk holds it.
json storedDeveloperMode(const FaultHome &home)
{
    const json settings = settingsOf(home);
    if (!settings.is_object())
        return json();
    return json(settings.value("appSettingProps", json::object()).value("developerMode", false));
}

// The profiles (id, which body its file holds) in id order, and a setting
// the archive holds otherwise than the live data.
json restoreState(e2e::ControlledProgram &app, const FaultHome &home, const std::string &where)
{
    const json profiles = wholeProfiles(app, home, where);
    if (!profiles.is_array())
        return json();
    std::vector<json> rows;
    for (const json &profile : profiles) {
        QFile yaml(home.dataDir() + QStringLiteral("/profiles/") + idText(profile.at("id")) + QStringLiteral(".yaml"));
        const QByteArray content = yaml.open(QIODevice::ReadOnly) ? yaml.readAll() : QByteArray();
        rows.push_back({idNumber(profile.at("id")), content == subscription ? "first" : "updated"});
    }
    std::sort(rows.begin(), rows.end());
    return {{"profiles", rows}, {"developerMode", storedDeveloperMode(home)}};
}

bool called(e2e::ControlledProgram &app, const char *action, json arguments)
{
    json answer;
    const QString error = app.control.call(action, std::move(arguments), &answer);
    EXPECT_EQ(error.toStdString(), "") << action << "\n" << app.output().right(4000).constData();
    return error.isEmpty();
}

enum class Source { archive, webDav };
// Kills from a timer, or at the N-th fsync or rename, before or after it.
enum class Moment { timer, beforeSyncOrRename, afterSyncOrRename };

struct RestoreCase
{
    const char *name;
    Source source;
    Moment moment;
};

class KillDuringRestore : public ::testing::TestWithParam<RestoreCase>
{
};

// With the shim, the series kills at the first call, the second, ... until
// a restore ends unkilled; the timer series at moments 0-275 ms after the
// call.
TEST_P(KillDuringRestore, TheDataIsTheOldOrTheRestoredWhole)
{
    const RestoreCase c = GetParam();
    Origin &origin = Origin::get();
    ASSERT_TRUE(origin.started());
    FaultHome home(origin.root());
    ASSERT_TRUE(home.ready());
    const QString archive = home.path() + QStringLiteral("/backup.zip");

    davtest::ServerProcess server;
    QString davBase;
    if (c.source == Source::webDav) {
        QString skip;
        QString failure;
        davBase = davtest::startRclone(server, home.path() + QStringLiteral("/dav"), skip, failure);
        if (!skip.isEmpty())
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    const json restoreCall =
        c.source == Source::archive
            ? json{{"command", "call"}, {"action", "restoreFrom"}, {"arguments", {archive.toStdString()}}}
            : json{{"command", "call"},
                   {"action", "restoreFromDav"},
                   {"arguments", {davBase.toStdString(), davtest::kDavUser, davtest::kDavPassword}}};

    json old;
    std::vector<std::pair<std::string, json>> seen;
    const int timerKills = killsPerSeries(12);
    bool last = false;
    for (int k = 0;; ++k) {
        const std::string where = std::string(c.name) + ", start " + std::to_string(k);
        home.arm(false);
        e2e::ControlledProgram app(program(), c.moment == Moment::timer
                                                  ? home.environment()
                                                  : home.killingAt(k + 1, c.moment == Moment::afterSyncOrRename));
        ASSERT_TRUE(attached(app)) << where << ": the program did not start\n" << app.output().right(4000).constData();
        if (k == 0) {
            // The archive holds one profile as first served and the switch
            // off; the live data then gets that profile updated, a second
            // profile and the switch on.
            json profiles;
            ASSERT_TRUE(called(app, "addProfileFromLink", {origin.link(700).toStdString()}));
            profiles = app.control.read("profiles");
            ASSERT_EQ(profiles.size(), 1u);
            ASSERT_TRUE(called(app, "setDeveloperMode", {false}));
            ASSERT_TRUE(called(app, "backupTo", {archive.toStdString()}));
            ASSERT_TRUE(QFile::exists(archive));
            if (c.source == Source::webDav) {
                // Where the server keeps the application's archive.
                const QString served = home.path() + QStringLiteral("/dav/served/Larkmoor");
                ASSERT_TRUE(QDir().mkpath(served));
                ASSERT_TRUE(QFile::copy(archive, served + QStringLiteral("/backup.zip")));
            }
            ASSERT_TRUE(called(app, "updateProfile", {idNumber(profiles[0].at("id"))}));
            ASSERT_TRUE(called(app, "addProfileFromLink", {origin.link(701).toStdString()}));
            ASSERT_TRUE(called(app, "setDeveloperMode", {true}));
            // The settings are saved a moment after the change.
            ASSERT_TRUE(app.waitFor([&] { return storedDeveloperMode(home) == true; }));
            old = restoreState(app, home, where);
            ASSERT_TRUE(old.is_object());
        } else {
            ++totalStates;
            seen.emplace_back(where, restoreState(app, home, where));
            if (!seen.back().second.is_object()) {
                ++totalLost;
                FAIL() << app.output().right(4000).constData();
            }
        }
        if (last || (c.moment == Moment::timer && k == timerKills))
            break;

        home.arm(true);
        ASSERT_TRUE(app.control.send(restoreCall));
        if (c.moment == Moment::timer) {
            e2e::waitUntil([] { return false; }, (k % 12) * 25);
        } else if (const std::optional<json> answer = app.control.answer()) {
            ASSERT_EQ(answer->value("value", json()), true) << where << " " << answer->dump();
            last = !e2e::waitUntil([&] { return !app.running(); }, 1500);
        }
        killNow(app);
        ++totalKills;
    }

    // The restored data, from a restore left to finish.
    e2e::ControlledProgram app(program(), home.environment());
    ASSERT_TRUE(attached(app)) << app.output().right(4000).constData();
    json answer;
    const QString error = app.control.call(restoreCall.at("action").get<std::string>().c_str(),
                                           restoreCall.at("arguments"), &answer);
    ASSERT_EQ(error.toStdString(), "") << app.output().right(4000).constData();
    ASSERT_EQ(answer, true);
    const json restored = restoreState(app, home, "restored");
    ASSERT_NE(restored, old) << "the restore changed nothing";
    for (const auto &[where, state] : seen) {
        const bool oldOrRestored = state == old || state == restored;
        EXPECT_TRUE(oldOrRestored) << where << ": a mix of the old and the restored data: " << state.dump()
                                   << "\nold: " << old.dump() << "\nrestored: " << restored.dump();
        if (!oldOrRestored)
            ++totalLost;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, KillDuringRestore,
    ::testing::Values(RestoreCase{"archive_by_timer", Source::archive, Moment::timer},
                      RestoreCase{"archive_before_sync_or_rename", Source::archive, Moment::beforeSyncOrRename},
                      RestoreCase{"archive_after_sync_or_rename", Source::archive, Moment::afterSyncOrRename},
                      RestoreCase{"webdav_before_sync_or_rename", Source::webDav, Moment::beforeSyncOrRename},
                      RestoreCase{"webdav_after_sync_or_rename", Source::webDav, Moment::afterSyncOrRename}),
    [](const ::testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

} // namespace

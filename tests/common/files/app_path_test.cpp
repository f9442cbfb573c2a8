/*
 * Checks which paths are derived from the support, temporary, cache and download folders, and when
 * those folders are looked up and created. The fixture replaces the four static lookups of
 * `AppPath` with lambdas that return folders of a scratch directory, so a test steers the result
 * by changing a fixture member and then building an `AppPath`. That order matters, because an
 * object keeps what a lookup gave it, even a failure. The previous lookups come back when a test
 * ends.
 */
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/base/message_exception.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace filetest;

// Points every lookup at folders of a scratch directory and restores the
// platform lookups afterwards.
class AppPathTest : public ::testing::Test
{
protected:
    // The current lookups are copied in the initialiser list, before the body replaces them;
    // copying later would save the test's own lambdas. The destructor relies on the order of the
    // four entries.
    AppPathTest()
        : _saved{AppPath::supportDirectory, AppPath::temporaryDirectory, AppPath::downloadDirectory,
              AppPath::cacheDirectory}
    {
        // The lambdas read the fixture members when called, not when installed. A test can
        // therefore still lengthen `home` or set `downloads`, as long as it does so before its
        // `AppPath` makes the lookup.
        AppPath::supportDirectory = [this] { return std::optional<QString>(home); };
        AppPath::temporaryDirectory = [this] { return std::optional<QString>(temp); };
        AppPath::cacheDirectory = [this] { return std::optional<QString>(scratch.path() + QStringLiteral("/cache")); };
        AppPath::downloadDirectory = [this] {
            ++downloadLookups;
            return downloads;
        };
    }
    // The lookups are static and outlive the fixture, while the lambdas hold its `this`. Without
    // the restore, a later lookup would reach into a destroyed object.
    ~AppPathTest() override
    {
        AppPath::supportDirectory = _saved[0];
        AppPath::temporaryDirectory = _saved[1];
        AppPath::downloadDirectory = _saved[2];
        AppPath::cacheDirectory = _saved[3];
    }

    // Has to stay declared before `home` and `temp`: members are initialised in declaration order,
    // and both call `scratch.path()`.
    QTemporaryDir scratch;
    QString home = scratch.path() + QStringLiteral("/support/Larkmoor");
    QString temp = scratch.path() + QStringLiteral("/tmp/Larkmoor-run");
    std::optional<QString> downloads;
    int downloadLookups = 0;

private:
    AppPath::DirectoryLookup _saved[4];
};

// Profile ids are signed and written as they are, so -7 gives `-7.yaml`. Two provider trees are
// kept apart: `profiles/providers/42` belongs to profile 42, while `providers/rules` is a cache
// that takes no id.
TEST_F(AppPathTest, PathsOfTheHomeFolder)
{
    const AppPath paths;
    const struct
    {
        QString actual;
        QString expected;
    } cases[] = {
        {awaitTask(paths.homeDirPath()), home},
        {awaitTask(paths.databasePath()), home + QStringLiteral("/database.sqlite")},
        {awaitTask(paths.configFilePath()), home + QStringLiteral("/config.yaml")},
        {awaitTask(paths.profilesPath()), home + QStringLiteral("/profiles")},
        {awaitTask(paths.getProfilePath(42)), home + QStringLiteral("/profiles/42.yaml")},
        {awaitTask(paths.getProfilePath(-7)), home + QStringLiteral("/profiles/-7.yaml")},
        {awaitTask(paths.getProvidersRootPath()), home + QStringLiteral("/profiles/providers")},
        {awaitTask(paths.getProviderDirPath(42, QStringLiteral("rules"))),
            home + QStringLiteral("/profiles/providers/42/rules")},
        {awaitTask(paths.getProviderDirPath(9, QStringLiteral("proxies"))),
            home + QStringLiteral("/profiles/providers/9/proxies")},
        {awaitTask(paths.providerCacheRootPath()), home + QStringLiteral("/providers")},
        {awaitTask(paths.getProviderCachePath(QStringLiteral("geosite.yaml"))),
            home + QStringLiteral("/providers/rules/geosite.yaml")},
        {awaitTask(paths.scriptsDirPath()), home + QStringLiteral("/scripts")},
        {awaitTask(paths.getScriptPath(5)), home + QStringLiteral("/scripts/5.js")},
        {awaitTask(paths.lockFilePath()), home + QStringLiteral("/Brannock.lock")},
        {awaitTask(paths.sharedPreferencesPath()), home + QStringLiteral("/shared_preferences.json")},
        {awaitTask(paths.tempPath()), temp},
        {awaitTask(paths.cacheDirPath()), scratch.path() + QStringLiteral("/cache")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual, c.expected);
    EXPECT_EQ(AppPath::corePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/BrannockCore"));
}

// The plain functions need no lookup: they join from any folder given, and
// `AppPath` gives the same paths from its resolved home.
TEST_F(AppPathTest, PlainFunctionsJoinTheSamePathsFromAGivenFolder)
{
    const AppPath paths;
    const QString other = QStringLiteral("/srv/elsewhere");
    const QString md5OfIdentity = QStringLiteral("900150983cd24fb0d6963f7d28e17f72"); // MD5 of "abc"
    const struct
    {
        QString plain;
        QString fromAppPath;
        QString expected;
    } cases[] = {
        {apppath::databasePath(other), awaitTask(paths.databasePath()), QStringLiteral("/database.sqlite")},
        {apppath::configFilePath(other), awaitTask(paths.configFilePath()), QStringLiteral("/config.yaml")},
        {apppath::profilesPath(other), awaitTask(paths.profilesPath()), QStringLiteral("/profiles")},
        {apppath::getProfilePath(other, 42), awaitTask(paths.getProfilePath(42)), QStringLiteral("/profiles/42.yaml")},
        {apppath::getProvidersRootPath(other), awaitTask(paths.getProvidersRootPath()),
            QStringLiteral("/profiles/providers")},
        {apppath::getProviderDirPath(other, -3, QStringLiteral("rules")),
            awaitTask(paths.getProviderDirPath(-3, QStringLiteral("rules"))),
            QStringLiteral("/profiles/providers/-3/rules")},
        {apppath::providerCacheRootPath(other), awaitTask(paths.providerCacheRootPath()), QStringLiteral("/providers")},
        {apppath::getProviderCachePath(other, QStringLiteral("geoip.mrs")),
            awaitTask(paths.getProviderCachePath(QStringLiteral("geoip.mrs"))),
            QStringLiteral("/providers/rules/geoip.mrs")},
        {apppath::scriptsDirPath(other), awaitTask(paths.scriptsDirPath()), QStringLiteral("/scripts")},
        {apppath::getScriptPath(other, 5), awaitTask(paths.getScriptPath(5)), QStringLiteral("/scripts/5.js")},
        {apppath::lockFilePath(other), awaitTask(paths.lockFilePath()), QStringLiteral("/Brannock.lock")},
        {apppath::sharedPreferencesPath(other), awaitTask(paths.sharedPreferencesPath()),
            QStringLiteral("/shared_preferences.json")},
    };
    // One suffix serves both roots: `/profiles/42.yaml` must follow `/srv/elsewhere` in the plain
    // result and the scratch home in the other, so a layout change made on one side alone fails
    // here.
    for (const auto &c : cases) {
        EXPECT_EQ(c.plain, other + c.expected);
        EXPECT_EQ(c.fromAppPath, home + c.expected);
    }

    // The per-profile provider tree joined from a profiles folder is the one
    // `AppPath` gives below its own profiles folder.
    const QString profiles = awaitTask(paths.profilesPath());
    EXPECT_EQ(apppath::providersRootIn(profiles), awaitTask(paths.getProvidersRootPath()));
    EXPECT_EQ(apppath::providerDirIn(profiles, 42, QStringLiteral("proxies")),
              awaitTask(paths.getProviderDirPath(42, QStringLiteral("proxies"))));
    // The file name is the hex MD5 of the provider's identity, with no extension.
    EXPECT_EQ(apppath::providerFileIn(profiles, 42, QStringLiteral("proxies"), QStringLiteral("abc")),
              home + QStringLiteral("/profiles/providers/42/proxies/") + md5OfIdentity);
    EXPECT_EQ(apppath::providerCacheDirPath(other), other + QStringLiteral("/providers/rules"));
    // Joined as it stands, this name would lead from `providers/rules` up to
    // `providers/config.yaml`, so the function throws instead of giving a path.
    EXPECT_THROW((void)apppath::getProviderCachePath(other, QStringLiteral("../config.yaml")), MessageException);
}

// A socket address holds 107 bytes of path: a deeper home folder has its
// link socket in the runtime folder, under a name that every copy over the
// same home finds.
TEST_F(AppPathTest, TheLinkSocketLeavesTheHomeFolderOnlyWhenItsPathIsTooLong)
{
    // `/support/Larkmoor` and `/Brannock.links` take 17 and 15 bytes, which leaves 75 of the 107
    // for the scratch directory. A longer temporary path on the test machine would already cause
    // the switch.
    EXPECT_EQ(awaitTask(AppPath().linkSocketPath()), home + QStringLiteral("/Brannock.links"));

    // Adds seven characters a round and stops between 200 and 206, past the limit even before a
    // socket name is added. The `AppPath` built next sees the longer `home` through its own
    // lookup.
    while (home.size() < 200)
        home += QStringLiteral("/deeper");
    const QString path = awaitTask(AppPath().linkSocketPath());
    // The limit counts bytes, so the path is measured in its encoded form, not in QString's UTF-16
    // units.
    EXPECT_LE(QFile::encodeName(path).size(), 107);
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/')) << path.toStdString();
    EXPECT_EQ(awaitTask(AppPath().linkSocketPath()), path);
}

TEST_F(AppPathTest, HomeTemporaryAndCacheFoldersAreOwnerOnly)
{
    // `temp` exists beforehand with access for everybody and has to be narrowed; `home` and the
    // cache folder do not exist yet and have to be created. Nothing is awaited before the modes
    // are read, so this work must be done when the constructor returns.
    QDir().mkpath(temp);
    QFile::setPermissions(temp, QFileDevice::Permissions(0x7777));
    const AppPath paths;
    for (const QString &dir : {home, temp, scratch.path() + QStringLiteral("/cache")}) {
        SCOPED_TRACE(dir.toStdString());
        EXPECT_EQ(modeOf(dir), 0700);
    }
}

TEST_F(AppPathTest, TemporaryNamesAreFreshAndCreatedFilesExclusive)
{
    const AppPath paths;
    // The second name is taken while no file exists under the first, so it cannot differ merely
    // because the first was found occupied.
    const QString first = awaitTask(paths.tempFilePath());
    const QString second = awaitTask(paths.tempFilePath());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(temp + QStringLiteral("/temp")));
    EXPECT_FALSE(exists(first)) << "a name only";

    const QString created = awaitTask(paths.createTempFile());
    EXPECT_TRUE(created.startsWith(temp + QStringLiteral("/temp")));
    EXPECT_EQ(modeOf(created), 0600);
    EXPECT_EQ(contentOf(created), "");
    EXPECT_THROW(fileops::createExclusiveFile(created), FileSystemException) << "an existing file is never reused";
}

TEST_F(AppPathTest, DownloadsFolderIsLookedUpOnFirstUseOnly)
{
    const struct
    {
        const char *name;
        std::optional<QString> lookup;
        QString expected;
    } cases[] = {
        {"the platform's folder", scratch.path() + QStringLiteral("/Downloads"),
            scratch.path() + QStringLiteral("/Downloads")},
        {"no folder gives the home folder", std::nullopt, home},
        {"an empty path gives the home folder", QString(), home},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        downloads = c.lookup;
        downloadLookups = 0;
        // A fresh object for each row, since the previous one keeps its answer. Building it must
        // leave the counter at 0, and the two awaited calls together must raise it to 1.
        const AppPath paths;
        EXPECT_EQ(downloadLookups, 0);
        EXPECT_EQ(awaitTask(paths.downloadDirPath()), c.expected);
        EXPECT_EQ(awaitTask(paths.downloadDirPath()), c.expected);
        EXPECT_EQ(downloadLookups, 1);
    }
}

TEST_F(AppPathTest, FailedLookupFailsEveryPathBuiltOnIt)
{
    int supportLookups = 0;
    AppPath::supportDirectory = [&]() -> std::optional<QString> {
        ++supportLookups;
        throw std::runtime_error("no support folder");
    };
    // Construction does not throw although the lookup does: the failure is kept and thrown to
    // whoever awaits a path built on it, so the three failing awaits below share one lookup.
    const AppPath paths;
    EXPECT_THROW(awaitTask(paths.homeDirPath()), std::runtime_error);
    EXPECT_THROW(awaitTask(paths.sharedPreferencesPath()), std::runtime_error);
    EXPECT_THROW(awaitTask(paths.downloadDirPath()), std::runtime_error) << "no downloads folder falls back to home";
    EXPECT_EQ(awaitTask(paths.tempPath()), temp) << "other lookups are unaffected";
    EXPECT_EQ(supportLookups, 1) << "never retried";
}

TEST_F(AppPathTest, EnsureProviderDirsCreatesBothKinds)
{
    const AppPath paths;
    awaitTask(paths.ensureProviderDirs(42));
    // The second call finds both folders in place and must still succeed.
    awaitTask(paths.ensureProviderDirs(42));
    EXPECT_EQ(modeOf(home + QStringLiteral("/profiles/providers/42/proxies")), 0700);
    EXPECT_EQ(modeOf(home + QStringLiteral("/profiles/providers/42/rules")), 0700);
}

// Month and day are padded to two digits, so March 5 gives `03-05` and the names sort by date as
// text.
TEST(ExportFileNames, CarryTheLocalDate)
{
    EXPECT_EQ(getBackupFileName(QDate(2025, 3, 5)), QStringLiteral("Larkmoor_backup_2025-03-05.zip"));
    EXPECT_EQ(logFileName(QDate(2025, 12, 31)), QStringLiteral("Larkmoor_2025-12-31.log"));
    EXPECT_EQ(getBackupFileName(), getBackupFileName(QDate::currentDate()));
}

} // namespace

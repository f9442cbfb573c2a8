/*
 * Moves provider files from old names to new ones inside a temporary home and checks the files and
 * the log afterwards. Each table case starts from wiped folders, puts its files, starts a log
 * capture, runs migrateLegacyProviderFiles on a single move and compares the outcome. A move with
 * nothing to do is silent, while a failed or refused one writes one line and leaves its source in
 * place. The last test runs the task form, which works in the application's own home, so it has to
 * remove what it made.
 */
#include "app/common/files/app_path.h"
#include "app/common/files/provider_file_moves.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace filetest;

// A home folder with the provider folders of profile 42 below it, and a
// folder beside the home that the moves must never reach.
class ProviderFileMovesTest : public ::testing::Test
{
protected:
    QString home() const { return _scratch.path() + QStringLiteral("/home"); }
    QString outside() const { return _scratch.path() + QStringLiteral("/outside"); }
    // The name is appended as it stands, so one with ".." steps gives a path that climbs out of
    // the folder. A case further down relies on that.
    QString provider(const char *name) const
    {
        return apppath::getProviderDirPath(home(), 42, QStringLiteral("proxies")) + u'/' + QLatin1String(name);
    }

    // Only this folder exists when a test starts; home and outside appear once something is put
    // there. Both vanish with the fixture, which is built anew for each test.
    QTemporaryDir _scratch;
};

TEST_F(ProviderFileMovesTest, MovesOnlyAnExistingFileToAFreeName)
{
    using Files = std::vector<std::pair<QString, QByteArray>>; // path, content ("<missing>" for none)
    const struct
    {
        const char *name;
        Files before;
        ProviderFileMove move;
        Files after;
        // Empty for the cases that do not look at the mode of a new folder.
        QString madeFolder;
    } cases[] = {
        {"moved", {{provider("old"), "legacy"}}, {provider("old"), provider("new")},
         {{provider("old"), "<missing>"}, {provider("new"), "legacy"}}},
        {"the new folder is made", {{provider("old"), "legacy"}},
         {provider("old"), apppath::getProviderDirPath(home(), 42, QStringLiteral("rules")) + QStringLiteral("/new")},
         {{provider("old"), "<missing>"},
          {apppath::getProviderDirPath(home(), 42, QStringLiteral("rules")) + QStringLiteral("/new"), "legacy"}},
         apppath::getProviderDirPath(home(), 42, QStringLiteral("rules"))},
        {"an existing new file is kept", {{provider("old"), "legacy"}, {provider("new"), "current"}},
         {provider("old"), provider("new")}, {{provider("old"), "legacy"}, {provider("new"), "current"}}},
        {"no old file, nothing to do", {}, {provider("old"), provider("new")},
         {{provider("old"), "<missing>"}, {provider("new"), "<missing>"}}},
        {"the same name", {{provider("old"), "legacy"}}, {provider("old"), provider("old")},
         {{provider("old"), "legacy"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the files of one case would decide the next: the kept-file case leaves both
        // old and new behind, but the case after it expects both to be missing.
        QDir(home()).removeRecursively();
        for (const auto &[path, content] : c.before)
            put(path, content);
        // Created inside the loop, so its lines belong to this case alone.
        LogCapture log;
        migrateLegacyProviderFiles(home(), {c.move});
        for (const auto &[path, content] : c.after)
            EXPECT_EQ(contentOf(path), content) << path.toStdString();
        EXPECT_EQ(log.lines(), QStringList()) << "none of these is a failure";
        if (!c.madeFolder.isEmpty()) {
            // The mode is octal: the folder made on the way is open to its owner and nobody else.
            EXPECT_EQ(modeOf(c.madeFolder), 0700);
        }
    }
}

TEST_F(ProviderFileMovesTest, AFailureIsLoggedAndTheOtherMovesStillRun)
{
    put(provider("a"), "a");
    put(provider("b"), "b");
    // A regular file cannot hold entries, so the target blocked/a can never get its folder.
    // Permission bits would not do here, because they do not stop a root user.
    put(provider("blocked"), "a file where a folder is needed");
    LogCapture log;

    // The failing move stands first, so finding b2 afterwards proves that the run went on past it.
    migrateLegacyProviderFiles(home(), {{provider("a"), provider("blocked") + QStringLiteral("/a")},
                                        {provider("b"), provider("b2")}});

    EXPECT_EQ(contentOf(provider("a")), "a");
    EXPECT_EQ(contentOf(provider("b2")), "b");
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
    // The expected text stops at the blocked folder, which leaves the rest of the target and the
    // reason unpinned.
    EXPECT_TRUE(log.lines().front().contains(provider("a") + QStringLiteral(" not moved to ") + provider("blocked")))
        << log.lines().front().toStdString();
}

TEST_F(ProviderFileMovesTest, NeverMovesOutsideTheProviderFolders)
{
    const QString profileFile = apppath::getProfilePath(home(), 42);
    const struct
    {
        const char *name;
        // A function rather than a list of files, because some cases need folders and links as
        // well.
        std::function<void()> setUp;
        ProviderFileMove move;
        QString untouched;
    } cases[] = {
        {"from the profile's own file", [&] { put(profileFile, "kept"); }, {profileFile, provider("new")},
         profileFile},
        {"to a folder beside the home", [&] { put(provider("old"), "kept"); },
         {provider("old"), outside() + QStringLiteral("/new")}, provider("old")},
        {"up through \"..\"", [&] { put(provider("old"), "kept"); },
         {provider("old"), provider("../../../../../outside/new")}, provider("old")},
        {"through a linked folder",
         [&] {
             // The source path reads as if it lay below the home, but it resolves to this file.
             // Only following the link shows that the move would touch the outside folder.
             put(outside() + QStringLiteral("/proxies/old"), "kept");
             // QFile::link does not create missing parent folders.
             QDir().mkpath(apppath::getProvidersRootPath(home()) + QStringLiteral("/7"));
             QFile::link(outside() + QStringLiteral("/proxies"),
                         apppath::getProviderDirPath(home(), 7, QStringLiteral("proxies")));
         },
         {apppath::getProviderDirPath(home(), 7, QStringLiteral("proxies")) + QStringLiteral("/old"),
          apppath::getProviderDirPath(home(), 7, QStringLiteral("proxies")) + QStringLiteral("/new")},
         outside() + QStringLiteral("/proxies/old")},
        {"to \"..\" after a link that leads out",
         [&] {
             // Cleaned as text, out/../x.yaml is x.yaml in the providers root. The file system
             // follows the link first, so ".." is then the parent of the outside folder and the
             // file would land beside the home.
             put(provider("old"), "kept");
             QDir().mkpath(outside());
             QFile::link(outside(), apppath::getProvidersRootPath(home()) + QStringLiteral("/out"));
         },
         {provider("old"), apppath::getProvidersRootPath(home()) + QStringLiteral("/out/../x.yaml")},
         provider("old")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(home()).removeRecursively();
        // The outside folder lies beyond the home, so it needs its own wipe; the linked-folder
        // case leaves proxies/old in it.
        QDir(outside()).removeRecursively();
        c.setUp();
        LogCapture log;
        migrateLegacyProviderFiles(home(), {c.move});
        EXPECT_EQ(contentOf(c.untouched), "kept");
        EXPECT_FALSE(exists(c.move.to)) << c.move.to.toStdString();
        // A refusal is reported, unlike a move that merely has nothing to do.
        EXPECT_EQ(log.lines().size(), 1);
    }
}

TEST(ProviderFileMovesTask, MovesInsideTheApplicationsHome)
{
    const QString dir =
        apppath::getProviderDirPath(awaitTask(appPath().homeDirPath()), 9001, QStringLiteral("rules"));
    put(dir + QStringLiteral("/old"), "legacy");
    awaitTask(migrateLegacyProviderFilesTask({{dir + QStringLiteral("/old"), dir + QStringLiteral("/new")}}));
    EXPECT_EQ(contentOf(dir + QStringLiteral("/new")), "legacy");
    // The absolute path of a folder's file info is its parent, so the folder around rules goes
    // too.
    QDir(QFileInfo(dir).absolutePath()).removeRecursively();
}

} // namespace

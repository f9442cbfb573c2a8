/*
 * Checks which entries a sweep lists as orphans, given the ids still in use. A table describes
 * files, folders and links with the answer expected for each; they are created first, and only
 * then is the sweep's input built, with its start time. Two tests work in a temporary folder, the
 * last in the application's own folders.
 */
#include "app/common/files/app_path.h"
#include "app/common/files/orphan_sweep.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

namespace {

// A time well before any sweep of the test.
constexpr qint64 longAgo = 1'600'000'000;

enum class Kind { file, folder, link };

struct Entry
{
    const char *path;
    Kind kind;
    bool old;
    bool orphan;
};

// The provider folder lies inside the profile folder, so a sweep of `profiles` also meets
// `providers` itself, which must not be listed.
OrphanSweepDirs dirsIn(const QString &root)
{
    return OrphanSweepDirs{
        .profiles = root + QStringLiteral("/profiles"),
        .profileProviders = root + QStringLiteral("/profiles/providers"),
        .ruleProviders = root + QStringLiteral("/providers/rules"),
        .scripts = root + QStringLiteral("/scripts"),
    };
}

OrphanSweepInput liveSet()
{
    // The start time is taken at the call. Fresh entries are therefore written slightly before it,
    // and the sweep is still expected to leave them out.
    return OrphanSweepInput{
        .startedAt = QDateTime::currentDateTimeUtc(),
        .profileIds = {1, 2},
        .providerFileNames = {QStringLiteral("0123abcd")},
        .scriptIds = {5},
    };
}

// Makes the entries under `root`; "old" ones are dated well before the sweep.
void makeEntries(const QString &root, const std::vector<Entry> &entries)
{
    for (const Entry &e : entries) {
        const QString path = root + u'/' + QLatin1String(e.path);
        switch (e.kind) {
        case Kind::file: filetest::put(path, "x"); break;
        // The inner folder gives the entry some content, so the sweep is tried on a folder that is
        // not empty.
        case Kind::folder: ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/proxies"))); break;
        case Kind::link:
            // symlink() does not create parent folders.
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_EQ(::symlink("/nowhere", QFile::encodeName(path).constData()), 0);
            break;
        }
        // Dating comes last, since creating the inner folder would renew the time of the folder
        // around it.
        if (e.old)
            filetest::setModified(path, longAgo);
    }
}

TEST(OrphanSweep, ListsWhatNoLiveIdNamesAndNothingBeingWritten)
{
    QTemporaryDir root;
    // Being old and unnamed is not enough: the old `.tmp` file of unknown provider ffff0000, the
    // link and the folder among the rule files all stay. One provider name covers both `0123abcd`
    // and `0123abcd.mrs`.
    const std::vector<Entry> entries{
        {"profiles/1.yaml", Kind::file, true, false},
        {"profiles/7.yaml", Kind::file, true, true},
        {"profiles/notes.txt", Kind::file, true, true},
        {"profiles/2.yaml.1234.tmp", Kind::file, true, false},
        {"profiles/8.yaml", Kind::file, false, false}, // copied in just now
        {"profiles/9.yaml", Kind::link, true, false},
        {"profiles/providers/2", Kind::folder, true, false},
        {"profiles/providers/7", Kind::folder, true, true},
        {"profiles/providers/x.json", Kind::file, true, true},
        {"profiles/providers/8", Kind::folder, false, false},
        {"providers/rules/0123abcd", Kind::file, true, false},
        {"providers/rules/0123abcd.mrs", Kind::file, true, false},
        {"providers/rules/ffff0000", Kind::file, true, true},
        {"providers/rules/ffff0000.mrs.5.tmp", Kind::file, true, false},
        {"providers/rules/folder", Kind::folder, true, false},
        {"scripts/5.js", Kind::file, true, false},
        {"scripts/6.js", Kind::file, true, true},
    };
    makeEntries(root.path(), entries);

    // The comparison depends on order: folder by folder as listed here, sorted by path within
    // each.
    QList<QString> expected;
    for (const QString &dir : {QStringLiteral("profiles/"), QStringLiteral("profiles/providers/"),
                              QStringLiteral("providers/rules/"), QStringLiteral("scripts/")}) {
        QStringList inDir;
        for (const Entry &e : entries) {
            const QString path = QLatin1String(e.path);
            // Takes direct children only. Under `profiles/`, the path `profiles/providers/7`
            // leaves `providers/7`, whose slash defers it to the next folder.
            if (e.orphan && path.startsWith(dir) && !path.mid(dir.size()).contains(u'/'))
                inDir.append(root.path() + u'/' + path);
        }
        inDir.sort();
        expected += inDir;
    }
    EXPECT_EQ(shakeOrphanFiles(dirsIn(root.path()), liveSet()), expected);
}

TEST(OrphanSweep, MissingFoldersAreSkipped)
{
    QTemporaryDir root;
    makeEntries(root.path(), {{"scripts/6.js", Kind::file, true, true}});
    EXPECT_EQ(shakeOrphanFiles(dirsIn(root.path()), liveSet()),
              QList<QString>{root.path() + QStringLiteral("/scripts/6.js")});
}

TEST(OrphanSweep, TaskSweepsTheApplicationFolders)
{
    const QString home = awaitTask(appPath().homeDirPath());
    makeEntries(home, {{"profiles/70.yaml", Kind::file, true, true}, {"scripts/5.js", Kind::file, true, false}});

    const QList<QString> orphans = awaitTask(shakingProfileTask(liveSet()));
    // The application folders may hold other files, so the test looks for single paths instead of
    // comparing the whole list.
    EXPECT_TRUE(orphans.contains(home + QStringLiteral("/profiles/70.yaml")));
    EXPECT_FALSE(orphans.contains(home + QStringLiteral("/scripts/5.js")));
    // No temporary folder clears these away, so the test removes its own files.
    QFile::remove(home + QStringLiteral("/profiles/70.yaml"));
    QFile::remove(home + QStringLiteral("/scripts/5.js"));
}

} // namespace

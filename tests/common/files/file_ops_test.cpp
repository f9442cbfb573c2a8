/*
 * Checks how files are written, copied, sniffed and deleted on a real scratch directory. The
 * atomic operations prepare the new content in a temporary beside the target and then call the
 * replaceable `renameFunction()`. Tests put a lambda there to see both files at the moment of the
 * rename, or to make it fail, and then check the target, the leftovers and the error that reaches
 * the caller. The hook is shared by the whole process, so the fixture resets it after a test.
 */
#include "app/common/files/file_ops.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace filetest;

class FileUtilsTest : public ::testing::Test
{
protected:
    // The lambdas installed by the tests capture locals by reference; one left in place would be
    // called after those locals are gone.
    void TearDown() override { fileops::renameFunction() = &fileops::renameNow; }

    QString path(const QString &name) const { return dir.path() + u'/' + name; }

    QTemporaryDir dir;
};

TEST_F(FileUtilsTest, AtomicWriteCreatesOwnerOnlyFileAndFoldersAndLeavesNoTemporary)
{
    const QString target = path(QStringLiteral("a/b/config.yaml"));
    awaitTask(writeAsStringAtomically(target, QStringLiteral("mode: rule\n")));
    EXPECT_EQ(contentOf(target), "mode: rule\n");
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(modeOf(path(QStringLiteral("a"))), 0700);
    EXPECT_EQ(modeOf(path(QStringLiteral("a/b"))), 0700);
    EXPECT_FALSE(exists(fileops::atomicTempPath(target)));
    // With process id 4321 the temporary of `config.yaml` is `config.yaml.4321.tmp`. It lies in
    // the target's folder, so the rename stays within one directory, and two running processes do
    // not share a name.
    EXPECT_EQ(fileops::atomicTempPath(target),
        target + u'.' + QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".tmp"));
}

// A crash between the write and the rename leaves the disk as it is when the
// rename starts: the old file whole, the new content only in the temporary.
TEST_F(FileUtilsTest, CrashBeforeRenameLeavesTheOldFileWhole)
{
    const QString target = path(QStringLiteral("config.yaml"));
    // Old and new content differ in both letter and length, so a truncated or mixed file cannot
    // pass for either.
    const QByteArray old(100000, 'o');
    put(target, old);
    const QString fresh(200000, u'n');

    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "asynchronous write" : "blocking write");
        QByteArray targetAtCrash, tempAtCrash;
        // Runs in place of the real rename, with `from` the temporary and `to` the target. It
        // records both and throws a `runtime_error`, which is not a file-system failure and so is
        // not retried.
        fileops::renameFunction() = [&](const QString &from, const QString &to) {
            targetAtCrash = contentOf(to);
            tempAtCrash = contentOf(from);
            throw std::runtime_error("power lost");
        };
        if (async)
            EXPECT_THROW(awaitTask(writeAsStringAtomically(target, fresh)), std::runtime_error);
        else
            EXPECT_THROW(fileops::writeFileAtomicallyNow(target, fresh.toUtf8()), std::runtime_error);
        EXPECT_EQ(targetAtCrash, old);
        EXPECT_EQ(tempAtCrash, fresh.toUtf8()) << "the temporary is complete before the rename";
        EXPECT_EQ(contentOf(target), old);
        // A rename that fails with an exception, unlike a real crash, still lets the writer remove
        // its temporary.
        EXPECT_FALSE(exists(fileops::atomicTempPath(target)));
    }
}

// A temporary left by a crashed run is replaced, never written through: a
// link planted under its name does not redirect the write.
TEST_F(FileUtilsTest, StaleTemporaryIsReplacedNotFollowed)
{
    const QString target = path(QStringLiteral("profile.yaml"));
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    put(elsewhere, "keep");
    // Opening this name for writing would follow the link and overwrite `elsewhere`, so the writer
    // has to remove the entry before it creates its own file.
    ASSERT_TRUE(QFile::link(elsewhere, fileops::atomicTempPath(target)));

    awaitTask(writeAsStringAtomically(target, QStringLiteral("new")));
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(contentOf(elsewhere), "keep");

    // The same with an ordinary leftover file, this time through the blocking writer.
    put(fileops::atomicTempPath(target), "half a file");
    fileops::writeFileAtomicallyNow(target, "newer");
    EXPECT_EQ(contentOf(target), "newer");
}

TEST_F(FileUtilsTest, RenameRetriesOnlyFileSystemErrors)
{
    struct Case
    {
        const char *name;
        int failures;
        bool fileSystemError;
        int expectedAttempts;
        bool succeeds;
    };
    // The limit is ten attempts in total, not ten retries: three failures need a fourth attempt,
    // while ten failures use up the limit and the write fails.
    const Case cases[] = {
        {"three busy renames, then success", 3, true, 4, true},
        {"ten busy renames", 10, true, 10, false},
        {"another failure is not retried", 1, false, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QStringLiteral("held-open.yaml"));
        put(target, "old");
        int attempts = 0;
        fileops::renameFunction() = [&](const QString &from, const QString &to) {
            // The attempt number is added to the error code, so each failure can be told apart:
            // after ten failures the caller must see `EBUSY + 10`, not the code of the first
            // attempt.
            if (++attempts <= c.failures) {
                if (c.fileSystemError)
                    throw FileSystemException(QStringLiteral("Cannot rename"), from, EBUSY + attempts);
                throw std::logic_error("not a file-system failure");
            }
            // Once the planned failures are used up, the real rename runs and the write completes.
            fileops::renameNow(from, to);
        };
        if (c.succeeds) {
            awaitTask(writeAsStringAtomically(target, QStringLiteral("new")));
            EXPECT_EQ(contentOf(target), "new");
        } else if (c.fileSystemError) {
            try {
                awaitTask(writeAsStringAtomically(target, QStringLiteral("new")));
                ADD_FAILURE() << "the write should fail";
            } catch (const FileSystemException &e) {
                EXPECT_EQ(e.osError(), EBUSY + c.failures) << "the error of the last attempt reaches the caller";
            }
            EXPECT_EQ(contentOf(target), "old");
        } else {
            EXPECT_THROW(awaitTask(writeAsStringAtomically(target, QStringLiteral("new"))), std::logic_error);
            EXPECT_EQ(contentOf(target), "old");
        }
        EXPECT_EQ(attempts, c.expectedAttempts);
        EXPECT_FALSE(exists(fileops::atomicTempPath(target)));
    }
}

TEST_F(FileUtilsTest, SafeWritesCreateParentsAndWriteOver)
{
    const QString target = path(QStringLiteral("scripts/sub/1.js"));
    EXPECT_EQ(awaitTask(safeWriteAsString(target, QStringLiteral("long first content"))), target);
    // The second content is shorter on purpose. Without truncation the file would read `shortfirst
    // content`.
    EXPECT_EQ(awaitTask(safeWriteAsBytes(target, QByteArray("short"))), target);
    EXPECT_EQ(contentOf(target), "short");
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(modeOf(path(QStringLiteral("scripts"))), 0700);
}

TEST_F(FileUtilsTest, SafeCopy)
{
    struct Case
    {
        const char *name;
        // An unset optional means that the file is not put there before the copy, which is
        // different from an empty file.
        std::optional<QByteArray> source;
        std::optional<QByteArray> target;
        QByteArray sourceAfter;
        QByteArray targetAfter;
    };
    // With a missing source the copy makes an empty source and leaves the target as it was, so an
    // existing target is not emptied. The text `<missing>` is what `contentOf` gives for a file
    // that is not there, which keeps that apart from an empty one.
    const Case cases[] = {
        {"copies over an existing target", QByteArray("new"), QByteArray("old content"), "new", "new"},
        {"creates a missing target", QByteArray("new"), std::nullopt, "new", "new"},
        {"a missing source is created empty", std::nullopt, QByteArray("old"), "", "old"},
        {"a missing source copies nothing", std::nullopt, std::nullopt, "", "<missing>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, so that no file of an earlier row counts as existing.
        QTemporaryDir scratch;
        const QString source = scratch.path() + QStringLiteral("/in/source");
        const QString target = scratch.path() + QStringLiteral("/out/deep/target");
        if (c.source)
            put(source, *c.source);
        if (c.target)
            put(target, *c.target);
        awaitTask(safeCopy(source, target));
        EXPECT_EQ(contentOf(source), c.sourceAfter);
        EXPECT_EQ(contentOf(target), c.targetAfter);
    }
}

// The copy is complete beside the target before one rename puts it in
// place; a failure anywhere leaves the old target and no stray file.
TEST_F(FileUtilsTest, AtomicCopyReplacesTheTargetWholeOrNotAtAll)
{
    // Source and target lie in different folders, which lets the hook check that the file being
    // renamed is a copy beside the target and not the source itself.
    const QString source = path(QStringLiteral("tmp/source"));
    const QString target = path(QStringLiteral("profiles/1.yaml"));
    const QByteArray old(100000, 'o');
    const QByteArray fresh(200000, 'n');
    put(source, fresh);

    QByteArray targetAtRename, siblingAtRename;
    fileops::renameFunction() = [&](const QString &from, const QString &to) {
        targetAtRename = contentOf(to);
        siblingAtRename = contentOf(from);
        EXPECT_EQ(QFileInfo(from).absolutePath(), QFileInfo(to).absolutePath());
        throw std::runtime_error("power lost");
    };
    // Comes before `put`, so that the mode below is that of the folder this call made. It succeeds
    // while the hook still throws, so creating the empty file needs no rename.
    awaitTask(createFileIfMissing(target));
    EXPECT_EQ(modeOf(path(QStringLiteral("profiles"))), 0700);
    put(target, old);
    EXPECT_THROW(awaitTask(copyFileAtomically(source, target)), std::runtime_error);
    EXPECT_EQ(targetAtRename, old);
    EXPECT_EQ(siblingAtRename, fresh);
    EXPECT_EQ(contentOf(target), old);
    // Unlike `safeCopy`, a missing source is an error here and is not created.
    EXPECT_THROW(awaitTask(copyFileAtomically(path(QStringLiteral("tmp/missing")), target)), FileSystemException);
    EXPECT_EQ(contentOf(target), old);
    EXPECT_EQ(QDir(path(QStringLiteral("profiles"))).entryList(QDir::Files), QStringList{QStringLiteral("1.yaml")});

    fileops::renameFunction() = &fileops::renameNow;
    awaitTask(copyFileAtomically(source, target));
    // The file exists by now, and the call must leave its content alone.
    awaitTask(createFileIfMissing(target));
    EXPECT_EQ(contentOf(target), fresh);
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(QDir(path(QStringLiteral("profiles"))).entryList(QDir::Files), QStringList{QStringLiteral("1.yaml")});
}

TEST_F(FileUtilsTest, AgeEncryptionSniff)
{
    const QByteArray header("-----BEGIN AGE ENCRYPTED FILE-----");
    // Ties the case cut to 33 bytes to the real length: it is exactly one byte short of the
    // header.
    ASSERT_EQ(header.size(), 34);
    const struct
    {
        const char *name;
        QByteArray content;
        bool encrypted;
    } cases[] = {
        {"ten bytes", "0123456789", false},
        {"empty", "", false},
        {"header alone", header, true},
        {"header and more", header + "\nYWdl\n-----END AGE ENCRYPTED FILE-----\n", true},
        {"header cut short", header.left(33), false},
        {"lower-case header", header.toLower() + "\n", false},
        {"plain profile", "proxies: []\nrules: []\nmixed-port: 7890\n", false},
    };
    // A file shorter than the header is simply not encrypted, and the comparison minds the case of
    // letters. A file that is not there is an error and not a "no".
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        put(path(QStringLiteral("profile")), c.content);
        EXPECT_EQ(awaitTask(isAgeEncrypted(path(QStringLiteral("profile")))), c.encrypted);
    }
    EXPECT_THROW(awaitTask(isAgeEncrypted(path(QStringLiteral("missing")))), FileSystemException);
}

TEST_F(FileUtilsTest, Deleting)
{
    // Deleting what does not exist succeeds silently in both functions.
    awaitTask(safeDelete(path(QStringLiteral("missing"))));
    awaitTask(safeDeletePath(path(QStringLiteral("missing"))));

    put(path(QStringLiteral("full/a/file")), "x");
    EXPECT_THROW(awaitTask(safeDelete(path(QStringLiteral("full")))), FileSystemException)
        << "a folder with content needs a recursive delete";
    EXPECT_TRUE(exists(path(QStringLiteral("full/a/file"))));

    // A link inside the deleted tree goes; what it points at stays.
    put(path(QStringLiteral("kept/file")), "x");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("kept")), path(QStringLiteral("full/link"))));
    // The flag asks for a recursive delete. `safeDeletePath` below takes no flag and removes a
    // folder with content as well as a plain file.
    awaitTask(safeDelete(path(QStringLiteral("full")), true));
    EXPECT_FALSE(exists(path(QStringLiteral("full"))));
    EXPECT_TRUE(exists(path(QStringLiteral("kept/file"))));

    awaitTask(safeDeletePath(path(QStringLiteral("kept"))));
    EXPECT_FALSE(exists(path(QStringLiteral("kept"))));
    put(path(QStringLiteral("plain")), "x");
    awaitTask(safeDeletePath(path(QStringLiteral("plain"))));
    EXPECT_FALSE(exists(path(QStringLiteral("plain"))));
}

} // namespace

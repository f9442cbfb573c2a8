/*
 * Checks where the link socket is placed when the wished path is too long for a socket address,
 * and that asking again gives the same answer. The tests build real folders with exact modes in a
 * scratch directory, pass them as the runtime and temporary choices, and look at the folder of the
 * path that comes back. One test goes further and lets a second process find the socket from the
 * data folder's path alone. When no choice is usable, the lookup has to throw.
 */
#include "platform/applink/link_socket_path.h"

#include "platform/applink/link_socket.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A data folder whose socket path is longer than a socket address holds.
QString deepFolderIn(const QString &root)
{
    // The length is measured on the encoded name, since the limit is in bytes. Growing to twice
    // the limit leaves no doubt that a file name added to it is too long.
    QString folder = root;
    while (QFile::encodeName(folder).size() < 2 * applink::maxSocketPathBytes)
        folder += QStringLiteral("/a-rather-long-folder-name");
    EXPECT_TRUE(QDir().mkpath(folder));
    // The mode is made owner-only so that length is the one thing that can rule this folder out.
    EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    return folder;
}

int modeOf(const QString &path)
{
    // lstat describes a link itself and not its target. A missing path gives -1, whose low bits
    // are all set, so a check such as `modeOf(path) & 077` being 0 fails for it too.
    struct stat info{};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

class LinkSocketPathTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }

    // An owner-only folder in the scratch directory.
    QString ownerOnlyFolder(const QString &name)
    {
        const QString folder = scratch.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        // mkpath leaves the mode to the umask, so it is set outright.
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        return folder;
    }

    // A short name: the socket folders made in it must still fit a socket
    // address under the test's own temporary folder.
    QTemporaryDir scratch{QDir::tempPath() + QStringLiteral("/s-XXXXXX")};
    // Ends the name of the folder expected in a temporary directory, "larkmoor-" and this number.
    QString uid = QString::number(::getuid());
};

TEST_F(LinkSocketPathTest, APathThatFitsIsKept)
{
    const QString preferred = scratch.filePath(QStringLiteral("Brannock.links"));
    // No fallback folders are given, so a path that fits has to be kept without needing one.
    EXPECT_EQ(applink::linkSocketPathFor(preferred, {}), preferred);

    // The slash and the letters make exactly maxSocketPathBytes bytes, the longest path that fits;
    // one more letter is too many.
    QString longest = QStringLiteral("/") + QString(applink::maxSocketPathBytes - 1, u'a');
    EXPECT_TRUE(applink::fitsSocketAddress(longest));
    EXPECT_FALSE(applink::fitsSocketAddress(longest + u'a'));
    // Bytes count, not characters.
    longest.chop(1);
    // After the chop there is room for one byte. The accented letter is one character but two
    // bytes in UTF-8, so the path has the allowed number of characters and is still one byte too
    // long.
    EXPECT_FALSE(applink::fitsSocketAddress(longest + u'\u00e9'));
}

// The socket of a deep data folder cannot be made where it belongs; it goes
// to the runtime folder, where a second process that looks it up from the
// same data folder finds it.
TEST_F(LinkSocketPathTest, ADeepDataFolderHasItsSocketInTheRuntimeFolderWhereASecondCopyFindsIt)
{
    const QString preferred = deepFolderIn(scratch.path()) + QStringLiteral("/Brannock.links");
    applink::LinkStream stream;
    {
        applink::LinkSocketServer inPlace(preferred, stream);
        EXPECT_FALSE(inPlace.listen()) << "a socket address holds no path this long";
    }

    // This test uses the real environment, as the helper process does, so it needs a runtime
    // folder to be set.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    ASSERT_FALSE(runtime.isEmpty());
    const QString path = applink::linkSocketPathFor(preferred);
    EXPECT_TRUE(path.startsWith(runtime + QStringLiteral("/larkmoor-links-"))) << path.toStdString();
    EXPECT_TRUE(applink::fitsSocketAddress(path));
    // The same data path must give the same socket each time, or a second copy would look in the
    // wrong place. A path that differs by one character must give another, so that two data
    // folders do not share a socket.
    EXPECT_EQ(applink::linkSocketPathFor(preferred), path);
    EXPECT_NE(applink::linkSocketPathFor(preferred + u'2'), path);

    QStringList received;
    QObject::connect(&stream, &applink::LinkStream::linkReceived, &stream,
                     [&](const QString &link) { received.append(link); });
    applink::LinkSocketServer server(path, stream);
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    EXPECT_EQ(modeOf(path) & 077, 0);

    QProcess second;
    // With "--for=" the helper gets the data path and not the socket's, so it must reach the same
    // result by its own lookup.
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/applink_hand_over"),
                 {QStringLiteral("--for=") + preferred, QStringLiteral("https://a.example/s")});
    // The server lives in this thread and needs its events handled while the helper waits for the
    // confirmation; a blocking wait would leave the helper unanswered.
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received, QStringList{QStringLiteral("https://a.example/s")});
}

// Only a folder of this user that nobody else may enter holds the socket;
// the runtime folder is taken as it is, a temporary one is made or narrowed.
TEST_F(LinkSocketPathTest, TheSocketGoesOnlyToAFolderOfTheUsersOwn)
{
    const QString preferred = deepFolderIn(scratch.path()) + QStringLiteral("/Brannock.links");
    const QString tempA = ownerOnlyFolder(QStringLiteral("tempA"));
    const QString tempB = ownerOnlyFolder(QStringLiteral("tempB"));
    // The temporary folders are listed as A, then B, so B is expected only when the place in A
    // cannot be used.
    const QString inA = tempA + QStringLiteral("/larkmoor-") + uid;
    const QString inB = tempB + QStringLiteral("/larkmoor-") + uid;
    const auto mkdirWithMode = [](const QString &folder, int mode) {
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
    };

    struct Case
    {
        const char *name;
        std::function<QString()> runtime; // arranges the runtime folder, gives its path
        std::function<void()> arrangeTemporary;
        // "runtime", "A" or "B": where the socket must go.
        const char *expected;
    };
    // The first six cases vary the runtime folder and leave the temporary ones free; the last
    // three have no runtime folder and put something in A's place beforehand.
    const Case cases[] = {
        {"the runtime folder", [&] { return ownerOnlyFolder(QStringLiteral("run-ok")); }, [] {}, "runtime"},
        {"no runtime folder", [] { return QString(); }, [] {}, "A"},
        {"a runtime folder others may enter",
         [&] {
             const QString folder = scratch.filePath(QStringLiteral("run-open"));
             mkdirWithMode(folder, 0755);
             return folder;
         },
         [] {}, "A"},
        {"a runtime folder that is a link",
         [&] {
             // The target is an owner-only folder that would pass by itself, so only the link can
             // be the reason for turning it down.
             const QString link = scratch.filePath(QStringLiteral("run-link"));
             EXPECT_TRUE(QFile::link(ownerOnlyFolder(QStringLiteral("run-target")), link));
             return link;
         },
         [] {}, "A"},
        {"a relative runtime folder", [] { return QStringLiteral("run"); }, [] {}, "A"},
        {"a runtime folder too deep", [&] { return deepFolderIn(ownerOnlyFolder(QStringLiteral("run-deep"))); },
         [] {}, "A"},
        {"our own temporary folder open to others", [] { return QString(); },
         [&] { mkdirWithMode(inA, 0755); }, "A"},
        {"a file in the temporary folder's place", [] { return QString(); },
         [&] { filetest::put(inA, "not a folder"); }, "B"},
        {"a link in the temporary folder's place", [] { return QString(); },
         [&] { EXPECT_TRUE(QFile::link(ownerOnlyFolder(QStringLiteral("elsewhere")), inA)); }, "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. A file or a link goes first, and by itself, so
        // that a link's target is not touched; a real folder is left to removeRecursively.
        QFile::remove(inA);
        QDir(inA).removeRecursively();
        QDir(inB).removeRecursively();
        // The runtime folder is arranged here and the temporary one just after; both must be in
        // place before the lookup.
        const applink::SocketFolders folders{c.runtime(), {tempA, tempB}};
        c.arrangeTemporary();

        const QString path = applink::linkSocketPathFor(preferred, folders);
        const QString expectedFolder = QString::fromLatin1(c.expected) == u"runtime" ? folders.runtime
            : QString::fromLatin1(c.expected) == u"A"                               ? inA
                                                                                    : inB;
        EXPECT_EQ(QFileInfo(path).path(), expectedFolder);
        EXPECT_TRUE(applink::fitsSocketAddress(path));
        // The second lookup meets the folder that the first one made or narrowed, and must accept
        // it.
        EXPECT_EQ(applink::linkSocketPathFor(preferred, folders), path);
        if (expectedFolder != folders.runtime) {
            // This covers the folder that began as 0755: it is taken, but only after being
            // narrowed to 0700. The runtime folder is left out, as its mode is not changed.
            EXPECT_EQ(modeOf(expectedFolder), 0700);
        }
    }

    // Another user's folder in a shared temporary folder is not taken.
    QFile::remove(inA);
    QDir(inA).removeRecursively();
    mkdirWithMode(inA, 0700);
    // Giving a folder away takes superuser rights, so without them this part does not run. The
    // mode is already 0700, which leaves the owner as the only reason to go on to B.
    if (::geteuid() == 0 && ::chown(QFile::encodeName(inA).constData(), ::getuid() + 1, ::getgid()) == 0) {
        const QString path = applink::linkSocketPathFor(preferred, {QString(), {tempA, tempB}});
        EXPECT_EQ(QFileInfo(path).path(), inB);
    }

    // Nowhere to go.
    EXPECT_THROW((void)applink::linkSocketPathFor(preferred, {QString(), {deepFolderIn(tempB), QStringLiteral("tmp")}}),
                 std::runtime_error);
}

} // namespace

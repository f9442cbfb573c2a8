/*
 * Checks the guards that keep file names and paths inside a folder. `confinedFileName` judges a
 * single name as text, while `ensureInsideFolder` and `ensureTargetInsideFolder` judge a path
 * against the links and folders found on disk, which the tests therefore lay out in a scratch
 * directory first. The two path guards differ in the last entry: the first lets it be a link that
 * points outside, the second follows it. A refusal is a `MessageException`.
 */
#include "app/common/files/app_path.h"
#include "app/common/files/confined_path.h"
#include "app/foundation/base/message_exception.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An accepted name comes back unchanged, spaces included. Dots are refused when they are the whole
// name, not as a prefix, so `..hidden` passes. The NUL case passes its length of 3 explicitly;
// without it the string would end after `a` and be an ordinary valid name.
TEST(ConfinedPathTest, FileNamesMustStayOneEntry)
{
    const struct
    {
        QString name;
        bool accepted;
    } cases[] = {
        {QStringLiteral("9a84b52423c35e6d5778713b04839d45"), true},
        {QStringLiteral("rules.yaml.new.mrs"), true},
        {QStringLiteral("..hidden"), true},
        {QStringLiteral(" spaced "), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../escape"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("..\\escape"), false},
        {QString::fromUtf8("a\0b", 3), false},
    };
    for (const auto &c : cases) {
        if (c.accepted) {
            EXPECT_EQ(confinedFileName(c.name), c.name);
            continue;
        }
        // Caught by hand rather than with EXPECT_THROW so that the message can be checked too.
        try {
            (void)confinedFileName(c.name);
            ADD_FAILURE() << "accepted " << c.name.toStdString();
        } catch (const MessageException &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Refused"))) << e.message().toStdString();
        }
    }
}

TEST(ConfinedPathTest, ProviderCacheRefusesNamesThatLeaveIt)
{
    const QString home = awaitTask(appPath().homeDirPath());
    EXPECT_EQ(awaitTask(appPath().getProviderCachePath(QStringLiteral("abc.new"))),
              home + QStringLiteral("/providers/rules/abc.new"));
    // The first name would land on `profiles/1.yaml`, still inside the home folder. It is refused
    // all the same, because names are held to the cache folder and not just to the home.
    for (const QString &name : {QStringLiteral("../../profiles/1.yaml"), QStringLiteral("/tmp/x"), QString()})
        EXPECT_THROW((void)awaitTask(appPath().getProviderCachePath(name)), MessageException) << name.toStdString();
}

TEST(ConfinedPathTest, PathsMustLandInsideTheRoot)
{
    QTemporaryDir scratch;
    const QString root = scratch.path() + QStringLiteral("/home");
    const QString outside = scratch.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(outside));
    // These links differ in where they lead and in whether the target exists. `later-link` and
    // `dangling` both point at nothing yet, but the first target would lie inside the root and the
    // second beside it, so only the first may be used as a folder. `loop` points at itself and
    // resolves to nowhere.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/away")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/within")));
    ASSERT_TRUE(QFile::link(scratch.path() + QStringLiteral("/missing"), root + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/f"), root + QStringLiteral("/file-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/later"), root + QStringLiteral("/later-link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), root + QStringLiteral("/relative-away")));
    ASSERT_TRUE(QFile::link(QStringLiteral("loop"), root + QStringLiteral("/loop")));
    QFile notes(root + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    // Links are resolved before ".." is applied. `within/../y.js` goes to `sub`, back to the root
    // and lands on `y.js` inside it; `within/../../outside/x` climbs one level more and leaves.
    // `-sibling` shares the root's text but is another folder, relative paths start at the root,
    // and the root itself does not count as inside.
    const struct
    {
        QString path;
        bool accepted;
    } cases[] = {
        {root + QStringLiteral("/scripts/1.js"), true},
        {root + QStringLiteral("/sub/./y.js"), true},
        {root + QStringLiteral("/within/y.js"), true},
        {root + QStringLiteral("/file-link"), true},
        {root + QStringLiteral("/notes.txt"), true},
        {root + QStringLiteral("/within/../y.js"), true},
        {root + QStringLiteral("/sub/../y.js"), true},
        {root + QStringLiteral("/later-link/x.js"), true},
        {QStringLiteral("sub/y.js"), true},
        {root, false},
        {root + QStringLiteral("/../outside/x"), false},
        {root + QStringLiteral("-sibling/x"), false},
        {outside + QStringLiteral("/x"), false},
        {root + QStringLiteral("/away/x.js"), false},
        {root + QStringLiteral("/away/deeper/x.js"), false},
        {root + QStringLiteral("/dangling/x.js"), false},
        {root + QStringLiteral("/away/../x.yaml"), false},
        {root + QStringLiteral("/within/../../outside/x"), false},
        {root + QStringLiteral("/relative-away/x"), false},
        // What a later write makes of a missing folder decides where ".." leads.
        {root + QStringLiteral("/new/../x.js"), false},
        {root + QStringLiteral("/sub/./x/../y.js"), false},
        {root + QStringLiteral("/within/../notes.txt/../notes.txt"), false},
        {root + QStringLiteral("/loop/x.js"), false},
        {root + QStringLiteral("/sub/..") , false},
        {QStringLiteral("away/x"), false},
        {QString(), false},
        {root + QStringLiteral("/a") + QChar(0) + QStringLiteral("/../../outside/x"), false},
    };
    for (const auto &c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW(ensureInsideFolder(root, c.path)) << c.path.toStdString();
        else
            EXPECT_THROW(ensureInsideFolder(root, c.path), MessageException) << c.path.toStdString();
    }
    // A root not made yet has nothing below it that could lead away.
    const QString notMade = scratch.path() + QStringLiteral("/new");
    EXPECT_NO_THROW(ensureInsideFolder(notMade, notMade + QStringLiteral("/a")));
}

QString outsideInput(const char *name)
{
    QFile file(QStringLiteral(LARKMOOR_OUTSIDE_INPUT_DIR "/") + QLatin1String(name));
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that returns
    // void. A file that fails to open gives an empty string, which the caller's comparison then
    // rejects.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// "out/../x.yaml" cleaned as text is "x.yaml"; with `out` a link to a folder
// outside, the system takes ".." from the link's target and lands outside.
// The path is refused for writing (the file replaced) and for reading (its
// link followed), while the same path through a real folder is accepted.
TEST(ConfinedPathTest, ALinkLeadsOutBeforeDotDotIsTaken)
{
    QTemporaryDir scratch;
    const QString home = scratch.path() + QStringLiteral("/home");
    // Lies one level below `elsewhere`, so that `out/..` leads to `elsewhere`, where `x.yaml` is
    // put.
    const QString outside = scratch.path() + QStringLiteral("/elsewhere/outside");
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, home + QStringLiteral("/out")));
    QFile beside(scratch.path() + QStringLiteral("/elsewhere/x.yaml"));
    ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
    beside.close();

    const QString path = outsideInput("provider-path-through-link.txt");
    ASSERT_EQ(path, QStringLiteral("out/../x.yaml"));
    ASSERT_TRUE(QFileInfo::exists(home + u'/' + path)) << "the system resolves it beside the link's target";
    // The relative and the absolute spelling must get the same answer.
    for (const QString &given : {path, home + u'/' + path}) {
        SCOPED_TRACE(given.toStdString());
        EXPECT_THROW(ensureInsideFolder(home, given), MessageException);
        EXPECT_THROW(ensureTargetInsideFolder(home, given), MessageException);
    }

    // A link to the file outside is the app's own to replace, not to read.
    ASSERT_TRUE(QFile::link(beside.fileName(), home + QStringLiteral("/x.yaml")));
    EXPECT_NO_THROW(ensureInsideFolder(home, home + QStringLiteral("/x.yaml")));
    EXPECT_THROW(ensureTargetInsideFolder(home, home + QStringLiteral("/x.yaml")), MessageException);

    // Removes the link itself, not the folder it points at, so that a real folder can take the
    // name.
    ASSERT_TRUE(QFile::remove(home + QStringLiteral("/out")));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/out")));
    EXPECT_NO_THROW(ensureInsideFolder(home, path));
    // The target check uses `out/../out` because `x.yaml` in the home is still a link to the file
    // outside, and this guard would follow it and refuse.
    EXPECT_NO_THROW(ensureTargetInsideFolder(home, home + QStringLiteral("/out/../out")));
}

} // namespace

#include "app/common/files/app_path.h"
#include "app/common/files/confined_path.h"
#include "app/common/foundation/message_exception.h"
#include "tests/support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/away")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/within")));
    ASSERT_TRUE(QFile::link(scratch.path() + QStringLiteral("/missing"), root + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/f"), root + QStringLiteral("/file-link")));

    const struct
    {
        QString path;
        bool accepted;
    } cases[] = {
        {root + QStringLiteral("/scripts/1.js"), true},
        {root + QStringLiteral("/sub/./x/../y.js"), true},
        {root + QStringLiteral("/within/y.js"), true},
        {root + QStringLiteral("/file-link"), true},
        {root, false},
        {root + QStringLiteral("/../outside/x"), false},
        {root + QStringLiteral("-sibling/x"), false},
        {outside + QStringLiteral("/x"), false},
        {root + QStringLiteral("/away/x.js"), false},
        {root + QStringLiteral("/away/deeper/x.js"), false},
        {root + QStringLiteral("/dangling/x.js"), false},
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

} // namespace

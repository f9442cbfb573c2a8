#include "app/common/system/system.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

TEST(SystemTest, TheHomeFolderBecomesOwnerOnly)
{
    const QString home = testenv::homeDir() + QStringLiteral("/system-home");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/inner")));
    ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    LogCapture log;
    awaitTask(appSystem().grantHomeDirAccess(home));
    EXPECT_EQ(filetest::modeOf(home), 0700);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(SystemTest, AFolderThatCannotBeChangedIsLoggedNotRaised)
{
    const QString missing = testenv::homeDir() + QStringLiteral("/no-such-folder");
    LogCapture log;
    EXPECT_NO_THROW(awaitTask(appSystem().grantHomeDirAccess(missing)));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] chmod 0700 failed: ") + missing))
        << log.lines().first().toStdString();
}

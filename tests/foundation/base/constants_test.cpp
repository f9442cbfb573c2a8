/*
 * Checks the time allowance worked out from a millisecond timeout, and the name, stability and
 * folder permissions of the Unix socket path.
 */
#include "app/foundation/base/constants.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

TEST(Constants, CoreGuard)
{
    // The results fit timeout times count plus 5 s, with a count of 2 when none is given: 6 s * 2
    // + 5 s = 17 s, and 6 s * 6 + 5 s = 41 s.
    static_assert(coreGuardFor(6000) == 17s);
    static_assert(coreGuardFor(6000, 6) == 41s);
    static_assert(coreGuardFor(0) == 5s);
    EXPECT_EQ(coreGuardFor(180000), 365s);
}

TEST(Constants, SocketPathIsStableAndPrivate)
{
    const QString path = unixSocketPath();
    // Equal addresses show that one stored string is returned by reference, not a path built anew
    // for each call.
    EXPECT_EQ(&unixSocketPath(), &unixSocketPath());
    EXPECT_EQ(unixSocketPath(), path);
    const auto match = QRegularExpression(QStringLiteral("/BrannockSocket_(\\d{1,4})\\.sock$")).match(path);
    ASSERT_TRUE(match.hasMatch()) << path.toStdString();
    EXPECT_LE(match.captured(1).toInt(), 9999);

    const QFileInfo folder(QFileInfo(path).path());
    EXPECT_EQ(folder.absoluteFilePath(), QFileInfo(testenv::homeDir() + QStringLiteral("/runtime")).absoluteFilePath())
        << "the user's runtime folder";
    EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther | QFile::WriteGroup), 0);
}

} // namespace

/*
 * Checks the core timeout formula, the location and permissions of the core socket, and the input
 * filters that shorten or clean typed text.
 */
#include "app/common/constants.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

// The expected values are a factor times the milliseconds, plus 5 s. The factor is 2 unless given:
// 6000 gives 2 * 6 + 5 = 17 s, and with 6 it gives 6 * 6 + 5 = 41 s.
TEST(Constants, CoreGuard)
{
    static_assert(coreGuardFor(6000) == 17s);
    static_assert(coreGuardFor(6000, 6) == 41s);
    static_assert(coreGuardFor(0) == 5s);
    EXPECT_EQ(coreGuardFor(180000), 365s);
}

TEST(Constants, SocketPathIsStableAndPrivate)
{
    const QString path = unixSocketPath();
    // Equal addresses mean one stored string is handed out, so the number in the name cannot
    // change between calls.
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

TEST(Constants, TextInputLimits)
{
    struct Case
    {
        const char *name;
        QList<TextInputFilter> filters;
        QString input;
        QString kept;
    };
    // Filter order matters: commas go before the limit counts, so ",,,abcd" gives "abc" and not an
    // empty text. The limit counts whole characters as seen, so the thumb with its skin tone is
    // one.
    const Case cases[] = {
        {"limit", TextInputLimits::limit(3), QStringLiteral("abcdef"), QStringLiteral("abc")},
        {"limit, short", TextInputLimits::limit(3), QStringLiteral("ab"), QStringLiteral("ab")},
        {"limit keeps an emoji whole", TextInputLimits::limit(2), QStringLiteral("a\U0001F44D\U0001F3FDb"),
         QStringLiteral("a\U0001F44D\U0001F3FD")},
        {"digits", TextInputLimits::digitsOnly(4), QStringLiteral("7a8-90 12"), QStringLiteral("7890")},
        {"policy name", TextInputLimits::policyName(10), QStringLiteral("a,b"), QStringLiteral("ab")},
        {"policy name, commas first", TextInputLimits::policyName(3), QStringLiteral(",,,abcd"), QStringLiteral("abc")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(applyInputFilters(c.filters, c.input), c.kept) << c.name;
    EXPECT_EQ(TextInputLimits::digitsOnly(2).size(), 2);
}

} // namespace

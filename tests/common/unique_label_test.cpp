/*
 * Runs a table of labels through uniqueLabelFor and compares the label it settles on. A row gives
 * the wanted label, a fallback and the labels already taken, which the function sees only through
 * a callback. A second check holds every result to the maximum length.
 */
#include "app/common/unique_label.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(UniqueLabelTest, Table)
{
    const QString long64 = QString(64, u'a');
    const QString long70 = QString(70, u'b');
    // A pair that the cut at 64 would split: the whole pair goes.
    const QString pairAtCut = QString(63, u'c') + QStringLiteral("\U0001F600") + QStringLiteral("zz");
    // The counter counts towards the limit: 64 letters that are taken become 61 letters plus
    // "(1)", again 64. A counter of the label's own is raised rather than followed by a second
    // one, so "Home (2)" gives "Home (3)".
    const struct
    {
        const char *name;
        QString label;
        QString fallback;
        QStringList taken;
        QString expected;
    } cases[] = {
        {"free, trimmed", QStringLiteral("  Home "), QStringLiteral("x"), {}, QStringLiteral("Home")},
        {"taken, counter appended", QStringLiteral("Home"), QString(), {QStringLiteral("Home")},
         QStringLiteral("Home(1)")},
        {"counter continued", QStringLiteral("A"), QString(),
         {QStringLiteral("A"), QStringLiteral("A(1)"), QStringLiteral("A(2)")}, QStringLiteral("A(3)")},
        {"own counter replaced, space kept", QStringLiteral("Home (2)"), QString(), {QStringLiteral("Home (2)")},
         QStringLiteral("Home (3)")},
        {"ten digits are no counter", QStringLiteral("v(1234567890)"), QString(), {QStringLiteral("v(1234567890)")},
         QStringLiteral("v(1234567890)(1)")},
        {"blank takes the fallback", QStringLiteral(" \t"), QStringLiteral(" Profile "), {},
         QStringLiteral("Profile")},
        {"taken fallback", QString(), QStringLiteral("Profile"), {QStringLiteral("Profile")},
         QStringLiteral("Profile(1)")},
        {"cut to 64 and trimmed", QString(63, u'd') + QStringLiteral(" tail"), QString(), {}, QString(63, u'd')},
        {"64 characters taken", long64, QString(), {long64}, QString(61, u'a') + QStringLiteral("(1)")},
        {"70 characters clashing", long70, QString(), {long70.left(64)}, QString(61, u'b') + QStringLiteral("(1)")},
        {"pair at the cut", pairAtCut, QString(), {}, QString(63, u'c')},
    };
    for (const auto &c : cases) {
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        const QString result =
            uniqueLabelFor(c.label, c.fallback, [&](const QString &candidate) { return taken.contains(candidate); });
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_LE(result.size(), kMaxLabelLength) << c.name;
    }
}

} // namespace

/*
 * Tests label numbering in more depth, above all where the 64-unit limit meets counters, spaces
 * and surrogate pairs. Each row gives a label, a fallback and the names already taken; the taken
 * names become a set that the callback consults. Besides the expected text, every result is
 * checked against the limit.
 */
#include "app/foundation/text/text_helpers.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct LabelCase
{
    std::optional<QString> label;
    QString fallback;
    QStringList taken;
    QString expected;
};

TEST(UniqueLabelTest, TakesTheFirstFreeCounter)
{
    const QString seventy = QString(70, u'x');
    const QString sixtyFour = seventy.left(64);
    const QString smile = QStringLiteral("\U0001F600"); // two code units
    // A ten-digit number in brackets is not continued as a counter but gets "(1)" appended. 63
    // units plus the emoji make 65, and a cut at 64 would split the pair, so 63 remain. 60 plus
    // the emoji fit, but with "(1)" they would not, so the emoji gives way. A space left at the
    // end by the cut is trimmed.
    const LabelCase cases[] = {
        {QStringLiteral("Home"), {}, {}, QStringLiteral("Home")},
        {QStringLiteral("  Home  "), {}, {}, QStringLiteral("Home")},
        {QStringLiteral("Home"), {}, {QStringLiteral("Home")}, QStringLiteral("Home(1)")},
        {QStringLiteral("A"), {}, {QStringLiteral("A"), QStringLiteral("A(1)"), QStringLiteral("A(2)")},
         QStringLiteral("A(3)")},
        {QStringLiteral("A(1)"), {}, {QStringLiteral("A(1)")}, QStringLiteral("A(2)")},
        {QStringLiteral("Home (2)"), {}, {QStringLiteral("Home (2)")}, QStringLiteral("Home (3)")},
        {QStringLiteral("A(9)"), {}, {QStringLiteral("A(9)"), QStringLiteral("A(10)")}, QStringLiteral("A(11)")},
        {QStringLiteral("A(1234567890)"), {}, {QStringLiteral("A(1234567890)")}, QStringLiteral("A(1234567890)(1)")},
        {QStringLiteral("A(x)"), {}, {QStringLiteral("A(x)")}, QStringLiteral("A(x)(1)")},
        {QStringLiteral("   "), QStringLiteral(" host "), {}, QStringLiteral("host")},
        {std::nullopt, QStringLiteral("host"), {QStringLiteral("host")}, QStringLiteral("host(1)")},
        {std::nullopt, {}, {QString()}, QStringLiteral("(1)")},
        {seventy, {}, {}, sixtyFour},
        {seventy, {}, {sixtyFour}, seventy.left(61) + QStringLiteral("(1)")},
        {QString(63, u'y') + QStringLiteral(" z"), {}, {}, QString(63, u'y')},
        {QString(63, u'e') + smile, {}, {}, QString(63, u'e')},
        {QString(60, u'e') + smile, {}, {QString(60, u'e') + smile}, QString(60, u'e') + QStringLiteral("(1)")},
    };
    for (const auto &[label, fallback, taken, expected] : cases) {
        // An absent label is passed on as an empty string, so it leads to the fallback just as a
        // blank one does.
        const QSet<QString> takenSet(taken.begin(), taken.end());
        const QString result =
            uniqueLabelFor(label.value_or(QString()), fallback, [&](const QString &candidate) { return takenSet.contains(candidate); });
        EXPECT_EQ(result, expected) << label.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_LE(result.size(), qsizetype(64));
    }
}

} // namespace

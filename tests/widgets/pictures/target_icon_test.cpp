/*
 * Checks how a group name is reduced to the one mark drawn for it, and how a package icon counts
 * the changes of its name, by direct calls with no event loop run.
 */
#include "app/widgets/pictures/target_icon.h"

#include <gtest/gtest.h>

namespace targeticontest {

TEST(GroupMonogramMark, FirstLetterOrDigitElseFirstGrapheme)
{
    struct Case
    {
        QString name;
        QString mark;
    };
    // A letter or digit wins wherever it stands and is upper-cased, so "— élan" gives "É". Only a
    // name without one gives its first grapheme, taken whole: a flag keeps both its code points.
    const Case cases[] = {
        {QStringLiteral("proxy-hk"), QStringLiteral("P")},
        {QStringLiteral("\U0001F1ED\U0001F1F0 Hong Kong"), QStringLiteral("H")},
        {QStringLiteral("\U0001F680"), QStringLiteral("\U0001F680")},
        {QStringLiteral("\U0001F1ED\U0001F1F0"), QStringLiteral("\U0001F1ED\U0001F1F0")},
        {QStringLiteral("\U0001F44D\U0001F3FD!"), QStringLiteral("\U0001F44D\U0001F3FD")},
        {QStringLiteral("  9 lives"), QStringLiteral("9")},
        {QStringLiteral("— élan"), QStringLiteral("É")},
        {QStringLiteral("日本"), QStringLiteral("日")},
        {QStringLiteral("\U00010400x"), QStringLiteral("\U00010400")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(groupMonogramMark(c.name), c.mark);
    }
}

TEST(PackageIcon, IsAnEmptyBoxWhoseNameChangeStartsANewGeneration)
{
    PackageIcon icon(QStringLiteral("curl"));
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_FALSE(icon.hasImage());
    icon.setPackageName(QStringLiteral("curl"));
    // Setting the name it already has is no change; "wget" and then the null name add one each,
    // hence 2 below.
    EXPECT_EQ(icon.generation(), 0);
    icon.setPackageName(QStringLiteral("wget"));
    icon.setPackageName(QString());
    EXPECT_EQ(icon.generation(), 2);
    EXPECT_EQ(icon.packageName(), QString());
    EXPECT_FALSE(icon.hasImage());
}

} // namespace targeticontest

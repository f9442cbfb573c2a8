/*
 * Checks which fonts the app falls back to for a locale list, a chosen family and a set of
 * installed families. Locales first select a Han variant, the variant selects a list of candidate
 * faces, and the installed families decide between them. FontPlatform carries everything known
 * about the machine, so no test depends on its real fonts.
 */
#include "app/screen_support/font_fallback.h"

#include <gtest/gtest.h>

namespace {

// The base family and fallback are fixed; tests vary only what is installed.
FontPlatform platformWith(QStringList installed)
{
    return FontPlatform{.baseFamily = QStringLiteral("Cantarell"),
                        .baseFallback = {QStringLiteral("DejaVu Sans")},
                        .installed = std::move(installed)};
}

TEST(FontFallback, HanVariantFollowsTheFirstCjkLocale)
{
    struct Case
    {
        QStringList locales;
        HanVariant variant;
    };
    // Locales that aren't CJK are skipped, and the first CJK one decides: de-DE and fr are passed
    // over and zh-TW wins before ja. A script subtag outranks the region, so zh-Hans-HK is
    // simplified although zh-HK is traditional. With no CJK locale, or an empty list, the result
    // is simplified.
    const Case cases[] = {
        {{"en-US", "zh-HK"}, HanVariant::traditional},
        {{"zh-Hans-HK"}, HanVariant::simplified},
        {{"zh-Hant-CN"}, HanVariant::traditional},
        {{"ja-JP", "zh-TW"}, HanVariant::japanese},
        {{"en-US"}, HanVariant::simplified},
        {{}, HanVariant::simplified},
        {{"ko_KR"}, HanVariant::korean},
        {{"zh_MO"}, HanVariant::traditional},
        {{"zh-CN"}, HanVariant::simplified},
        {{"zh"}, HanVariant::simplified},
        {{"de-DE", "fr", "zh-TW", "ja"}, HanVariant::traditional},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hanVariantOf(c.locales), c.variant) << c.locales.join(QLatin1Char(',')).toStdString();
}

TEST(FontFallback, ListOrder)
{
    // All three Han faces are installed, so the locale alone decides which one is listed.
    const FontPlatform platform = platformWith({"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP"});
    EXPECT_EQ(appFontFamilyFallback(std::nullopt, {"en-US"}, platform),
              (QStringList{"DejaVu Sans", "Noto Sans CJK SC"}))
        << "without a chosen family: the base fallbacks, then Han";
    EXPECT_EQ(appFontFamilyFallback(QStringLiteral("Inter"), {"ja-JP"}, platform),
              (QStringList{"Cantarell", "DejaVu Sans", "Noto Sans CJK JP"}))
        << "with one: the system UI font comes right after it";
}

TEST(FontFallback, HanFamilyIsTheFirstInstalledCandidate)
{
    struct Case
    {
        const char *name;
        QStringList installed;
        QString han;
    };
    // The candidates' own order counts, not that of the installed list. A match ignores case but
    // returns the candidate's spelling, and with none installed the first candidate is still
    // named.
    const Case cases[] = {
        {"first wanted", {"Noto Sans CJK TC", "Source Han Sans TC"}, "Noto Sans CJK TC"},
        {"next one", {"AR PL UMing TW", "Source Han Sans TC"}, "Source Han Sans TC"},
        {"case of the database", {"source han sans tc"}, "Source Han Sans TC"},
        {"none installed", {"DejaVu Sans"}, "Noto Sans CJK TC"},
    };
    for (const Case &c : cases) {
        const QStringList list = appFontFamilyFallback(std::nullopt, {"zh-TW"}, platformWith(c.installed));
        // The Han face closes the fallback list, so last() picks it out.
        EXPECT_EQ(list.last(), c.han) << c.name;
    }
}

// Without a chosen family the text is set in the UI family where it is
// installed, Han in its Noto face; a chosen family comes first.
TEST(FontFallback, TheUiFamilyLeadsOnlyWhenInstalledAndNothingIsChosen)
{
    const QStringList en{QStringLiteral("en-US")};
    EXPECT_EQ(appFontFamilies(std::nullopt, en, platformWith({QStringLiteral("DejaVu Sans")})), QStringList())
        << "without it the system font stays";
    EXPECT_EQ(appFontFamilies(std::nullopt, en,
                              platformWith({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC")})),
              (QStringList{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("Noto Sans CJK SC")}));
    // Once Inter is chosen, the installed Noto Sans drops out and Cantarell follows instead; Inter
    // leads although it isn't in the installed list.
    EXPECT_EQ(appFontFamilies(QStringLiteral("Inter"), {QStringLiteral("ja")},
                              platformWith({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK JP")})),
              (QStringList{QStringLiteral("Inter"), QStringLiteral("Cantarell"), QStringLiteral("DejaVu Sans"),
                           QStringLiteral("Noto Sans CJK JP")}));
}

} // namespace

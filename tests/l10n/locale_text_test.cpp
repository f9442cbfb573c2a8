/*
 * Two table-driven checks: the first splits stored locale text into language, script and country,
 * the second compares the name shown for a locale. Each row is checked in turn, and its locale
 * text is printed on a mismatch.
 */
#include "app/l10n/l10n.h"
#include "app/l10n/locale_text.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleTextTest, LocaleFromItsStoredText)
{
    using Parts = std::optional<std::tuple<QString, std::optional<QString>, std::optional<QString>>>;
    const struct
    {
        std::optional<QString> text;
        // Empty when no locale may come out, as for absent text and for the four parts of
        // "a_b_c_d".
        Parts parts;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("en"), Parts{{QStringLiteral("en"), std::nullopt, std::nullopt}}},
        {QStringLiteral("zh_CN"), Parts{{QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")}}},
        {QStringLiteral("zh_Hans_CN"), Parts{{QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")}}},
        {QStringLiteral("a_b_c_d"), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto locale = getLocaleForString(c.text);
        const std::string name = c.text.value_or(QStringLiteral("(absent)")).toStdString();
        // Stops on a mismatch, so past the check below both the locale and the expected parts hold
        // a value to dereference.
        ASSERT_EQ(locale.has_value(), c.parts.has_value()) << name;
        if (!locale)
            continue;
        const auto &[language, script, country] = *c.parts;
        EXPECT_EQ(locale->languageCode(), language) << name;
        EXPECT_EQ(locale->scriptCode(), script) << name;
        EXPECT_EQ(locale->countryCode(), country) << name;
    }
}

TEST(LocaleTextTest, NamesOfLocales)
{
    // The expected names are English, so the English texts are loaded before any label is asked
    // for.
    AppLocalizations::load(Locale(QStringLiteral("en")));
    const struct
    {
        // A language with its own name falls back to the code once an unlisted country is added:
        // "en" gives "English", but "en" with "GB" gives "en_GB".
        Locale locale;
        const char *label;
    } cases[] = {
        {Locale(QStringLiteral("en")), "English"},
        {Locale(QStringLiteral("ja")), "Japanese"},
        {Locale(QStringLiteral("ru")), "Russian"},
        {Locale(QStringLiteral("zh"), QStringLiteral("CN")), "Simplified Chinese"},
        // The script plays no part in the name.
        {Locale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")),
         "Simplified Chinese"},
        {Locale(QStringLiteral("fr")), "fr"},
        {Locale(QStringLiteral("en"), QStringLiteral("GB")), "en_GB"},
        {Locale(QStringLiteral("zh"), QStringLiteral("TW")), "zh_TW"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(label(c.locale), QString::fromUtf8(c.label)) << c.locale.localeName().toStdString();
}

} // namespace

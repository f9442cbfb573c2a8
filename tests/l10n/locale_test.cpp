/*
 * Checks the Locale type and what the localization delegate and loader make of it: which languages
 * are supported, how old codes are replaced, how Qt locales are converted, and which current
 * locale name a load leaves behind. Most cases build their locales through one helper that can
 * tell a missing subtag from an empty one.
 */
#include "app/l10n/l10n.h"
#include "app/l10n/intl/intl.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// A null script or country becomes an absent subtag, while "" becomes one that is present but
// empty. The two differ when loaded: zh with Hans and no country gives zh_Hans, but with an empty
// country it gives zh.
Locale subtags(const char *language, const char *script, const char *country)
{
    auto part = [](const char *text) {
        return text ? std::optional<QString>(QString::fromLatin1(text)) : std::nullopt;
    };
    return Locale::fromSubtags(QString::fromLatin1(language), part(script), part(country));
}

TEST(Locales, SupportedByLanguageAlone)
{
    // Script and country play no part, so zh_TW is supported although no catalogue name matches
    // it. The language code is compared with its case, which is why EN is refused.
    const std::pair<Locale, bool> cases[] = {
        {subtags("en", nullptr, nullptr), true},   {subtags("en", nullptr, "GB"), true},
        {subtags("ja", nullptr, "JP"), true},      {subtags("ru", nullptr, nullptr), true},
        {subtags("ru", nullptr, "UA"), true},      {subtags("zh", nullptr, "CN"), true},
        {subtags("zh", nullptr, "TW"), true},      {subtags("zh", "Hant", "HK"), true},
        {subtags("fr", nullptr, nullptr), false},  {subtags("ko", nullptr, nullptr), false},
        {subtags("de", nullptr, "DE"), false},     {subtags("iw", nullptr, nullptr), false},
        {subtags("EN", nullptr, nullptr), false}};
    const AppLocalizationDelegate delegate;
    for (const auto &[locale, supported] : cases)
        EXPECT_EQ(delegate.isSupported(locale), supported) << locale.localeName().toStdString();
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
}

// The replacement shows in the single codes as well as in the full name: iw becomes he, in becomes
// id, and the country DD becomes DE. Current codes pass through unchanged.
TEST(Locales, RetiredCodesAreReplaced)
{
    EXPECT_EQ(Locale(QStringLiteral("iw"), QStringLiteral("IL")).localeName(), QStringLiteral("he_IL"));
    EXPECT_EQ(Locale(QStringLiteral("in")).languageCode(), QStringLiteral("id"));
    EXPECT_EQ(Locale(QStringLiteral("de"), QStringLiteral("DD")).countryCode(), QStringLiteral("DE"));
    EXPECT_EQ(Locale(QStringLiteral("ja"), QStringLiteral("JP")).localeName(), QStringLiteral("ja_JP"));
}

TEST(Locales, SupportedLocalesInOrder)
{
    QStringList names;
    for (const Locale &locale : AppLocalizations::supportedLocales())
        names << locale.localeName();
    // Compares the order as well as the contents, so a new language has to be added here at its
    // place.
    EXPECT_EQ(names, (QStringList{"en", "ja", "ru", "zh_CN"}));
}

// QLocale fills in a likely script by itself, for zh_TW the traditional one. Copying it would make
// the result unequal to a locale without a script, so only sr_Latn_RS, which spells its script
// out, keeps one.
TEST(Locales, FromQtLocalesKeepsAScriptOnlyWhereTheTagNamesOne)
{
    EXPECT_EQ(Locale::fromQLocale(QLocale(QStringLiteral("en_US"))), subtags("en", nullptr, "US"));
    EXPECT_EQ(Locale::fromQLocale(QLocale(QStringLiteral("zh_TW"))), subtags("zh", nullptr, "TW"));
    EXPECT_EQ(Locale::fromQLocale(QLocale(QStringLiteral("sr_Latn_RS"))), subtags("sr", "Latn", "RS"));
}

// The current locale name after a load: the locale's name in its canonical
// form; an empty country leaves the language alone.
TEST(Locales, LoadSetsTheCanonicalNameOfTheLocale)
{
    const std::pair<Locale, const char *> cases[] = {
        {subtags("en", nullptr, "US"), "en_US"},   {subtags("en", nullptr, "us"), "en_US"},
        {subtags("zh", "Hans", "CN"), "zh_Hans_CN"}, {subtags("zh", "Hans", nullptr), "zh_Hans"},
        {subtags("zh", "Hans", ""), "zh"},         {subtags("ja", nullptr, ""), "ja"},
        {subtags("iw", nullptr, "IL"), "he_IL"},   {subtags("ru", nullptr, nullptr), "ru"}};
    for (const auto &[locale, name] : cases) {
        // Each load replaces the current name, so the cases don't depend on their order.
        AppLocalizations::load(locale);
        EXPECT_EQ(intl::currentLocaleName(), QString::fromLatin1(name));
    }
}

} // namespace

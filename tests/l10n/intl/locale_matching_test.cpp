/*
 * Checks how locale names are normalized and matched to a catalogue. verifiedLocale tries a series
 * of candidate names against a predicate and returns the first one accepted, or nothing; here the
 * predicate is mostly the list of built catalogues.
 */
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleMatching, CanonicalNames)
{
    // A two-letter region is put in capitals, while a four-letter script such as Hant keeps its
    // case. Names without a recognizable second part, such as en-u, come back unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"en-us", "en_US"},           {"zh-cn", "zh_CN"},     {"en_us", "en_US"}, {"fil-ph", "fil_PH"},
        {"zh_Hans_CN", "zh_Hans_CN"}, {"en_ISO", "en_ISO"},   {"en", "en"},       {"en-u", "en-u"},
        {"english", "english"},       {"zh-Hant", "zh_Hant"}, {"", ""}};
    for (const auto &[name, canonical] : cases)
        EXPECT_EQ(intl::canonicalizedLocale(QString::fromLatin1(name)), QString::fromLatin1(canonical)) << name;
}

bool isCatalogueName(const QString &name)
{
    return intl::deferredLibraries().contains(name);
}

TEST(LocaleMatching, NamesResolveToTheCatalogueNames)
{
    // A null second entry means that no catalogue fits. Plain zh and zh_TW find nothing, since
    // zh_CN is not a fallback for Chinese in general, but zh_Hans_CN reaches it once the script is
    // dropped.
    const std::pair<const char *, const char *> cases[] = {
        {"en_US", "en"}, {"en_GB", "en"},       {"en_ISO", "en"},       {"ja_JP", "ja"},
        {"ru_RU", "ru"}, {"zh-cn", "zh_CN"},    {"zh_Hans_CN", "zh_CN"}, {"EN", "en"},
        {"zh", nullptr}, {"zh_TW", nullptr},    {"zh_Hant_TW", nullptr}, {"fr_FR", nullptr},
        {"zh_Hans", nullptr}};
    for (const auto &[name, catalogue] : cases) {
        const std::optional<QString> found = intl::verifiedLocale(QString::fromLatin1(name), isCatalogueName);
        if (catalogue)
            EXPECT_EQ(found, QString::fromLatin1(catalogue)) << name;
        else
            EXPECT_EQ(found, std::nullopt) << name;
    }
}

TEST(LocaleMatching, CandidatesComeInOrder)
{
    QStringList tried;
    // Refusing every name makes the search run to its end, so `tried` records the full order: as
    // given, canonical, without the script, then the language alone.
    const auto none = intl::verifiedLocale(QStringLiteral("zh-Hans-cn-x"), [&](const QString &name) {
        tried << name;
        return false;
    });
    EXPECT_EQ(none, std::nullopt);
    EXPECT_EQ(tried, (QStringList{"zh-Hans-cn-x", "zh_Hans-cn-x", "zh_cn-x", "zh"}));
}

TEST(LocaleMatching, AnUnsetNameStandsForTheCurrentLocaleName)
{
    intl::setCurrentLocaleName(QStringLiteral("ja_JP"));
    EXPECT_EQ(intl::verifiedLocale(std::nullopt, isCatalogueName), QStringLiteral("ja"));
}

} // namespace

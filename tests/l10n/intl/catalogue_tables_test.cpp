#include "app/l10n/intl/catalogue_data.h"
#include "app/l10n/intl/catalogue_lookup.h"
#include "app/l10n/intl/messages_all.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cstring>
#include <map>
#include <vector>

namespace {

// The catalogues compiled into the program, with English first.
std::vector<intl::MessageLookup> builtCatalogues()
{
    std::vector<intl::MessageLookup> built;
    for (const QString &name : intl::deferredLibraries()) {
        if (const intl::CatalogueData *data = intl::generatedCatalogue(name))
            built.emplace_back(*data);
    }
    return built;
}

MessageKey keyAt(int index)
{
    return static_cast<MessageKey>(index);
}

TEST(CatalogueTables, KeysAreTheNineHundredSevenInByteOrder)
{
    ASSERT_EQ(messageKeyCount, 907);
    EXPECT_STREQ(messageKeyNames[0], "about");
    EXPECT_STREQ(messageKeyNames[messageKeyCount - 1], "zhCN");
    for (int i = 1; i < messageKeyCount; ++i)
        EXPECT_LT(std::strcmp(messageKeyNames[i - 1], messageKeyNames[i]), 0) << messageKeyNames[i];
}

TEST(CatalogueTables, EveryCatalogueTakesTheEnglishArguments)
{
    const std::vector<intl::MessageLookup> catalogues = builtCatalogues();
    ASSERT_GE(catalogues.size(), 2u);
    EXPECT_EQ(catalogues.front().localeName(), QStringLiteral("en"));
    const intl::MessageLookup carried(intl::carriedTexts());
    for (const intl::MessageLookup &catalogue : catalogues) {
        std::map<int, int> keysByArity;
        for (int i = 0; i < messageKeyCount; ++i) {
            const int arity = catalogue.arity(keyAt(i));
            ++keysByArity[arity];
            EXPECT_EQ(arity, carried.arity(keyAt(i))) << catalogue.localeName().toStdString() << " "
                                                      << messageKeyNames[i];
            EXPECT_TRUE(catalogue.hasForm(keyAt(i), intl::PluralCategory::other)) << messageKeyNames[i];
        }
        EXPECT_EQ(keysByArity, (std::map<int, int>{{0, 833}, {1, 62}, {2, 11}, {3, 1}}))
            << catalogue.localeName().toStdString();
    }
}

QStringList pluralKeys(const intl::MessageLookup &catalogue)
{
    QStringList keys;
    for (int i = 0; i < messageKeyCount; ++i) {
        if (catalogue.isPlural(keyAt(i)))
            keys << QLatin1String(messageKeyNames[i]);
    }
    return keys;
}

TEST(CatalogueTables, PluralMessagesOfEnglishAndJapanese)
{
    const intl::MessageLookup english(*intl::generatedCatalogue(u"en"));
    const QStringList shortForms{"daysAgoShort", "hoursAgoShort", "minutesAgoShort", "monthsAgoShort",
                                 "yearsAgoShort"};
    const QStringList withOne{"daysAgo",     "hoursAgo",   "hoursCount",   "itemsCount",
                              "minutesAgo",  "monthsAgo",  "proxiesCount", "rulesCount",
                              "secondsCount", "settingsCount", "yearsAgo"};
    QStringList expected = shortForms + withOne;
    expected.sort();
    EXPECT_EQ(pluralKeys(english), expected);
    for (int i = 0; i < messageKeyCount; ++i) {
        if (english.isPlural(keyAt(i))) {
            EXPECT_EQ(english.hasForm(keyAt(i), intl::PluralCategory::one),
                      withOne.contains(QLatin1String(messageKeyNames[i])))
                << messageKeyNames[i];
        }
    }

    const intl::MessageLookup japanese(*intl::generatedCatalogue(u"ja"));
    EXPECT_EQ(pluralKeys(japanese), (QStringList{"proxiesCount", "rulesCount"}));
    EXPECT_FALSE(japanese.hasForm(MessageKey::proxiesCount, intl::PluralCategory::one));
}

// Texts that read the same in Japanese: names, protocols and terms of the
// core's configuration.
TEST(CatalogueTables, JapaneseDiffersFromEnglishOutsideItsLatinTerms)
{
    const QSet<QString> sameAsEnglish{"actionTun", "fakeipTtl", "geoResources", "ipAsn", "ipFlagTor", "ipFlagVpn",
                                      "logcat",    "matchTarget", "tun",        "url",   "userAgent"};
    const intl::MessageLookup english(*intl::generatedCatalogue(u"en"));
    const intl::MessageLookup japanese(*intl::generatedCatalogue(u"ja"));
    const QVariant samples[] = {QVariant(3), QVariant(QStringLiteral("x")), QVariant(QStringLiteral("y"))};
    for (int i = 0; i < messageKeyCount; ++i) {
        const std::span<const QVariant> args(samples, english.arity(keyAt(i)));
        const QString key = QLatin1String(messageKeyNames[i]);
        const QString text = japanese.format(keyAt(i), args);
        EXPECT_FALSE(text.trimmed().isEmpty()) << messageKeyNames[i];
        EXPECT_EQ(text == english.format(keyAt(i), args), sameAsEnglish.contains(key)) << messageKeyNames[i];
    }
}

// The accessors carry the English catalogue's texts, but for five disclaimer
// texts of their own.
TEST(CatalogueTables, CarriedTextsAreEnglishButForFiveDisclaimers)
{
    const intl::MessageLookup english(*intl::generatedCatalogue(u"en"));
    const intl::MessageLookup carried(intl::carriedTexts());
    const QVariant samples[] = {QVariant(3), QVariant(QStringLiteral("x")), QVariant(QStringLiteral("y"))};
    QStringList differing;
    for (int i = 0; i < messageKeyCount; ++i) {
        const std::span<const QVariant> args(samples, english.arity(keyAt(i)));
        if (carried.format(keyAt(i), args, intl::MessageLookup::FormChoice::carried) != english.format(keyAt(i), args))
            differing << QLatin1String(messageKeyNames[i]);
    }
    EXPECT_EQ(differing, (QStringList{"disclaimerDesc", "disclaimerNoServiceStatement", "disclaimerPrivacyContent",
                                      "disclaimerSoftwareContent", "disclaimerUsageContent"}));
}

} // namespace

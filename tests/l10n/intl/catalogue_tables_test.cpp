/*
 * Checks the catalogues compiled into the program against each other and against the texts the
 * accessors carry. Tests of structure build a MessageLookup directly from the generated data and
 * compare key order, argument counts and plural forms. The test of translated texts goes through
 * AppLocalizations::load and lookup instead, so it changes the locale the whole process uses and
 * puts English back at its end. Several expected lists name keys one by one, so editing a
 * catalogue can mean editing the list here too.
 */
#include "app/l10n/intl/catalogue_data.h"
#include "app/l10n/intl/catalogue_lookup.h"
#include "app/l10n/intl/messages_all.h"
#include "app/l10n/l10n.h"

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
        // A listed name without generated data yields null and is skipped, so the result can be
        // shorter than the list of names.
        if (const intl::CatalogueData *data = intl::generatedCatalogue(name))
            built.emplace_back(*data);
    }
    return built;
}

// Relies on the enumerators of MessageKey being numbered from 0 in the order of messageKeyNames,
// so that one index serves for both the key and its name.
MessageKey keyAt(int index)
{
    return static_cast<MessageKey>(index);
}

TEST(CatalogueTables, KeysAreInByteOrder)
{
    // Stops the test before the indexing below if the table is empty.
    ASSERT_GT(messageKeyCount, 1);
    EXPECT_STREQ(messageKeyNames[0], "about");
    EXPECT_STREQ(messageKeyNames[messageKeyCount - 1], "zhCN");
    // The strict comparison of neighbours rules out duplicates as well as disorder. strcmp
    // compares bytes, so capitals sort before small letters.
    for (int i = 1; i < messageKeyCount; ++i)
        EXPECT_LT(std::strcmp(messageKeyNames[i - 1], messageKeyNames[i]), 0) << messageKeyNames[i];
}

// Compares argument counts in two ways: key by key with the carried texts, and as a tally per
// catalogue with the English one.
TEST(CatalogueTables, EveryCatalogueTakesTheEnglishArguments)
{
    const std::vector<intl::MessageLookup> catalogues = builtCatalogues();
    // front() needs a non-empty list, and with English alone there would be no translation to
    // compare.
    ASSERT_GE(catalogues.size(), 2u);
    EXPECT_EQ(catalogues.front().localeName(), QStringLiteral("en"));
    const intl::MessageLookup carried(intl::carriedTexts());
    // Maps a number of arguments to how many keys take that many.
    std::map<int, int> englishByArity;
    for (int i = 0; i < messageKeyCount; ++i)
        ++englishByArity[catalogues.front().arity(keyAt(i))];
    for (const intl::MessageLookup &catalogue : catalogues) {
        std::map<int, int> keysByArity;
        for (int i = 0; i < messageKeyCount; ++i) {
            const int arity = catalogue.arity(keyAt(i));
            ++keysByArity[arity];
            EXPECT_EQ(arity, carried.arity(keyAt(i))) << catalogue.localeName().toStdString() << " "
                                                      << messageKeyNames[i];
            // Every key needs the form other, plural or not: a plain text is kept there, and a
            // plural falls back on it for counts without a form of their own.
            EXPECT_TRUE(catalogue.hasForm(keyAt(i), intl::PluralCategory::other)) << messageKeyNames[i];
        }
        EXPECT_EQ(keysByArity, englishByArity) << catalogue.localeName().toStdString();
    }
}

// Lists the names in key order, which is byte order, so the lists it is compared with must be
// written or sorted that way.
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
    // Plural messages in English that nevertheless have only the form other.
    const QStringList shortForms{"daysAgoShort", "hoursAgoShort", "minutesAgoShort", "monthsAgoShort",
                                 "yearsAgoShort"};
    const QStringList withOne{"daysAgo",     "hoursAgo",   "hoursCount",   "itemsCount",
                              "minutesAgo",  "monthsAgo",  "proxiesCount", "rulesCount",
                              "secondsCount", "settingsCount", "yearsAgo"};
    // The two lists interleave in key order, with daysAgoShort right after daysAgo, hence the sort
    // before comparing.
    QStringList expected = shortForms + withOne;
    expected.sort();
    EXPECT_EQ(pluralKeys(english), expected);
    for (int i = 0; i < messageKeyCount; ++i) {
        if (english.isPlural(keyAt(i))) {
            // Checks both directions: the keys in withOne must have the form one, and the short
            // forms must not.
            EXPECT_EQ(english.hasForm(keyAt(i), intl::PluralCategory::one),
                      withOne.contains(QLatin1String(messageKeyNames[i])))
                << messageKeyNames[i];
        }
    }

    const intl::MessageLookup japanese(*intl::generatedCatalogue(u"ja"));
    // The other keys that are plural in English are plain texts in Japanese, so a translation need
    // not follow the reference in this.
    EXPECT_EQ(pluralKeys(japanese), (QStringList{"proxiesCount", "rulesCount"}));
    EXPECT_FALSE(japanese.hasForm(MessageKey::proxiesCount, intl::PluralCategory::one));
}

TEST(CatalogueTables, PluralMessagesOfRussianAndChinese)
{
    // Russian counts with one, few and many; its Short time keys but one are
    // plain abbreviations, and proxiesCount has the other form alone.
    const intl::MessageLookup russian(*intl::generatedCatalogue(u"ru"));
    const QStringList russianPlurals{"daysAgo",      "hoursAgo",   "hoursCount",    "itemsCount",
                                     "minutesAgo",   "monthsAgo",  "proxiesCount",  "rulesCount",
                                     "secondsCount", "settingsCount", "yearsAgo",   "yearsAgoShort"};
    EXPECT_EQ(pluralKeys(russian), russianPlurals);
    for (int i = 0; i < messageKeyCount; ++i) {
        if (!russian.isPlural(keyAt(i)))
            continue;
        // proxiesCount must lack all three forms, and each other plural key must have all three; a
        // message with only some of them fails.
        const bool otherOnly = keyAt(i) == MessageKey::proxiesCount;
        for (const intl::PluralCategory category :
             {intl::PluralCategory::one, intl::PluralCategory::few, intl::PluralCategory::many})
            EXPECT_EQ(russian.hasForm(keyAt(i), category), !otherOnly) << messageKeyNames[i];
    }

    const intl::MessageLookup chinese(*intl::generatedCatalogue(u"zh_CN"));
    EXPECT_EQ(chinese.localeName(), QStringLiteral("zh_CN"));
    EXPECT_EQ(pluralKeys(chinese), (QStringList{"proxiesCount", "rulesCount"}));
    EXPECT_FALSE(chinese.hasForm(MessageKey::rulesCount, intl::PluralCategory::one));
}

// The text of every key under the locale loaded last, with `first` as the
// count or first argument and texts after it.
QStringList everyKeyAnswered(const QVariant &first)
{
    // Three samples are the most a message can be given here. The span covers just as many as the
    // key takes, so a fixed text gets none and a message with one argument gets only `first`.
    const QVariant samples[] = {first, QVariant(QStringLiteral("x")), QVariant(QStringLiteral("y"))};
    // The count of arguments comes from the carried texts whatever locale is loaded, which works
    // because the catalogues agree on it.
    const intl::MessageLookup carried(intl::carriedTexts());
    QStringList texts;
    for (int i = 0; i < messageKeyCount; ++i)
        texts << AppLocalizations::lookup(keyAt(i), std::span<const QVariant>(samples, carried.arity(keyAt(i))));
    return texts;
}

// Every key answers in the loaded language, not in English: only names,
// protocols and terms of the core's configuration read the same.
TEST(CatalogueTables, TranslationsDifferFromEnglishOutsideTheirLatinTerms)
{
    const QSet<QString> latinTerms{"actionTun", "ipAsn", "ipFlagTor", "ipFlagVpn", "matchTarget",
                                   "tun",       "url",   "userAgent"};
    // The set is exact: a key in it must read the same as in English, and a key outside it must
    // differ.
    struct TranslationCase {
        Locale locale;
        QSet<QString> sameAsEnglish;
    };
    const TranslationCase cases[] = {
        {Locale(QStringLiteral("ja"), QStringLiteral("JP")), latinTerms + QSet<QString>{"fakeipTtl", "geoResources", "logcat"}},
        // "{item}: {error}" reads the same in Russian.
        {Locale(QStringLiteral("ru"), QStringLiteral("RU")), latinTerms + QSet<QString>{"failedItem", "geoResources"}},
        {Locale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")),
         latinTerms + QSet<QString>{"fakeipTtl", "logcat"}},
    };
    // In Russian 1, 3 and 5 select one, few and many, so each of those forms gets its turn; in
    // English they select one and then other twice.
    for (const QVariant &count : {QVariant(1), QVariant(3), QVariant(5)}) {
        // Needed in every round, because the previous one left the last translation loaded and
        // lookup answers from whichever locale was loaded last.
        AppLocalizations::load(Locale(QStringLiteral("en"), QStringLiteral("US")));
        const QStringList english = everyKeyAnswered(count);
        for (const TranslationCase &translation : cases) {
            AppLocalizations::load(translation.locale);
            const QStringList texts = everyKeyAnswered(count);
            for (int i = 0; i < messageKeyCount; ++i) {
                const std::string where = intl::currentLocaleName().toStdString() + " " + messageKeyNames[i]
                                          + " " + count.toString().toStdString();
                EXPECT_FALSE(texts[i].trimmed().isEmpty()) << where;
                // Compares two truth values, so it fails for an untranslated text and also for a
                // listed key that has since been translated.
                EXPECT_EQ(texts[i] == english[i], translation.sameAsEnglish.contains(QLatin1String(messageKeyNames[i])))
                    << where << ": " << texts[i].toStdString();
            }
        }
    }
    // The loaded locale outlives the test, so English is restored for whatever runs next in this
    // process.
    AppLocalizations::load(Locale(QStringLiteral("en"), QStringLiteral("US")));
}

// The accessors carry the English catalogue's texts, but for five disclaimer
// texts of their own.
TEST(CatalogueTables, CarriedTextsAreEnglishButForFiveDisclaimers)
{
    const intl::MessageLookup english(*intl::generatedCatalogue(u"en"));
    const intl::MessageLookup carried(intl::carriedTexts());
    // One set of samples serves every key. A count of 3 takes the form other in English, so the
    // wording for one is not compared here.
    const QVariant samples[] = {QVariant(3), QVariant(QStringLiteral("x")), QVariant(QStringLiteral("y"))};
    QStringList differing;
    for (int i = 0; i < messageKeyCount; ++i) {
        const std::span<const QVariant> args(samples, english.arity(keyAt(i)));
        // Both sides get the same arguments, so a difference can come only from the texts or from
        // the form chosen.
        if (carried.format(keyAt(i), args, intl::MessageLookup::FormChoice::carried) != english.format(keyAt(i), args))
            differing << QLatin1String(messageKeyNames[i]);
    }
    EXPECT_EQ(differing, (QStringList{"disclaimerDesc", "disclaimerNoServiceStatement", "disclaimerPrivacyContent",
                                      "disclaimerSoftwareContent", "disclaimerUsageContent"}));
}

} // namespace

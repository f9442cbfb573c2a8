/*
 * Loads locales and compares the texts read through the typed accessors, by MessageKey or by key
 * name, with literal English, Japanese, Russian and Chinese. The loaded locale is shared state: an
 * AppLocalizations object answers in whichever locale was loaded last, so the tests load what they
 * need before reading, and a later load changes what an earlier object says. Catalogues, once
 * registered, stay in intl::messageLookup() when another locale is loaded. Where no catalogue
 * fits, the English written into the accessors answers, and it differs in places from the English
 * catalogue.
 */
#include "app/l10n/l10n.h"

#include "app/foundation/text/message_lookup.h"
#include "app/l10n/intl/catalogue_data.h"
#include "app/l10n/intl/catalogue_lookup.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"

#include <QSet>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Without a country the locale has a language only, which is a different request from, say, ja_JP.
Locale locale(const char *language, const char *country = nullptr)
{
    return country ? Locale(QString::fromLatin1(language), QString::fromLatin1(country))
                   : Locale(QString::fromLatin1(language));
}

// The expected text is a plain literal read as UTF-8, so Russian, Japanese and Chinese can be
// written as they appear.
struct Text {
    QString actual;
    const char *expected;
};

// The accessor calls in the list have run before the first comparison, so the texts come from the
// locale loaded at the call. A mismatch does not stop the rest from being checked.
void expectTexts(std::initializer_list<Text> texts)
{
    for (const Text &text : texts)
        EXPECT_EQ(text.actual, QString::fromUtf8(text.expected));
}

TEST(EnglishMessages, PluralsCountsAndArguments)
{
    const AppLocalizations l10n = AppLocalizations::load(locale("en", "US"));
    // For rulesCount and proxiesCount the number picks the plural form and the string is what gets
    // printed: 5 with "five" gives "five rules". The English one-form has a fixed 1, so "one" does
    // not appear in "1 rule". Messages without plural forms keep their wording for 1, as in "1
    // items failed". A double prints without a needless fraction, so 1.0 reads "1 day ago" while
    // 1.5 takes the other form.
    expectTexts({
        {l10n.itemsCount(1), "1 item"},
        {l10n.itemsCount(0), "0 items"},
        {l10n.itemsCount(2), "2 items"},
        {l10n.minutesAgo(1), "1 minute ago"},
        {l10n.minutesAgoShort(1), "1m ago"},
        {l10n.daysAgoShort(3), "3d ago"},
        {l10n.daysAgo(1.0), "1 day ago"},
        {l10n.daysAgo(1.5), "1.5 days ago"},
        {l10n.failedCount(1), "1 items failed"},
        {l10n.customIssuesSummary(1), "1 items have problems, and applying this profile may fail"},
        {l10n.rulesCount(1, QStringLiteral("one")), "1 rule"},
        {l10n.rulesCount(5, QStringLiteral("five")), "five rules"},
        {l10n.proxiesCount(2000, QStringLiteral("2K")), "2K proxies"},
        {l10n.proxiesProfileLabel(QStringLiteral("HK"), 1), "HK and others (1 proxies)"},
        {l10n.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
         "A dials through B, which leads back to A, so the dial loops"},
        {l10n.networkServerError(503), "The server ran into a problem (HTTP 503). Try again later"},
        {l10n.batchPreviewTip(3, 0), "3 to add, 0 skipped as existing"},
        {l10n.maxLengthTip(QStringLiteral("Name"), 12345), "Name must be at most 12345 characters"},
        {l10n.emptyTip(7), "7 cannot be empty"},
        {l10n.hotkeyConflictWith(QStringLiteral("Start")), "Already used by “Start”. Saving moves it here."},
        {l10n.file(), "File"},
        {l10n.delete_(), "Delete"},
        {l10n.connectivity(), "Connectivity: "},
    });
}

TEST(EnglishMessages, ArgumentsAreInsertedAsTheyStand)
{
    const AppLocalizations l10n = AppLocalizations::load(locale("en", "US"));
    // Inserted text must not be scanned for placeholders again. With chained replacement, the "%2"
    // given as the first argument would itself be replaced by the second. A null string inserts
    // nothing and leaves the text around it as it is.
    expectTexts({
        {l10n.failedItem(QStringLiteral("%2"), QStringLiteral("{name}")), "%2: {name}"},
        {l10n.numberRangeTip(QStringLiteral("%1"), QStringLiteral("%3"), QStringLiteral("{max}")),
         "%1 must be between %3 and {max}"},
        {l10n.clearDataFailed(QString()), "Couldn't clear the data: "},
    });
}

TEST(EnglishMessages, TheCatalogueNamesTheProductWhereTheAccessorDoesNot)
{
    const AppLocalizations l10n = AppLocalizations::load(locale("en", "US"));
    EXPECT_TRUE(l10n.disclaimerDesc().startsWith(QStringLiteral("Before using the Larkmoor client")));
    // Copied as text before the next load, because l10n itself will answer for the new locale from
    // then on.
    const QString guide = l10n.locationPermissionGuide();
    // The result is dropped because the load is wanted for its effect: no catalogue answers for
    // fr_FR, so l10n falls back to the accessor texts. The disclaimer then names Brannock instead
    // of Larkmoor, while the guide reads the same from both sources.
    AppLocalizations::load(locale("fr", "FR"));
    EXPECT_TRUE(l10n.disclaimerDesc().startsWith(QStringLiteral("Before using Brannock")));
    EXPECT_EQ(l10n.locationPermissionGuide(), guide);
    EXPECT_TRUE(guide.contains(QStringLiteral("\n3. Find and check Larkmoor in the list\n\n")));
}

TEST(JapaneseMessages, InsertionsAndPlurals)
{
    const AppLocalizations l10n = AppLocalizations::load(locale("ja", "JP"));
    // The texts are the same for 1 as for other counts, so the printed string shows even for 1,
    // unlike in English. With 12000 and "1.2万" the string is printed, not the number. The long and
    // short day texts are equal here, and entries() begins with a space that belongs to the text.
    expectTexts({
        {l10n.failedItem(QStringLiteral("a"), QStringLiteral("b")), "a：b"},
        {l10n.portTip(QStringLiteral("ポート")), "ポート は 1024〜49151 の範囲で指定してください"},
        {l10n.daysAgo(3), "3 日前"},
        {l10n.daysAgoShort(3), "3 日前"},
        {l10n.hoursAgoShort(1), "1 時間前"},
        {l10n.itemsCount(1), "1 件"},
        {l10n.proxiesCount(1, QStringLiteral("1")), "プロキシ 1 件"},
        {l10n.rulesCount(1, QStringLiteral("1")), "ルール 1 件"},
        {l10n.rulesCount(12000, QStringLiteral("1.2万")), "ルール 1.2万 件"},
        {l10n.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
         "A は B 経由で接続しますが、B から再び A に戻るため、ループになります"},
        {l10n.safeModeAppTitle(QStringLiteral("Larkmoor")), "Larkmoor（セーフモード）"},
        {l10n.entries(), " 件"},
        {l10n.confirm(), "OK"},
        {l10n.file(), "ファイル"},
    });
    EXPECT_TRUE(l10n.locationPermissionGuide().contains(QStringLiteral("\n3. リストで Larkmoor を見つけてチェックを入れる\n\n")));
    // Checks that the line breaks survive without fixing the wording around them.
    EXPECT_EQ(l10n.dataCollectionContent().count(u'\n'), 2);
}

TEST(RussianMessages, CountsTakeTheRussianForms)
{
    const AppLocalizations l10n = AppLocalizations::load(locale("ru", "RU"));
    // The current name keeps the country although the catalogue that answers is registered as
    // plain "ru".
    EXPECT_EQ(intl::currentLocaleName(), QStringLiteral("ru_RU"));
    const intl::MessageLookup *russian = intl::messageLookup()->registered(QStringLiteral("ru"));
    ASSERT_NE(russian, nullptr);
    EXPECT_EQ(russian->localeName(), QStringLiteral("ru"));
    // The fraction goes in through lookup(), whose arguments are QVariants; it takes the form that
    // ends like the one for 3.
    const QVariant oneAndAHalf[] = {1.5};
    // The last two digits decide the form: 21 goes with 1 and 22 with 3, but 11 and 111 go with 5.
    // For years the word itself changes, "г." for 1, 4 and 21 and "л." for 5 and 11. In rulesCount
    // the number still picks the form while the string is printed, so 22000 with "22 тыс." takes
    // the form of 5, and the one-form prints its string too, as "один" shows.
    expectTexts({
        {l10n.itemsCount(0), "0 элементов"},
        {l10n.itemsCount(1), "1 элемент"},
        {l10n.itemsCount(3), "3 элемента"},
        {l10n.itemsCount(5), "5 элементов"},
        {l10n.itemsCount(11), "11 элементов"},
        {l10n.itemsCount(21), "21 элемент"},
        {l10n.itemsCount(22), "22 элемента"},
        {l10n.itemsCount(111), "111 элементов"},
        {AppLocalizations::lookup(MessageKey::itemsCount, oneAndAHalf), "1.5 элемента"},
        {l10n.yearsAgoShort(1), "1 г. назад"},
        {l10n.yearsAgoShort(4), "4 г. назад"},
        {l10n.yearsAgoShort(5), "5 л. назад"},
        {l10n.yearsAgoShort(11), "11 л. назад"},
        {l10n.yearsAgoShort(21), "21 г. назад"},
        {l10n.daysAgoShort(1), "1 дн. назад"},
        {l10n.daysAgoShort(2), "2 дн. назад"},
        {l10n.daysAgoShort(5), "5 дн. назад"},
        {l10n.daysAgo(21), "21 день назад"},
        {l10n.rulesCount(5, QStringLiteral("5")), "5 правил"},
        {l10n.rulesCount(1, QStringLiteral("один")), "один правило"},
        {l10n.rulesCount(22000, QStringLiteral("22 тыс.")), "22 тыс. правил"},
    });
    // The word does not change with the count, so one expected text serves counts that fall under
    // different plural forms.
    for (const qint64 count : {0, 1, 2, 5, 21, 1000})
        EXPECT_EQ(l10n.proxiesCount(count, QStringLiteral("N")), QString::fromUtf8("N прокси")) << count;
}

TEST(RussianMessages, ArgumentsNamesAndTheLanguageChooser)
{
    const AppLocalizations l10n = AppLocalizations::load(locale("ru", "RU"));
    expectTexts({
        {l10n.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")),
         "A подключается через B, а B снова ведёт к A, поэтому подключение зацикливается"},
        {l10n.deleteTip(QStringLiteral("HK")), "Вы уверены, что хотите удалить «HK»?"},
        {l10n.invalidProxy(QStringLiteral("HK")), "HK — недопустимый прокси"},
        {l10n.numberRangeTip(QStringLiteral("Порт"), QStringLiteral("1"), QStringLiteral("9")),
         "Значение «Порт» должно быть от 1 до 9"},
        {l10n.safeModeAppTitle(QStringLiteral("Larkmoor")), "Larkmoor (Безопасный режим)"},
        {l10n.language(), "Язык"},
        {l10n.defaultText(), "По умолчанию"},
        {l10n.en(), "Английский"},
        {l10n.ja(), "Японский"},
        {l10n.ru(), "Русский"},
        {l10n.zhCN(), "Упрощённый китайский"},
    });
    EXPECT_TRUE(l10n.initFailedTip().startsWith(QString::fromUtf8("При запуске Larkmoor произошла ошибка")));
    EXPECT_TRUE(l10n.locationPermissionGuide().contains(QString::fromUtf8("\n3. Найдите и отметьте Larkmoor в списке\n\n")));

    // No ru_UA catalogue is needed: the country is dropped and the Russian texts answer, also
    // through the object made for ru_RU.
    AppLocalizations::load(locale("ru", "UA"));
    EXPECT_EQ(l10n.file(), QString::fromUtf8("Файл"));
}

TEST(ChineseMessages, FoundFromTheScriptLocaleWithPlainCounts)
{
    const AppLocalizations l10n
        = AppLocalizations::load(Locale::fromSubtags(QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")));
    EXPECT_EQ(intl::currentLocaleName(), QStringLiteral("zh_Hans_CN"));
    // The catalogue is found under zh_CN although the loaded name is zh_Hans_CN, so the script has
    // to be left out on the way to it. Registering it under the full name would break this check.
    const intl::MessageLookup *chinese = intl::messageLookup()->registered(QStringLiteral("zh_CN"));
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(chinese->localeName(), QStringLiteral("zh_CN"));
    // A key without an accessor call here still takes its arguments by position, from an array of
    // QVariants.
    const QVariant two[] = {2};
    expectTexts({
        {l10n.rulesCount(1, QStringLiteral("1")), "1 条规则"},
        {l10n.proxiesCount(1, QStringLiteral("1")), "1 个代理"},
        {l10n.daysAgo(3), "3 天前"},
        {l10n.daysAgoShort(3), "3 天前"},
        {l10n.itemsCount(1), "1 项"},
        {AppLocalizations::lookup(MessageKey::hoursCount, two), "2 小时"},
        {l10n.customIssueDialerLoop(QStringLiteral("A"), QStringLiteral("B")), "A 经 B 拨号，而 B 又会回到 A，形成环路"},
        {l10n.safeModeAppTitle(QStringLiteral("Larkmoor")), "Larkmoor（安全模式）"},
        {l10n.failedItem(QStringLiteral("a"), QStringLiteral("b")), "a：b"},
        {l10n.file(), "文件"},
        {AppLocalizations::lookup(QStringLiteral("noSuchKey"), {}), "noSuchKey"},
    });
    EXPECT_TRUE(l10n.initFailedTip().startsWith(QString::fromUtf8("Larkmoor启动时出错")));

    // The plain language and country pair leads to the same Chinese texts as the name with the
    // script.
    AppLocalizations::load(locale("zh", "CN"));
    EXPECT_EQ(l10n.file(), QString::fromUtf8("文件"));
}

// An AppLocalizations object has no language of its own. The one made under ja answers in English
// after en_GB is loaded and in Japanese again after ja_JP. Code that needs a text in a certain
// language has to keep the string, not the object.
TEST(MessageSets, EveryInstanceAnswersInTheLocaleLoadedLast)
{
    const AppLocalizations first = AppLocalizations::load(locale("ja"));
    AppLocalizations::load(locale("en", "GB"));
    EXPECT_EQ(first.file(), QStringLiteral("File"));
    EXPECT_EQ(currentAppLocalizations().file(), QStringLiteral("File"));
    AppLocalizations::load(locale("ja", "JP"));
    EXPECT_EQ(first.file(), QString::fromUtf8("ファイル"));
    EXPECT_EQ(currentAppLocalizations().itemsCount(2), QString::fromUtf8("2 件"));
}

TEST(MessageSets, ACatalogueIsBuiltOnceAndStaysRegistered)
{
    AppLocalizations::load(locale("ja", "JP"));
    // Held across two more loads: the comparison below is of addresses, so a catalogue rebuilt on
    // returning to Japanese would fail it even with equal texts.
    const intl::MessageLookup *japanese = intl::messageLookup()->registered(QStringLiteral("ja"));
    ASSERT_NE(japanese, nullptr);
    AppLocalizations::load(locale("en", "US"));
    AppLocalizations::load(locale("ja", "JP"));
    EXPECT_EQ(intl::messageLookup()->registered(QStringLiteral("ja")), japanese);
    EXPECT_EQ(intl::findExact(QStringLiteral("ja")), japanese);
    // Both routes must lead to one object; otherwise a pointer taken from one would not match the
    // other.
    EXPECT_EQ(intl::messageLookup()->registered(QStringLiteral("en")), intl::findExact(QStringLiteral("en")));
}

TEST(MessageSets, ALocaleWithoutACatalogueRegistersNothingAndAnswersEnglish)
{
    AppLocalizations::load(locale("en", "US"));
    // Taken after English is registered, so the comparison below sees only what the zh_TW load
    // adds, which is nothing.
    const QStringList registered = intl::messageLookup()->localeNames();
    const AppLocalizations l10n = AppLocalizations::load(locale("zh", "TW"));
    // The name changes even though no catalogue was found, so it cannot be used to tell whether
    // one is answering.
    EXPECT_EQ(intl::currentLocaleName(), QStringLiteral("zh_TW"));
    EXPECT_EQ(intl::messageLookup()->localeNames(), registered);
    // The call reports the missing catalogue by returning false. Chinese texts for zh_CN are not
    // used for zh_TW, whereas ru_UA does fall back to Russian.
    EXPECT_FALSE(intl::initializeMessages(QStringLiteral("zh_TW")));
    expectTexts({
        {l10n.file(), "File"},
        {l10n.itemsCount(1), "1 item"},
        {l10n.itemsCount(0), "0 items"},
        {l10n.daysAgoShort(1), "1d ago"},
    });
    // This wording is the accessor's own. The English catalogue is registered too but names
    // Larkmoor here, so it is not the one answering.
    EXPECT_TRUE(l10n.disclaimerDesc().startsWith(QStringLiteral("Before using Brannock")));
}

// The accessors' one-forms are fixed "1 …" texts: where no catalogue answers,
// a count that the locale's rule puts in `one` (Russian 21, 101) still takes
// the other-form.
TEST(MessageSets, WithoutACatalogueOnlyTheCountOneTakesTheOneForm)
{
    // With a Russian catalogue the texts below would come out in Russian, so the case only applies
    // without one.
    if (intl::generatedCatalogue(u"ru"))
        GTEST_SKIP() << "ru_RU has its own catalogue now, and no language without a catalogue has a rule that "
                        "puts a count other than 1 in `one`";
    const AppLocalizations l10n = AppLocalizations::load(locale("ru", "RU"));
    expectTexts({
        {l10n.itemsCount(1), "1 item"},
        {l10n.itemsCount(21), "21 items"},
        {l10n.minutesAgo(101), "101 minutes ago"},
        {l10n.rulesCount(21, QStringLiteral("21")), "21 rules"},
    });
}

TEST(LookupByKey, KeysWithoutAccessorsAndTheInstalledLookup)
{
    AppLocalizations::load(locale("en", "US"));
    const QVariant two[] = {2};
    EXPECT_EQ(AppLocalizations::lookup(MessageKey::hoursCount, two), QStringLiteral("2 hours"));
    // By name, the arguments come as a QVariantList; by MessageKey above, as an array.
    EXPECT_EQ(AppLocalizations::lookup(QStringLiteral("selectedCountTitle"), {3}), QStringLiteral("3 selected"));
    EXPECT_TRUE(AppLocalizations::lookup(QStringLiteral("coreBlockedBySmartAppControlTip"), {})
                    .startsWith(QStringLiteral("Windows Smart App Control blocked BrannockCore.exe")));
    // The free function takes the key by name and reads the same loaded locale, as the switch to
    // Japanese below shows. Its argument list may be left out for a message without arguments.
    EXPECT_EQ(lookupMessage(QStringLiteral("daysAgo"), {qint64(3)}), QStringLiteral("3 days ago"));
    EXPECT_EQ(lookupMessage(QStringLiteral("direct")), QStringLiteral("Direct"));

    AppLocalizations::load(locale("ja", "JP"));
    EXPECT_EQ(lookupMessage(QStringLiteral("hoursCount"), {2}), QString::fromUtf8("2 時間"));
}

// The core runs on Linux: the tip for a launch the system refused names
// this system's policies, in every catalogue, with the error number in it.
TEST(LookupByKey, TheBlockedLaunchTipSpeaksOfThisSystem)
{
    QSet<QString> tips;
    // The pair type is written out once so that the element type of the list can be deduced; the
    // other entries convert to it.
    for (const auto &[language, country] : {std::pair{"en", "US"}, {"ja", "JP"}, {"ru", "RU"}, {"zh", "CN"}}) {
        // Adds the language to a failure message, since the same checks run for four locales.
        SCOPED_TRACE(language);
        AppLocalizations::load(locale(language, country));
        const QString tip = lookupMessage(QStringLiteral("coreBlockedByPolicyTip"), {qint64(13)});
        tips.insert(tip);
        EXPECT_TRUE(tip.contains(QStringLiteral("13"))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QStringLiteral("SELinux"))) << tip.toStdString();
        for (const char *foreign : {"Windows", "AppLocker", ".exe"})
            EXPECT_FALSE(tip.contains(QLatin1String(foreign))) << tip.toStdString();
    }
    // A language that fell back to another's text would add a duplicate, and the set would hold
    // fewer than four.
    EXPECT_EQ(tips.size(), 4) << "each catalogue has its own text";
    // The loaded locale outlives the test, so it does not end on the last one in the loop.
    AppLocalizations::load(locale("en", "US"));
}

TEST(LookupByKey, FaultsReadAsTheKeyAndItsArguments)
{
    AppLocalizations::load(locale("en", "US"));
    // daysAgo wants exactly one number. No argument, a text and two numbers are each refused, and
    // the answer is then the key, followed by the arguments in brackets if there are some.
    const std::pair<QVariantList, const char *> cases[] = {
        {{}, "daysAgo"},
        {{QStringLiteral("soon")}, "daysAgo(soon)"},
        {{1, 2}, "daysAgo(1, 2)"},
    };
    for (const auto &[args, text] : cases)
        EXPECT_EQ(AppLocalizations::lookup(QStringLiteral("daysAgo"), args), QString::fromLatin1(text));
    // An unknown key takes the same form as a known key with unusable arguments, so a caller gets
    // readable text in both cases.
    EXPECT_EQ(AppLocalizations::lookup(QStringLiteral("noSuchKey"), {1}), QStringLiteral("noSuchKey(1)"));
    const QVariant one[] = {QStringLiteral("a")};
    // failedItem needs two arguments; with one it shows the key and what it was given, not a
    // half-filled sentence.
    EXPECT_EQ(AppLocalizations::lookup(MessageKey::failedItem, one), QStringLiteral("failedItem(a)"));
}

} // namespace

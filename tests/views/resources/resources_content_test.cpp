/*
 * Checks the functions that turn stored lists, geodata addresses and file states into row
 * contents, listed keys, size texts and dialog errors. No page is built: a test makes small models
 * with the builders below, calls the function and compares whole results by value. Where a table
 * of cases is used, the failing case's input or title is printed after the comparison. Tests that
 * compare localized texts first load English through a shared helper.
 */
#include "app/views/resources/resources_content.h"

#include "app/l10n/l10n.h"

#include <gtest/gtest.h>

namespace resourcescontenttest {

using A = ResourceItemAction;

const AppLocalizations &english()
{
    // The static initializer runs the load once, at the first call; the comma expression yields
    // true whatever the load returns, so later calls only fetch the current texts.
    static const bool loaded = (void(AppLocalizations::load(Locale(QStringLiteral("en")))), true);
    (void)loaded;
    return currentAppLocalizations();
}

const QDateTime kSeen = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// The number of entries matters only for the size text of the row: 1200 of them read as "1.2K". An
// empty `url` makes a local set.
IconSet iconSet(qint64 id, const QString &url, int icons = 0)
{
    IconSet set{.id = id, .name = QStringLiteral("set %1").arg(id), .url = url, .lastUpdateTime = kSeen};
    for (int i = 0; i < icons; ++i)
        set.icons.append(IconSetIcon{.name = QString::number(i), .url = QStringLiteral("https://i/%1").arg(i)});
    return set;
}

// Carries no update time, because the row of a rule provider takes its time from the file state.
ClashProvider provider(qint64 id, const QString &url)
{
    return ClashProvider{.id = id, .label = QStringLiteral("rules %1").arg(id), .url = url};
}

// A missing and an empty `url` are different inputs here: the first makes a local script, the
// second is still listed.
Script script(qint64 id, std::optional<QString> url)
{
    return Script{.id = id, .label = QStringLiteral("script %1").arg(id), .lastUpdateTime = kSeen, .url = url};
}

TEST(ResourcesContent, OnlyRemoteResourcesAreListedInStoredOrder)
{
    // Ids differ across the three kinds, so one flat list shows what was kept and in which order.
    // The icon sets come as 3, 1, 2: sorting by id would give 2, 3 where 3, 2 is expected.
    const ResourceLists lists = resources::listed(
        {iconSet(3, QStringLiteral("https://a/3")), iconSet(1, QString()), iconSet(2, QStringLiteral("https://a/2"))},
        {provider(5, QString()), provider(6, QStringLiteral("https://r/6"))},
        {script(7, std::nullopt), script(8, QStringLiteral("https://s/8")), script(9, QString())});
    QList<qint64> ids;
    for (const IconSet &set : lists.iconSets)
        ids.append(set.id);
    for (const ClashProvider &p : lists.ruleProviders)
        ids.append(p.id);
    for (const Script &s : lists.scripts)
        ids.append(s.id);
    // A script whose address is set, even empty, counts as downloaded.
    EXPECT_EQ(ids, (QList<qint64>{3, 2, 6, 8, 9}));
    // The four geodata keys lead although nothing was passed in for them; icon sets, rule
    // providers and scripts follow.
    EXPECT_EQ(resources::listedKeys(lists),
              (QStringList{"geo_resource_MMDB", "geo_resource_ASN", "geo_resource_GEOIP", "geo_resource_GEOSITE",
                           "icon_set_3", "icon_set_2", "rule_provider_6", "script_8", "script_9"}));
}

TEST(ResourcesContent, TheUpdateButtonFollowsOnlyListedKeys)
{
    // With one remote set the listed keys are the four geodata ones and icon_set_1.
    const ResourceLists lists = resources::listed({iconSet(1, QStringLiteral("https://a"))}, {}, {});
    const std::pair<QSet<QString>, bool> cases[] = {
        {{}, false},
        {{QStringLiteral("geo_resource_GEOIP")}, true},
        {{QStringLiteral("icon_set_1")}, true},
        // A local set's or another page's key does not count.
        {{QStringLiteral("icon_set_2"), QStringLiteral("profile_1")}, false},
    };
    for (const auto &[keys, busy] : cases)
        EXPECT_EQ(resources::anyUpdating(lists, keys), busy) << keys.values().join(',').toStdString();
}

TEST(ResourcesContent, GeoRowsEditOnlyWithAnAddressAndShowTheirFile)
{
    GeoXUrl urls = defaultGeoXUrl();
    // Makes ASN the one row without an address; the rows of the other cases keep their default.
    urls.remove(GeoResource::ASN);
    // 1536 bytes are 1.5 times 1024, hence the "1.5KB" of the expected rows.
    const FileInfo file{.size = 1536, .lastModified = kSeen};
    struct Case
    {
        GeoResource resource;
        ResourceFileState state;
        bool updating;
        ResourceItemContent expected;
    };
    // `reading` and `updating` act apart: a read shows as loading only when no file info is there
    // yet, while an update takes Sync out of the menu and leaves the other entries.
    const Case cases[] = {
        {GeoResource::GEOIP,
         {.info = file},
         false,
         {.title = "GEOIP", .time = kSeen, .sizeText = "1.5KB", .menu = {A::sync, A::edit, A::copyLink}}},
        // No address: no Edit, no Copy link.
        {GeoResource::ASN, {.info = file}, false, {.title = "ASN", .time = kSeen, .sizeText = "1.5KB", .menu = {A::sync}}},
        // Missing file: no time, no chip; loading only while a read runs.
        {GeoResource::MMDB, {}, false, {.title = "MMDB", .menu = {A::sync, A::edit, A::copyLink}}},
        {GeoResource::MMDB,
         {.reading = true},
         false,
         {.title = "MMDB", .loading = true, .menu = {A::sync, A::edit, A::copyLink}}},
        // A value already there is shown while it is read again.
        {GeoResource::GEOSITE,
         {.info = file, .reading = true},
         true,
         {.title = "GEOSITE", .time = kSeen, .sizeText = "1.5KB", .updating = true, .menu = {A::edit, A::copyLink}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resources::geoRow(c.resource, urls, c.state, c.updating), c.expected) << c.expected.title.toStdString();
    EXPECT_EQ(resources::geoLink(GeoResource::GEOIP, urls), defaultGeoXUrl().value(GeoResource::GEOIP));
    // A removed address gives no value at all, not an empty text.
    EXPECT_EQ(resources::geoLink(GeoResource::ASN, urls), std::nullopt);
}

TEST(ResourcesContent, RowsOfEachKindTakeTheirOwnTimeAndSize)
{
    // Three days away from kSeen, so a row that took its time from the wrong source would not
    // match.
    const FileInfo newer{.size = 10, .lastModified = kSeen.addDays(3)};
    // Called for its effect alone: English is loaded before the rows are made.
    english();
    // An icon set's size text counts its icons, so 1200 gives "1.2K" without the B of a file size.
    EXPECT_EQ(resources::iconSetRow(iconSet(1, QStringLiteral("https://a"), 1200), false),
              (ResourceItemContent{.title = "set 1", .time = kSeen, .sizeText = "1.2K", .menu = {A::sync, A::copyLink}}));
    EXPECT_EQ(resources::ruleProviderRow(provider(2, QStringLiteral("https://r")), {.info = newer}, false),
              (ResourceItemContent{.title = "rules 2",
                                   .time = kSeen.addDays(3),
                                   .sizeText = "10B",
                                   .menu = {A::sync, A::copyLink}}));
    // A script shows its own update time, not its file's, and never loads.
    EXPECT_EQ(resources::scriptRow(script(3, QStringLiteral("https://s")), {.info = newer, .reading = true}, true),
              (ResourceItemContent{.title = "script 3", .time = kSeen, .sizeText = "10B", .updating = true,
                                   .menu = {A::copyLink}}));
}

TEST(ResourcesContent, SizesAreInStepsOf1024WithOneDecimal)
{
    // Whole values drop the decimal, so 1024 gives "1KB". In the fifth case 103 KB are 103 / 1024
    // = 0.1 MB, which makes 5.1MB. The cast to qint64 is needed because 3 * 1024 * 1024 * 1024 is
    // beyond a 32-bit int.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0B"}, {1023, "1023B"}, {1024, "1KB"}, {1536, "1.5KB"}, {5 * 1024 * 1024 + 1024 * 103, "5.1MB"},
        {qint64(3) * 1024 * 1024 * 1024, "3GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(resources::sizeText(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(ResourcesContent, TheIntervalDialogTakesWholeHoursThatFitTheSchedule)
{
    const AppLocalizations &texts = english();
    const QString empty = QStringLiteral("Auto-update interval cannot be empty");
    const QString number = QStringLiteral("Auto-update interval must be a number");
    const QString positive = QStringLiteral("The auto-update interval must be greater than 0");
    struct Case
    {
        const char *text;
        std::optional<QString> error;
        std::optional<qint64> hours;
    };
    // An error and a parsed value exclude each other in each case, so the two functions must
    // agree. The last accepted value is the largest signed 32-bit integer; one more gets the "must
    // be a number" text, as do the twenty nines, which do not fit 64 bits either.
    const Case cases[] = {
        {"", empty, std::nullopt},
        {"abc", number, std::nullopt},
        {"1.5", number, std::nullopt},
        {"0", positive, std::nullopt},
        {"-3", positive, std::nullopt},
        {"48", std::nullopt, 48},
        {"2147483647", std::nullopt, 2147483647},
        // Larger would overflow the scheduled update's seconds.
        {"2147483648", number, std::nullopt},
        {"99999999999999999999", number, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(resources::checkInterval(QString::fromLatin1(c.text), texts), c.error) << c.text;
        EXPECT_EQ(resources::parseInterval(QString::fromLatin1(c.text)), c.hours) << c.text;
    }
}

TEST(ResourcesContent, TheAddressDialogTakesUrls)
{
    const AppLocalizations &texts = english();
    // A scheme alone is not enough, as the file address shows, and http is not required, as the
    // ftp one shows.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"", QStringLiteral("cannot be empty")},
        {"host/x", QStringLiteral("must be a URL")},
        {"file:///etc/passwd", QStringLiteral("must be a URL")},
        {"ftp://host/x", std::nullopt},
        {"https://example.com/GEOIP.dat", std::nullopt},
    };
    for (const auto &[text, error] : cases)
        EXPECT_EQ(resources::checkGeoUrl(QString::fromLatin1(text), texts), error) << text;
}

TEST(ResourcesContent, GeoFilesHaveTheCoresNamesInPageOrder)
{
    QStringList names;
    // Title and file name are joined so that one comparison covers both and the order. They are
    // not derived from each other: MMDB goes with GEOIP.metadb, while GEOIP goes with GEOIP.dat.
    for (const GeoResource resource : resources::geoResources())
        names.append(resources::geoTitle(resource) + QLatin1Char('=') + resources::geoFileName(resource));
    EXPECT_EQ(names, (QStringList{"MMDB=GEOIP.metadb", "ASN=ASN.mmdb", "GEOIP=GEOIP.dat", "GEOSITE=GEOSITE.dat"}));
}

} // namespace resourcescontenttest

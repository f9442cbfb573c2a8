/*
 * Checks how a list of external providers becomes the content of the resources page, and what the
 * menu of one row offers. Input comes from provider(), whose defaults describe an updated provider
 * fetched over HTTP, and the tests change just the fields they are about. namesOf() and
 * positionsOf() flatten a section into lists, so that one comparison covers both the rows and
 * their order. The tables of cases use SCOPED_TRACE to name the failing one.
 */
#include "app/views/shared/providers/providers_content.h"

#include "app/l10n/l10n.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace providerscontenttest {

// The default update time lies after the epoch, so a row built from it shows a real time; pass
// another to test a time that was never set. The vehicle type starts as HTTP, and a test that
// needs a local file overwrites it afterwards.
ExternalProvider provider(const QString &name, const QString &type, qint64 count = 0,
                          QDateTime updateAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc()))
{
    ExternalProvider p;
    p.name = name;
    p.type = type;
    p.count = count;
    p.vehicleType = QStringLiteral("HTTP");
    p.updateAt = std::move(updateAt);
    return p;
}

QStringList namesOf(const ProvidersSectionContent &section)
{
    QStringList names;
    for (const ProviderRowContent &row : section.rows)
        names.append(row.name);
    return names;
}

QList<ItemPosition> positionsOf(const ProvidersSectionContent &section)
{
    QList<ItemPosition> positions;
    for (const ProviderRowContent &row : section.rows)
        positions.append(row.position);
    return positions;
}

// Types are matched by exact spelling: "Script" and the lower-case "proxy" land in neither
// section. Proxies come before rules although the input starts with a rule, while the rows inside
// a section keep the input's order: geo, ads, direct.
TEST(ProvidersContent, ListsProxiesThenRulesInTheCellsOrder)
{
    const auto &texts = currentAppLocalizations();
    const QList<ExternalProvider> providers = {
        provider(QStringLiteral("geo"), QStringLiteral("Rule")),
        provider(QStringLiteral("hk"), QStringLiteral("Proxy")),
        provider(QStringLiteral("other"), QStringLiteral("Script")),
        provider(QStringLiteral("ads"), QStringLiteral("Rule")),
        provider(QStringLiteral("jp"), QStringLiteral("Proxy")),
        provider(QStringLiteral("direct"), QStringLiteral("Rule")),
        provider(QStringLiteral("lower"), QStringLiteral("proxy")),
    };
    const ProvidersContent content = providersContent(texts, providers);
    EXPECT_EQ(content.title, QStringLiteral("External resources"));
    EXPECT_EQ(content.updateTooltip, QStringLiteral("Update"));
    ASSERT_EQ(content.sections.size(), 2);
    EXPECT_EQ(content.sections[0].title, QStringLiteral("Proxies"));
    EXPECT_EQ(namesOf(content.sections[0]), (QStringList{QStringLiteral("hk"), QStringLiteral("jp")}));
    EXPECT_EQ(positionsOf(content.sections[0]), (QList<ItemPosition>{ItemPosition::start, ItemPosition::end}));
    EXPECT_EQ(content.sections[1].title, QStringLiteral("Rules"));
    EXPECT_EQ(namesOf(content.sections[1]),
              (QStringList{QStringLiteral("geo"), QStringLiteral("ads"), QStringLiteral("direct")}));
    EXPECT_EQ(positionsOf(content.sections[1]),
              (QList<ItemPosition>{ItemPosition::start, ItemPosition::middle, ItemPosition::end}));
}

// A section without rows is dropped rather than shown with a bare title, so a lone "Script" gives
// the same result as an empty list. A section's single row is both its first and its last, hence
// startAndEnd.
TEST(ProvidersContent, LeavesOutAnEmptySection)
{
    const auto &texts = currentAppLocalizations();
    struct Case
    {
        const char *what;
        QList<ExternalProvider> providers;
        QStringList titles;
    };
    const QList<Case> cases = {
        {"none", {}, {}},
        {"only another type", {provider(QStringLiteral("s"), QStringLiteral("Script"))}, {}},
        {"only rules", {provider(QStringLiteral("r"), QStringLiteral("Rule"))}, {QStringLiteral("Rules")}},
        {"only proxies", {provider(QStringLiteral("p"), QStringLiteral("Proxy"))}, {QStringLiteral("Proxies")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList titles;
        const ProvidersContent content = providersContent(texts, c.providers);
        for (const ProvidersSectionContent &section : content.sections) {
            titles.append(section.title);
            ASSERT_EQ(section.rows.size(), 1);
            EXPECT_EQ(section.rows[0].position, ItemPosition::startAndEnd);
        }
        // The loop above checks nothing when there are no sections, so this comparison is what
        // covers the first two cases.
        EXPECT_EQ(titles, c.titles);
    }
}

TEST(ProvidersContent, RowReadsCountExpiryAndUpdateTime)
{
    const auto &texts = currentAppLocalizations();
    struct Case
    {
        const char *what;
        ExternalProvider provider;
        QString subtitle;
        bool hasUpdateAt;
    };
    ExternalProvider epoch = provider(QStringLiteral("e"), QStringLiteral("Rule"), 3,
                                      QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()));
    ExternalProvider before = provider(QStringLiteral("b"), QStringLiteral("Rule"), 3,
                                       QDateTime::fromSecsSinceEpoch(-62'135'596'800, QTimeZone::utc()));
    // The noun follows the type and the count: 1 gives "1 proxy", 0 takes the plural, and 12'300
    // is shortened to "12K". "Script" is counted in rules, so its row still gets a subtitle even
    // though the sections leave it out.
    const QList<Case> cases = {
        {"one proxy", provider(QStringLiteral("p"), QStringLiteral("Proxy"), 1), QStringLiteral("1 proxy"), true},
        {"no proxy", provider(QStringLiteral("p"), QStringLiteral("Proxy"), 0), QStringLiteral("0 proxies"), true},
        {"many rules in compact form", provider(QStringLiteral("r"), QStringLiteral("Rule"), 12'300),
         QStringLiteral("12K rules"), true},
        {"one rule", provider(QStringLiteral("r"), QStringLiteral("Rule"), 1), QStringLiteral("1 rule"), true},
        {"another type counts rules", provider(QStringLiteral("s"), QStringLiteral("Script"), 2),
         QStringLiteral("2 rules"), true},
        {"an update at the epoch", epoch, QStringLiteral("3 rules"), false},
        {"an update before the epoch", before, QStringLiteral("3 rules"), false},
        {"no update time", provider(QStringLiteral("n"), QStringLiteral("Rule"), 3, QDateTime()),
         QStringLiteral("3 rules"), false},
    };
    // Three kinds of missing time must end up as this one value: exactly 0, a negative second
    // count and an invalid QDateTime.
    const QDateTime unknown = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProviderRowContent row = providerRowContent(texts, c.provider);
        EXPECT_EQ(row.name, c.provider.name);
        EXPECT_EQ(row.subtitle, c.subtitle);
        // A time the core never set is the epoch, which reads "Unknown".
        ASSERT_TRUE(row.updateAt.has_value());
        EXPECT_EQ(*row.updateAt, c.hasUpdateAt ? c.provider.updateAt : unknown);
        // The key is derived from the name: "p" gives "provider_p", so two providers of one name
        // would share it.
        EXPECT_EQ(row.updatingKey, QStringLiteral("provider_") + c.provider.name);
        EXPECT_FALSE(row.expire.has_value());
    }

    // Having subscription info is not enough for an expiry: with a total of 100 and the expiry
    // untouched the row has none. Once the expiry is positive it is read as seconds since the
    // epoch.
    ExternalProvider subscribed = provider(QStringLiteral("sub"), QStringLiteral("Proxy"), 4);
    SubscriptionInfo info;
    info.total = 100;
    subscribed.subscriptionInfo = info;
    EXPECT_FALSE(providerRowContent(texts, subscribed).expire.has_value()) << "an expiry of 0 is none";
    info.expire = 1'800'000'000;
    subscribed.subscriptionInfo = info;
    const ProviderRowContent row = providerRowContent(texts, subscribed);
    ASSERT_TRUE(row.expire.has_value());
    EXPECT_EQ(row.expire->toSecsSinceEpoch(), 1'800'000'000);
}

} // namespace providerscontenttest

namespace providerscontenttest {

// The rules behind the table: a text file offers edit, a rule set preview and a binary file
// neither; sync needs the HTTP source or a stored remote; subscription info needs an allowance. A
// running update overrides these with an empty menu and a row that does not open.
TEST(ProviderRowMenu, EntriesFollowTheFileKindTheSourceAndTheSubscription)
{
    using E = ProviderMenuEntry;
    const auto &texts = currentAppLocalizations();
    ExternalProvider http = provider(QStringLiteral("h"), QStringLiteral("Rule"));
    ExternalProvider file = http;
    file.vehicleType = QStringLiteral("File");
    ExternalProvider subscribed = file;
    SubscriptionInfo info;
    info.total = 1024;
    subscribed.subscriptionInfo = info;
    ExternalProvider noAllowance = file;
    // Info that is present but holds its defaults must act like no info, so testing for its
    // presence alone would add a menu entry too many.
    noAllowance.subscriptionInfo = SubscriptionInfo{};
    struct Case
    {
        const char *what;
        ExternalProvider provider;
        ProviderFile kind;
        bool hasRemote;
        bool updating;
        QList<E> entries;
        bool opens;
    };
    const QList<Case> cases = {
        {"a downloaded text file", http, ProviderFile::text, false, false, {E::edit, E::upload, E::sync}, true},
        {"a downloaded rule set", http, ProviderFile::ruleSet, false, false, {E::preview, E::upload, E::sync}, true},
        {"a binary file", http, ProviderFile::binary, false, false, {E::upload, E::sync}, false},
        {"a local text file", file, ProviderFile::text, false, false, {E::edit, E::upload}, true},
        {"a local file with a stored remote", file, ProviderFile::ruleSet, true, false,
         {E::preview, E::upload, E::sync}, true},
        {"a subscription with an allowance", subscribed, ProviderFile::text, false, false,
         {E::edit, E::upload, E::subscriptionInfo}, true},
        {"a subscription without an allowance", noAllowance, ProviderFile::text, false, false, {E::edit, E::upload},
         true},
        {"while updating", subscribed, ProviderFile::text, true, true, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(providerMenuEntries(c.provider, c.kind, c.hasRemote, c.updating), c.entries);
        // Opening takes no account of the source or the subscription: a binary file does not open
        // even when idle, though it still has menu entries.
        EXPECT_EQ(providerOpensOnPress(c.kind, c.updating), c.opens);
    }
    QStringList labels;
    for (const E entry : {E::edit, E::preview, E::upload, E::sync, E::subscriptionInfo})
        labels.append(providerMenuLabel(texts, entry));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Edit"), QStringLiteral("Preview"), QStringLiteral("Upload"),
                                   QStringLiteral("Sync"), QStringLiteral("Subscription info")}));
}

} // namespace providerscontenttest

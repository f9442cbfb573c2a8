/*
 * Checks how stored rows and app models turn into each other, both by calling the mapping
 * functions directly and by sending models through a real database. toCompanion makes the row to
 * write, and toProfile, toProxyGroup and their like make the model from a row that was read. The
 * tests pin what is lost on the way, such as microseconds and the secret key, which source wins
 * when a value is given twice, and what a damaged or unknown stored value turns into.
 */
#include "app/database/model_mapping.h"
#include "tests/database/database_test_support.h"
#include "tests/support/log_capture.h"

using namespace dbtest;

namespace {

Profile sampleProfile()
{
    Profile p = Profile::normal(QStringLiteral("Work"), QStringLiteral("https://example.com/sub"));
    return p.copyWith([](Profile &c) {
        c.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1ABC");
        // 90,061 milliseconds and 1 microsecond: the odd microsecond shows that the column keeps
        // whole milliseconds.
        c.autoUpdateDuration = std::chrono::microseconds(90'061'001);
        c.selectedMap = OrderedMap<QString, QString>{{QStringLiteral("G"), QStringLiteral("A")}};
        c.order = 7;
    });
}

// The typed columns stay valid and just the definition varies, so a test can see which values came
// from where.
RawProxyGroup groupRow(const QString &definition)
{
    return RawProxyGroup{.id = 3,
                         .profileId = 1,
                         .name = QStringLiteral("G"),
                         .type = QStringLiteral("url-test"),
                         .proxies = Shared<QStringList>(QStringList{QStringLiteral("a")}),
                         .definition = definition,
                         .order = QStringLiteral("a1")};
}

TEST(ModelMappingTest, ProfileRowNeverHoldsTheKeyAndKeepsMilliseconds)
{
    const Profile p = sampleProfile();
    const ProfilesCompanion row = toCompanion(p);
    // Present and null, not absent: an absent field would leave a stored key in place, while this
    // one writes NULL over it.
    ASSERT_TRUE(row.ageSecretKey.present());
    EXPECT_EQ(*row.ageSecretKey, std::nullopt);
    EXPECT_EQ(*row.autoUpdateDurationMillis, 90'061);
    EXPECT_EQ(*row.order, 7);
    // An order passed as argument wins over the profile's own 7.
    EXPECT_EQ(*toCompanion(p, 3).order, 3);
    EXPECT_EQ(*toCompanion(p.copyWith([](Profile &c) { c.order.reset(); })).order, std::nullopt);
    // Every column is given, so an upsert rewrites the whole row.
    EXPECT_EQ(row.toColumns().size(), 17);

    RawProfile raw = profileRow(4);
    raw.autoUpdateDurationMillis = 90'061;
    // Reading does pass a key on when the column still holds one; it is writing that drops it.
    raw.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-OLD");
    const Profile back = toProfile(raw);
    EXPECT_EQ(back.autoUpdateDuration, std::chrono::microseconds(90'061'000));
    EXPECT_EQ(back.ageSecretKey, QStringLiteral("AGE-SECRET-KEY-OLD"));
    EXPECT_EQ(back.overrides, ProfileOverrides{});
}

TEST_F(DatabaseTest, ModelsSurviveARoundTripThroughTheirTables)
{
    Database &d = db();
    const Profile p = sampleProfile();
    awaitTask(d.profiles.put(toCompanion(p)));
    Profile readBack = toProfile(awaitTask(d.profiles.readableRows().get()).first());
    // The two expected differences: the key is not stored, and 90,061,001 microseconds come back
    // as 90,061,000.
    EXPECT_EQ(readBack, p.copyWith([](Profile &c) {
        c.ageSecretKey.clear();
        c.autoUpdateDuration = std::chrono::microseconds(90'061'000);
    }));

    const ClashProvider provider{.id = 9, .label = QStringLiteral("ads"), .url = QStringLiteral("https://x/a.yaml")};
    awaitTask(d.clashProviders.put(toCompanion(provider)));
    const RawClashProvider providerRow = awaitTask(d.clashProviders.readableRows().get()).first();
    EXPECT_EQ(providerRow.kind, ProviderKind::rule);
    EXPECT_EQ(toClashProvider(providerRow), provider);

    const Rule rule{.id = 11, .profileId = 5, .ruleAction = RuleAction::DOMAIN, .content = QStringLiteral("a.com"),
                    .ruleTarget = QStringLiteral("DIRECT"), .order = QStringLiteral("a0")};
    // Here the argument wins over the rule's own profile 5, the reverse of groups, where the
    // group's own id comes first.
    EXPECT_EQ(*toCompanion(rule, 9).profileId, 9);
    EXPECT_EQ(*toCompanion(rule).profileId, 5);
    EXPECT_EQ(*toCompanion(rule.copyWith([](Rule &r) { r.profileId.reset(); })).profileId, std::nullopt);

    const ProxyGroup group = ProxyGroup{.profileId = 1,
                                        .id = 3,
                                        .name = QStringLiteral("G"),
                                        .type = GroupType::LoadBalance,
                                        .use = QList<QString>{QStringLiteral("prov")},
                                        .usePosition = UsePosition{{QStringLiteral("prov"), 1}},
                                        .interval = 300,
                                        .strategy = LoadBalanceStrategy::consistentHashing,
                                        .order = QStringLiteral("a3")};
    // The group refers to profile 1 by foreign key, so that profile has to be there before the
    // group is written.
    awaitTask(d.profiles.put(profileRow(1)));
    awaitTask(d.proxyGroups.put(toCompanion(group)));
    EXPECT_EQ(toProxyGroup(awaitTask(d.proxyGroups.readableRows().get()).first()), group);

    CustomProxy proxy{.id = 21,
                      .definition = JsonMap(Json{{"name", "n"}, {"type", "ss"}}),
                      .order = QStringLiteral("a0"),
                      .emptyOptions = OrderedSet<ProxyField>{}};
    awaitTask(d.customProxies.put(toCompanion(proxy)));
    const RawCustomProxy proxyRow = awaitTask(d.customProxies.readableRows().get()).first();
    ASSERT_TRUE(proxyRow.emptyOptions.has_value()); // an empty set, not NULL
    EXPECT_EQ(toCustomProxy(proxyRow), proxy);
}

TEST(ModelMappingTest, GroupProfileIdComesFromTheGroupFirst)
{
    const ProxyGroup owned{.profileId = 5, .id = 1, .name = QStringLiteral("G")};
    EXPECT_EQ(*toCompanion(owned, 9).profileId, 5);
    const ProxyGroup loose = owned.copyWith([](ProxyGroup &g) { g.profileId.reset(); });
    EXPECT_EQ(*toCompanion(loose, 9).profileId, 9);
    EXPECT_EQ(*toCompanion(loose, 9, QStringLiteral("b0")).order, QStringLiteral("b0"));
    // With neither an id of its own nor an argument, the group has no owner to write.
    EXPECT_THROW((void)toCompanion(loose), MissingProfileIdError);
    EXPECT_EQ(*toCompanion(owned).definition, QStringLiteral("{}"));
}

TEST(ModelMappingTest, DamagedGroupOptionsCostOptionsNeverTheGroup)
{
    struct Case
    {
        const char *definition;
        bool discarded;
    };
    // 500 opened and never closed brackets, to take the parser deep before it fails.
    const std::string deep = R"({"secret":)" + std::string(500, '[');
    // 1e400 is beyond the range of a double, so that text is rejected although its braces match.
    // The last case is the readable one: its interval is used, but the name and type still come
    // from the columns.
    for (const Case &c : {Case{"[]", true}, Case{"not json", true}, Case{R"({"secret":"x","interval":1e400})", true},
                          Case{R"({"secret":"x)", true}, Case{deep.c_str(), true},
                          Case{R"({"name":"x","type":"select","interval":60})", false}}) {
        SCOPED_TRACE(c.definition);
        LogCapture log;
        const ProxyGroup g = toProxyGroup(groupRow(QString::fromUtf8(c.definition)));
        EXPECT_EQ(g.name, QStringLiteral("G"));
        EXPECT_EQ(g.type, GroupType::URLTest);
        EXPECT_EQ(g.proxies, QList<QString>{QStringLiteral("a")});
        EXPECT_EQ(g.order, QStringLiteral("a1"));
        EXPECT_EQ(g.profileId, 1);
        EXPECT_EQ(g.interval, c.discarded ? std::nullopt : std::optional<qint64>(60));
        EXPECT_EQ(log.lines().join(u'\n').contains(QStringLiteral("proxy group options")), c.discarded);
        const QString logged = log.lines().join(u'\n');
        // Some of the damaged texts contain the word secret, so this fails if the warning quotes
        // the stored text.
        EXPECT_FALSE(logged.contains(QStringLiteral("secret"))) << logged.toStdString();
    }
}

TEST(ModelMappingTest, UnknownEmptyOptionNamesAreDropped)
{
    // One name that matches no ProxyField and one that does, so the result must be exactly the
    // second.
    RawCustomProxy row{.id = 1,
                       .definition = OrderedMap<QString, Json>{},
                       .emptyOptions = Shared<OrderedSet<QString>>(OrderedSet<QString>{
                           QStringLiteral("nothing-like-this"), enumName(ProxyField{})})};
    EXPECT_EQ(toCustomProxy(row).emptyOptions, OrderedSet<ProxyField>{ProxyField{}});
    // A NULL column reads as an empty set, the same as a stored empty one.
    row.emptyOptions.reset();
    EXPECT_TRUE(toCustomProxy(row).emptyOptions.isEmpty());

    // Neither behavior nor format is set in the row, so both take their defaults.
    RawClashProvider provider{.id = 1, .label = QStringLiteral("l"), .url = QStringLiteral("u")};
    EXPECT_EQ(toClashProvider(provider).behavior, RuleProviderBehavior::classical);
    EXPECT_EQ(toClashProvider(provider).format, RuleProviderFormat::yaml);
}

} // namespace

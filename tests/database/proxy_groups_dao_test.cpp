/*
 * Checks the DAOs for proxy groups, custom proxies, dialer links and rule providers, including
 * what happens to rows when the profile or proxy they name changes. The fixture stores profiles 7,
 * 8 and 9 first, because the groups and links name them as owners. Tests write single rows or fill
 * a batch and run it, then read the sorted result through the DAO, or the stored text and ids past
 * it. Groups and custom proxies are ordered by text keys such as a0 and a1, providers by numbers.
 */
#include "app/database/proxy_groups_dao.h"
#include "tests/database/database_test_support.h"
#include "tests/support/log_capture.h"

#include <SQLiteCpp/Statement.h>

using namespace dbtest;

namespace {

class ProxyGroupsDaoTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        for (qint64 id : {7, 8})
            awaitTask(db().profiles.put(profileRow(id)));
        awaitTask(db().profiles.put(profileRow(9).copyWith([](RawProfile &p) { p.type = ProfileType::url; })));
    }
    static ProxyGroup group(qint64 id, std::optional<qint64> profileId, const QString &name,
                            std::optional<QString> order = std::nullopt)
    {
        return ProxyGroup{.profileId = profileId, .id = id, .name = name, .order = std::move(order)};
    }
    // Returns the stored JSON text as it stands, so tests can compare it character for character.
    // An absent row gives an empty string.
    QString definitionOf(qint64 id)
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(raw, "SELECT definition FROM proxy_groups WHERE id = ?");
        q.bind(1, static_cast<int64_t>(id));
        return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
    }
    static QList<qint64> idsOf(const QList<ProxyGroup> &groups)
    {
        QList<qint64> out;
        for (const ProxyGroup &g : groups)
            out.append(g.id);
        return out;
    }
};

TEST_F(ProxyGroupsDaoTest, RenameUseMovesNamesAndPositionsInTheNamedProfiles)
{
    ProxyGroupsDao dao(db());
    const ProxyGroup withPositions =
        group(0, std::nullopt, QStringLiteral("G")).copyWith([](ProxyGroup &g) {
            // The name to be replaced stands twice in the list but once as a key of the positions,
            // so both the repeat and the map key have to be handled.
            g.use = QList<QString>{QStringLiteral("a"), QStringLiteral("old"), QStringLiteral("old")};
            g.usePosition = UsePosition{{QStringLiteral("old"), 1}, {QStringLiteral("b"), 2}};
        });
    // The group carries no profile id of its own; order stores it under the profile given as the
    // first argument, at the given key.
    awaitTask(dao.order(7, QStringLiteral("a0"), withPositions.copyWith([](ProxyGroup &g) { g.id = 1; })));
    awaitTask(dao.order(8, QStringLiteral("a0"), withPositions.copyWith([](ProxyGroup &g) { g.id = 2; })));
    // Uses the old name but has no position for it, so a rename must change the list and leave the
    // definition text alone.
    const ProxyGroup noPosition = group(3, 7, QStringLiteral("H")).copyWith([](ProxyGroup &g) {
        g.use = QList<QString>{QStringLiteral("old")};
        g.usePosition = UsePosition{{QStringLiteral("b"), 0}};
    });
    awaitTask(dao.order(7, QStringLiteral("a1"), noPosition));
    const QString untouched = definitionOf(3);

    // An empty set of profiles means none, not all: both profiles still use the old name
    // afterwards. The new name comes before the old one in the arguments.
    awaitTask(dao.renameUse({}, QStringLiteral("new"), QStringLiteral("old")));
    EXPECT_EQ(awaitTask(dao.profileIdsUsing(QStringLiteral("old"))), (QSet<qint64>{7, 8}));
    awaitTask(dao.renameUse({7}, QStringLiteral("new"), QStringLiteral("old")));

    const QList<ProxyGroup> seven = awaitTask(dao.query(7).get());
    ASSERT_EQ(idsOf(seven), (QList<qint64>{1, 3}));
    EXPECT_EQ(seven.at(0).use, (QList<QString>{QStringLiteral("a"), QStringLiteral("new"), QStringLiteral("new")}));
    // The entry changes its key and keeps its position 1, and the entry for b is left as it was.
    EXPECT_EQ(definitionOf(1), QStringLiteral(R"({"use-position":{"new":1,"b":2}})"));
    EXPECT_EQ(seven.at(1).use, QList<QString>{QStringLiteral("new")});
    EXPECT_EQ(definitionOf(3), untouched);
    // Profile 8 uses the same name but was not listed, so its group keeps it.
    EXPECT_EQ(awaitTask(dao.query(8).get()).first().use->at(1), QStringLiteral("old"));
}

TEST_F(ProxyGroupsDaoTest, RewriteWritesOnlyChangedGroups)
{
    ProxyGroupsDao dao(db());
    Batch batch;
    // The groups have no profile id, and the call files them under profile 7. Key a0 sorts before
    // a1, so group 2 is listed first although it was passed second.
    dao.setProfileGroupsWithBatch(7, batch, {group(1, std::nullopt, QStringLiteral("A"), QStringLiteral("a1")),
                                             group(2, std::nullopt, QStringLiteral("B"), QStringLiteral("a0"))});
    awaitTask(db().runBatch(batch));
    QList<ProxyGroup> stored = awaitTask(dao.query(7).get());
    EXPECT_EQ(idsOf(stored), (QList<qint64>{2, 1}));

    awaitTask(dao.rewrite(stored, [](const ProxyGroup &g) { return g; }));
    // Changes group A and returns B as it is. A has the key a1, so it is the second entry when the
    // list is read again.
    awaitTask(dao.rewrite(stored, [](const ProxyGroup &g) {
        return g.name == u"A" ? g.copyWith([](ProxyGroup &c) { c.proxies = QList<QString>{QStringLiteral("x")}; }) : g;
    }));
    stored = awaitTask(dao.query(7).get());
    EXPECT_EQ(stored.at(1).proxies, QList<QString>{QStringLiteral("x")});
    EXPECT_FALSE(stored.at(0).proxies.has_value());
    // A group without a profile id cannot be written back.
    EXPECT_THROW(awaitTask(dao.rewrite({group(1, std::nullopt, QStringLiteral("A"))},
                                       [](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &c) { c.hidden = true; }); })),
                 MissingProfileIdError);
}

TEST_F(ProxyGroupsDaoTest, ADamagedOptionCostsTheOptionNotTheGroup)
{
    awaitTask(db().profiles.put(profileRow(5)));
    const ProxyGroup written{.profileId = 5,
                             .id = 40,
                             .name = QStringLiteral("A"),
                             .type = GroupType::URLTest,
                             .proxies = QList<QString>{QStringLiteral("x")}};
    // Replaces the encoded options with text in which interval has the wrong type and lazy is
    // valid. The proxies survive this replacement in the check below, so they are not part of the
    // definition text.
    awaitTask(db().proxyGroups.put(toCompanion(written).copyWith(
        [](ProxyGroupsCompanion &c) { c.definition = QStringLiteral(R"({"interval":"bad","lazy":true})"); })));

    // Has to be in place before the query, because the damage is reported while the row is read.
    LogCapture log;
    const QList<ProxyGroup> read = awaitTask(ProxyGroupsDao(db()).query(5).get());
    ASSERT_EQ(read.size(), 1);
    // The damaged interval reads as not set, while lazy from the same text is kept.
    EXPECT_EQ(read.first(), written.copyWith([](ProxyGroup &g) { g.lazy = true; }));
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("[APP] Discarded damaged proxy group options values interval: "
                                                      "Expected integer but found string (key \"interval\")")});
}

TEST_F(ProxyGroupsDaoTest, NamesLeaveOutOnlyWhatTheExceptedProfileAloneHas)
{
    ProxyGroupsDao dao(db());
    Batch batch;
    dao.putAllWithBatch(batch, {group(1, 7, QStringLiteral("only7")), group(2, 7, QStringLiteral("both")),
                                group(3, 8, QStringLiteral("both"))});
    awaitTask(db().runBatch(batch));
    // Leaves out names that profile 7 alone has. The name both stays because profile 8 has it too,
    // and it is listed once.
    QList<QString> names = awaitTask(dao.names(7).get());
    EXPECT_EQ(names, QList<QString>{QStringLiteral("both")});
    names = awaitTask(dao.names().get());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QList<QString>{QStringLiteral("both"), QStringLiteral("only7")}));

    Batch replace;
    // Replaces the whole table, not just the rows of profile 9, which is why two rows are left of
    // five. The groups come without an order and get their keys from their place in the list, so
    // the second one has a1.
    dao.setAllWithBatch(replace, {group(5, 9, QStringLiteral("x")), group(6, 9, QStringLiteral("y"))});
    awaitTask(db().runBatch(replace));
    const QList<ProxyGroup> nine = awaitTask(dao.query(9).get());
    EXPECT_EQ(idsOf(nine), (QList<qint64>{5, 6}));
    EXPECT_EQ(nine.at(1).order, QStringLiteral("a1"));
    EXPECT_EQ(rawCount("proxy_groups"), 2);
    awaitTask(dao.delAll({5}));
    EXPECT_EQ(ids(db(), QStringLiteral("proxy_groups")), QList<qint64>{6});
}

TEST_F(ProxyGroupsDaoTest, DialerLinksFollowTheirProxyAndProfile)
{
    CustomProxiesDao proxies(db());
    ProxyDialersDao dialers(db());
    const auto proxy = [](qint64 id) {
        return CustomProxy{.id = id, .definition = JsonMap(Json{{"name", "p"}})};
    };
    Batch batch;
    // Neither proxy has an order, so the list decides: proxy 2 comes first and proxy 1 gets the
    // key a1.
    proxies.setAllWithBatch(batch, {proxy(2), proxy(1)});
    awaitTask(db().runBatch(batch));
    const QList<CustomProxy> listed = awaitTask(proxies.query().get());
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).id, 2);
    EXPECT_EQ(listed.at(1).order, QStringLiteral("a1"));
    // Moves proxy 2 from the front to a5, behind proxy 1 at a1.
    awaitTask(proxies.order(QStringLiteral("a5"), listed.at(0)));
    EXPECT_EQ(awaitTask(proxies.query().get()).first().id, 1);

    awaitTask(dialers.set(7, 1, QStringLiteral("A")));
    awaitTask(dialers.set(7, 2, QStringLiteral("B")));
    awaitTask(dialers.set(8, 1, QStringLiteral("A")));
    awaitTask(dialers.set(8, 2, std::nullopt));
    awaitTask(dialers.set(8, 2, std::nullopt)); // no such link: nothing to delete
    // Renames within profile 7 only and returns the number of links changed. Profile 8 keeps its
    // link to A.
    EXPECT_EQ(awaitTask(dialers.renameTarget(7, QStringLiteral("C"), QStringLiteral("A"))), 1);
    // Profile 7 now points to C and B, and profile 8 to A. Asked for A and B, the answer leaves
    // out C.
    const QHash<qint64, QSet<QString>> expected{{7, {QStringLiteral("B")}}, {8, {QStringLiteral("A")}}};
    EXPECT_EQ(awaitTask(dialers.targetsNaming({QStringLiteral("A"), QStringLiteral("B")})), expected);

    // Deleting proxy 2 takes the link from profile 7 to it along, so the link to proxy 1 is the
    // one left.
    awaitTask(proxies.delAll({2}));
    const ProxyDialer kept{.profileId = 7, .proxyId = 1, .target = QStringLiteral("C")};
    EXPECT_EQ(awaitTask(dialers.query(7).get()), QList<ProxyDialer>{kept});

    Batch clear;
    // An empty list clears the links of the profile named and leaves those of profile 8.
    dialers.setProfileDialersWithBatch(7, clear, {});
    awaitTask(db().runBatch(clear));
    EXPECT_TRUE(awaitTask(dialers.query(7).get()).isEmpty());
    EXPECT_EQ(awaitTask(dialers.query(8).get()).size(), 1);
}

TEST_F(ProxyGroupsDaoTest, ProvidersAreRuleProvidersOnly)
{
    Database &d = db();
    // A provider of the proxy kind, written past the DAO, which must not show up in its lists.
    awaitTask(d.clashProviders.put(RawClashProvider{.id = 50, .kind = ProviderKind::proxy, .label = QStringLiteral("x"),
                                                    .url = QStringLiteral("https://x/p")}));
    ClashProvidersDao dao(d);
    const ClashProvider a{.id = 2, .label = QStringLiteral("a"), .url = QStringLiteral("https://x/a"), .order = 1};
    const ClashProvider b{.id = 1, .label = QStringLiteral("b"), .url = QStringLiteral("https://x/b"), .order = 1};
    const ClashProvider c{.id = 3, .label = QStringLiteral("c"), .url = QStringLiteral("https://x/c")};
    // Provider c gets order 0 from the second argument and comes first. The other two tie on order
    // 1, so the lower id decides and b with id 1 precedes a with id 2.
    awaitTask(dao.putAll({toCompanion(a), toCompanion(b), toCompanion(c, 0)}));
    const QList<ClashProvider> listed = awaitTask(dao.query().get());
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.at(0).id, 3);
    EXPECT_EQ(listed.at(1).id, 1);
    QList<QString> names = awaitTask(dao.fileNames().get());
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(names.contains(listed.at(0).fileName()));

    Batch batch;
    dao.setAllWithBatch(batch, {a});
    awaitTask(d.runBatch(batch));
    // The replacement clears the table whatever the kind: the proxy provider 50 is gone along with
    // b and c.
    EXPECT_EQ(ids(d, QStringLiteral("clash_providers")), QList<qint64>{2});
}

} // namespace

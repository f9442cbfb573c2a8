/*
 * Drives the custom proxy list cell over a real database and checks both what the cell holds and
 * what reaches the tables. A test stores its rows first, loads the cell, calls it, then drains the
 * database before reading the tables back. The plain tests cover order keys, the extent of a
 * write, and replacing or deleting entries. The parameterized ones rename a proxy that several
 * profiles refer to, once with the write going through and once with it refused by a trigger, and
 * compare every reference before and after.
 */
#include "app/providers/custom_proxies.h"
#include "tests/providers/list_cells_test_support.h"

using namespace listtest;

namespace {

class CustomProxiesCellTest : public ListCellsTest
{
protected:
    void SetUp() override
    {
        ListCellsTest::SetUp();
        journal(QStringLiteral("custom_proxies"));
    }
    // Stores the rows before the cell is first read, so its first data already has them. The
    // journal is emptied last, so a later journalTaken() shows only what the test itself caused.
    CustomProxies &proxies(const QList<CustomProxy> &stored = {})
    {
        for (const CustomProxy &p : stored)
            storeProxy(p);
        CustomProxies &cell = loaded(customProxiesProvider);
        (void)journalTaken();
        return cell;
    }
    [[nodiscard]] QStringList heldNames()
    {
        QStringList out;
        for (const CustomProxy &p : held(customProxiesProvider))
            out.append(p.name());
        return out;
    }
};

TEST_F(CustomProxiesCellTest, NewProxiesGoAfterTheLastKey)
{
    CustomProxies &cell = proxies({proxyNamed(1, "a", "a0"), proxyNamed(2, "b", "a1")});
    cell.put(proxyNamed(3, "c"));
    // "d" brings a key of its own and "e" brings none. The checks below do not fix the keys
    // themselves, only that they rise in list order, so "e" has to land after whatever key "d"
    // ends up with.
    cell.putAll({proxyNamed(4, "d", "zz"), proxyNamed(5, "e")});
    // An empty batch must neither fail nor disturb the list: the same five names are expected
    // after it.
    cell.putAll({});
    EXPECT_EQ(heldNames(), (QStringList{"a", "b", "c", "d", "e"}));
    const QStringList keys = keysOf(held(customProxiesProvider));
    EXPECT_TRUE(std::is_sorted(keys.cbegin(), keys.cend())) << keys.join(u' ').toStdString();
    // The calls above are not awaited, so the table may be read only once the database has caught
    // up.
    drain();
    EXPECT_EQ(idsOf(storedProxies()), (QList<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(CustomProxiesCellTest, ADefinitionChangeUnderTheSameNameWritesOnlyTheProxy)
{
    storeProfile(customProfile(3, QStringLiteral("three")));
    // The group lists "a" as a member, so a needless rewrite of references would have something to
    // touch and would show in the journal.
    storeGroup(3, groupOf(30, "G", {"a"}, "a0"));
    journal(QStringLiteral("proxy_groups"));
    journal(QStringLiteral("profiles"));
    CustomProxies &cell = proxies({proxyNamed(1, "a", "a0")});
    Json moved = storedProxies().first().definition.json();
    moved["port"] = 2080;
    // Id, name and order key are carried over from the stored row; only the port differs, 1080
    // becoming 2080.
    cell.put(storedProxies().first().copyWith([&](CustomProxy &p) { p.definition = JsonMap(moved); }));
    drain();
    // The list must match exactly: one entry for proxy 1 and none for the group or the profile,
    // whose tables are journalled as well.
    EXPECT_EQ(journalTaken(), QStringList{"write custom_proxies 1"});
}

TEST_F(CustomProxiesCellTest, SetAllDropsTheOthersWithTheirDialerLinks)
{
    storeProfile(customProfile(3, QStringLiteral("three")));
    CustomProxies &cell = proxies({proxyNamed(1, "a", "a0"), proxyNamed(2, "b", "a1")});
    // The link belongs to proxy 2 and points at "a". Proxy 2 is missing from the new list, so its
    // link must go even though "a" stays.
    storeDialer(3, 2, QStringLiteral("a"));
    cell.setAll({proxyNamed(7, "new"), proxyNamed(1, "a")});
    // Keys follow the position in the new list, not the old rows: "new" takes a0, and "a", which
    // had a0 before, moves to a1.
    EXPECT_EQ(keysOf(held(customProxiesProvider)), (QStringList{"a0", "a1"}));
    drain();
    // The stored order follows the keys, so id 7 comes before id 1.
    EXPECT_EQ(idsOf(storedProxies()), (QList<qint64>{7, 1}));
    EXPECT_TRUE(storedDialers(3).isEmpty());

    cell.order(1, 0);
    cell.delAll({7});
    EXPECT_EQ(heldNames(), QStringList{"a"});
    // One proxy is left, so 0 is the only valid index and moving it to 1 must throw.
    EXPECT_THROW(cell.order(0, 1), std::out_of_range);
}

// Proxy "P" becomes "Q" while three custom profiles refer to "P": one
// through its groups, rules, dialers, DNS servers, NTP dialer and a pick;
// one that has a group named "P" and one with a group named "Q", where the
// name is the group's.
class ProxyRenameTest : public CustomProxiesCellTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CustomProxiesCellTest::SetUp();
        storeProxy(proxyNamed(1, "P", "a0"));
        storeProxy(proxyNamed(2, "other", "a1"));
        // Profile 10 has neither a group "P" nor a group "Q", so there the name can only mean the
        // proxy. The pick is stored under "Sel" in all three profiles, whatever their group is
        // called, so one comparison serves them all.
        const QList<std::pair<qint64, QString>> ownGroup{{10, QStringLiteral("Sel")}, {11, QStringLiteral("P")},
                                                         {12, QStringLiteral("Q")}};
        for (const auto &[profile, group] : ownGroup) {
            storeProfile(customProfile(profile, QStringLiteral("c%1").arg(profile)).copyWith([](Profile &p) {
                p.selectedMap = {{QStringLiteral("Sel"), QStringLiteral("P")}};
                p.overrides.dns.nameserver = {QStringLiteral("https://1.1.1.1/dns-query#P")};
                p.overrides.ntp.dialerProxy = QStringLiteral("P");
            }));
            storeGroup(profile, groupOf(profile * 10, group, {"P", "other"}, "a0").copyWith([](ProxyGroup &g) {
                g.defaultSelected = QStringLiteral("P");
            }));
            storeRule(ruleTo(profile, "P"), profile);
            storeDialer(profile, 2, QStringLiteral("P"));
        }
        // The proxy's own upsert under this name fails as a constraint would.
        execute(QStringLiteral("CREATE TRIGGER refuse_proxy BEFORE UPDATE ON custom_proxies "
                               "WHEN json_extract(NEW.definition, '$.name') = 'refused' "
                               "BEGIN SELECT RAISE(ABORT, '%1'); END")
                    .arg(QLatin1String(providertest::refusalText)));
    }
    // One profile's references to the proxy, in a form that compares as a whole. storedOf() and
    // naming() fill it by position, so a new field has to be added to both in the same place.
    struct Seen
    {
        QList<QString> members;
        std::optional<QString> defaultSelected;
        std::optional<QString> ruleTarget;
        QString dialerTarget;
        QString pick;
        QList<QString> nameservers;
        QString ntpDialer;

        friend bool operator==(const Seen &, const Seen &) = default;
    };
    // Reads the tables, not the cells. Taking first() relies on SetUp giving each profile exactly
    // one group, one rule and one dialer link.
    [[nodiscard]] Seen storedOf(qint64 profile)
    {
        const Profile p = storedProfile(profile);
        const ProxyGroup g = storedGroups(profile).first();
        return Seen{g.proxies.value_or(QList<QString>()),
                    g.defaultSelected,
                    storedRules(profile).first().ruleTarget,
                    storedDialers(profile).first().target,
                    p.selectedMap.value(QStringLiteral("Sel")),
                    p.overrides.dns.nameserver,
                    p.overrides.ntp.dialerProxy};
    }
    // What storedOf() gives when every reference carries `name`: for "P" the members are "P" and
    // "other", and the DNS server ends in "#P".
    static Seen naming(const QString &name)
    {
        return Seen{{name, "other"}, name, name, name, name, {"https://1.1.1.1/dns-query#" + name}, name};
    }
};

TEST_P(ProxyRenameTest, FollowsInEveryProfileWhereTheNameIsTheProxys)
{
    const bool refused = GetParam();
    // The name alone picks the outcome: "refused" meets the trigger made in SetUp, "Q" does not.
    const QString name = refused ? QStringLiteral("refused") : QStringLiteral("Q");
    // Loads the profile cell before the rename, because heldProfile() below reads from it.
    profileList();
    CustomProxies &cell = proxies();
    const CustomProxy renamed = proxyNamed(1, name, "a0");
    cell.put(renamed);
    // A refusal may come back before `put` returns.
    if (!refused) {
        EXPECT_EQ(heldNames(), (QStringList{name, "other"})) << "shown at once";
    }
    drain();

    // After a refusal profile 10 must still say "P" everywhere: references already rewritten may
    // not outlive the failed proxy write.
    const QString expected = refused ? QStringLiteral("P") : name;
    EXPECT_EQ(storedOf(10), naming(expected));
    EXPECT_EQ(storedOf(11), naming("P")) << "a group named like the old name";
    EXPECT_EQ(storedOf(12), naming("P")) << "a group named like the new name";
    EXPECT_EQ(storedProxies().first().name(), expected);
    // The cells catch up through the event loop, possibly after the database is done, so these two
    // checks wait instead of reading once.
    EXPECT_TRUE(spinUntil([&] { return heldProfile(10).selectedMap.value(QStringLiteral("Sel")) == expected; }));
    EXPECT_TRUE(spinUntil([&] { return heldNames() == QStringList{expected, "other"}; }));
    // A refused rename gives a single notice, however many references it involved.
    EXPECT_EQ(notices.notices().size(), refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(CustomProxies, ProxyRenameTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "RolledBackAsOne" : "Written"); });

} // namespace

// The custom proxies page's writes over a real store and the stand-in core:
// a move, the share-link export, and applying the edited link text.

#include "tests/actions/custom_profile_action_support.h"

#include "app/database/proxy_groups_dao.h"
#include "app/actions/custom_proxies_action.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/state/share_link_edit.h"

namespace customproxiesactiontest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

// Id of the one profile that open() stores; the groups passed to open() are stored under it.
constexpr qint64 kProfile = 71;

// A type the core writes no share link for.
CustomProxy wireguardProxy(qint64 id, const QString &name, const QString &order)
{
    return CustomProxy{.id = id,
                       .definition = JsonMap(Json{{"name", name.toStdString()},
                                                  {"type", "wireguard"},
                                                  {"server", "10.0.0.1"},
                                                  {"port", 51820},
                                                  {"private-key", "k"}}),
                       .order = order};
}

// Keeps the list order, so one comparison checks both the names and their positions.
QStringList namesOf(const QList<CustomProxy> &proxies)
{
    QStringList out;
    for (const CustomProxy &proxy : proxies)
        out.append(proxy.name());
    return out;
}

// Adds to the base fixture the proxy list, the link editor's call and a record of its questions. A
// test calls open(), takes a snapshot with stored(), exports its links, edits the text, applies it
// and checks reloaded().
class CustomProxiesActionTest : public CustomProfileActionTest
{
protected:
    void open(const QList<CustomProxy> &proxies, const QList<ProxyGroup> &groups = {})
    {
        // The proxies belong to no profile, but a profile row is stored too, because openCells()
        // waits until at least one profile has loaded. The store must be filled before that call.
        storeCustom(customProfile(kProfile, u"Mine"_s), CustomParts{.groups = groups, .proxies = proxies});
        openCells();
        // The page watches the list while it writes to it.
        held = cells().listen(customProxiesProvider, [](const auto &, const auto &) {});
    }
    void TearDown() override
    {
        // Lets go of the subscription first, since the base TearDown drops the cells it listens
        // to.
        held = {};
        CustomProfileActionTest::TearDown();
    }
    [[nodiscard]] CustomProxiesAction &proxies() { return *cells().read(customProxiesActionProvider); }
    [[nodiscard]] QList<CustomProxy> stored() { return awaitTask(cells().future(customProxiesProvider)); }
    // The list as the database holds it, read past the cell.
    [[nodiscard]] QList<CustomProxy> reloaded()
    {
        // reorder() is not awaited by the test, so its write may still be queued; draining first
        // makes the read below see it.
        drain();
        return awaitTask(CustomProxiesDao(db()).query().get());
    }

    // One question put to the user, by proxy names: what would go and what would come.
    struct Asked
    {
        QStringList removed;
        QStringList added;
    };
    // Applies `text` over the stored list as the editor opened it, answering
    // a question with `accept`; the questions asked land in `asked`.
    bool apply(const QString &text, const QList<CustomProxy> &snapshot, const QStringList &links, bool accept = true)
    {
        // Returns what applyLinks() reports: true once the edit is written, false when the
        // question was refused.
        return awaitTask(proxies().applyLinks(text, snapshot, links, [this, accept](QStringList removed, QStringList added) -> QCoro::Task<bool> {
            // Recorded before the answer is given, so a refused question counts as well.
            asked.append(Asked{removed, added});
            co_return accept;
        }));
    }
    // The failure text of an apply, empty when it went through.
    QString failureOf(const QString &text, const QList<CustomProxy> &snapshot, const QStringList &links)
    {
        try {
            (void)apply(text, snapshot, links);
        } catch (const MessageException &e) {
            return e.message();
        }
        return QString();
    }

    // Grows with each question during a test; a test that applies several times clears it in
    // between.
    QList<Asked> asked;
    cells::Subscription held;
};

TEST_F(CustomProxiesActionTest, AMoveToTheEndIsStored)
{
    open({ssProxy(1, u"A"_s, u"a0"_s), ssProxy(2, u"B"_s, u"a1"_s), ssProxy(3, u"C"_s, u"a2"_s)});
    ASSERT_EQ(stored().size(), 3);
    // The target is the index after the move: A goes from 0 to 2, the last place of three, giving
    // B, C, A.
    proxies().reorder(0, 2);
    EXPECT_EQ(namesOf(reloaded()), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
}

TEST_F(CustomProxiesActionTest, ProxiesWithoutALinkStayAfterTheKeptOneBeforeThem)
{
    open({wireguardProxy(1, u"wg0"_s, u"a0"_s), ssProxy(2, u"HK"_s, u"a1"_s), wireguardProxy(3, u"wg1"_s, u"a2"_s),
          ssProxy(4, u"JP"_s, u"a3"_s)});
    const QList<CustomProxy> snapshot = stored();
    const QStringList links = awaitTask(proxies().exportLinks(snapshot));
    // The export has one entry per proxy, in list order, and an empty string where no link exists.
    // The editor depends on this match by index between `links` and `snapshot`.
    ASSERT_EQ(links.size(), 4);
    EXPECT_TRUE(links.at(0).isEmpty());
    EXPECT_FALSE(links.at(1).isEmpty());
    EXPECT_TRUE(links.at(2).isEmpty());
    // JP's line goes, HK's stays, and a new link comes.
    const QString text = links.at(1) + u"\nsocks5://127.0.0.1:1080#S5"_s;
    ASSERT_TRUE(apply(text, snapshot, links));
    ASSERT_EQ(asked.size(), 1);
    // The two wireguard proxies have no line in the text either, but they are not counted as
    // removed, because they had no link to delete.
    EXPECT_EQ(asked.first().removed, QStringList{u"JP"_s});
    EXPECT_EQ(asked.first().added, QStringList{u"S5"_s});
    const QList<CustomProxy> after = reloaded();
    // wg0 has no kept proxy before it and stays first; wg1 follows HK, its nearest kept neighbour.
    // JP is gone and the new S5 comes last.
    EXPECT_EQ(namesOf(after), (QStringList{u"wg0"_s, u"HK"_s, u"wg1"_s, u"S5"_s}));
    EXPECT_EQ(after.at(1).id, 2);
}

TEST_F(CustomProxiesActionTest, NoProxiesExportNothingAndTypedLinksBecomeProxies)
{
    open({});
    EXPECT_TRUE(awaitTask(proxies().exportLinks({})).isEmpty());
    ASSERT_TRUE(apply(u"socks5://127.0.0.1:1080#S5\nhttp://127.0.0.1:8080#web"_s, {}, {}));
    // Adding alone raises no question, as nothing is lost. The names come from the part after # in
    // each link.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(namesOf(reloaded()), (QStringList{u"S5"_s, u"web"_s}));
}

TEST_F(CustomProxiesActionTest, AnEditedLinkKeepsItsProxyAndTheKeysNoLinkCarries)
{
    CustomProxy hk = ssProxy(2, u"HK"_s, u"a0"_s);
    // Adds a key that the share link does not carry, so the test can tell an updated definition
    // from one rebuilt out of the link.
    Json definition = hk.definition.json();
    definition["interface-name"] = "eth0";
    hk.definition = JsonMap(std::move(definition));
    open({hk});
    const QList<CustomProxy> snapshot = stored();
    const QStringList links = awaitTask(proxies().exportLinks(snapshot));
    // The port must be readable in the link, or the replacement below would change nothing.
    ASSERT_TRUE(links.first().contains(u":8388"_s));
    QString text = links.first();
    text.replace(u":8388"_s, u":8389"_s);
    ASSERT_TRUE(apply(text, snapshot, links));
    // The name is unchanged, so the line is matched to its proxy and counts as an edit, not as a
    // removal and an addition.
    EXPECT_TRUE(asked.isEmpty());
    const QList<CustomProxy> after = reloaded();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().id, 2);
    EXPECT_EQ(after.first().port(), 8389);
    // The port comes from the edited link while this key survives from the stored definition, so
    // the two are merged.
    EXPECT_EQ(after.first().definition.json().value("interface-name", Json()), Json("eth0"));
}

TEST_F(CustomProxiesActionTest, DeletingAsksFirstAndARefusalWritesNothing)
{
    open({ssProxy(2, u"HK"_s, u"a0"_s), ssProxy(3, u"JP"_s, u"a1"_s)});
    const QList<CustomProxy> snapshot = stored();
    const QStringList links = awaitTask(proxies().exportLinks(snapshot));
    QString renamed = links.first();
    renamed.replace(u"#HK"_s, u"#HK2"_s);
    struct Case
    {
        const char *what;
        QString text;
        QStringList removed;
        QStringList added;
    };
    // A renamed line is seen as one proxy going and another coming, so it asks just as a deleted
    // line does, with HK removed and HK2 added.
    const Case cases[] = {
        {"a renamed line", renamed + u"\n"_s + links.at(1), {u"HK"_s}, {u"HK2"_s}},
        {"a removed line", links.at(1), {u"HK"_s}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        EXPECT_FALSE(apply(c.text, snapshot, links, false));
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().removed, c.removed);
        EXPECT_EQ(asked.first().added, c.added);
        EXPECT_EQ(namesOf(reloaded()), (QStringList{u"HK"_s, u"JP"_s}));
    }
    ASSERT_TRUE(apply(renamed + u"\n"_s + links.at(1), snapshot, links, true));
    const QList<CustomProxy> after = reloaded();
    EXPECT_EQ(namesOf(after), (QStringList{u"HK2"_s, u"JP"_s}));
    // The renamed proxy is stored as a new one with its own id, though it takes HK's place in the
    // list.
    EXPECT_NE(after.first().id, 2);
}

TEST_F(CustomProxiesActionTest, NewNamesClashWithNothing)
{
    open({ssProxy(2, u"HK"_s, u"a0"_s)}, {selectGroup(5, u"Out"_s, {u"HK"_s})});
    const QList<CustomProxy> snapshot = stored();
    const QStringList links = awaitTask(proxies().exportLinks(snapshot));
    // (The core reads no proxy from a link named like a built-in policy.)
    const QString text = links.first() + u"\n"_s + links.first() + u"\nsocks5://127.0.0.1:1081#Out"_s;
    ASSERT_TRUE(apply(text, snapshot, links));
    EXPECT_TRUE(asked.isEmpty());
    const QList<CustomProxy> after = reloaded();
    // The first HK line keeps its name and id 2. The second becomes HK-01, and the socks proxy
    // becomes Out-01 because group names count as taken too.
    EXPECT_EQ(namesOf(after), (QStringList{u"HK"_s, u"HK-01"_s, u"Out-01"_s}));
    EXPECT_EQ(after.first().id, 2);
}

TEST_F(CustomProxiesActionTest, ALineTheCoreCannotReadNamesItsLine)
{
    open({ssProxy(2, u"HK"_s, u"a0"_s)});
    const QList<CustomProxy> snapshot = stored();
    const QStringList links = awaitTask(proxies().exportLinks(snapshot));
    EXPECT_EQ(failureOf(links.first() + u"\n\nnot a link"_s, snapshot, links),
              u"Line 3: No proxy could be read from the links"_s);
    // The first line was valid, yet the failure leaves the stored list as it was.
    EXPECT_EQ(namesOf(reloaded()), QStringList{u"HK"_s});
}

TEST_F(CustomProxiesActionTest, AProxyStoredWhileTheEditorIsOpenStays)
{
    open({ssProxy(2, u"HK"_s, u"a0"_s), ssProxy(3, u"JP"_s, u"a1"_s)});
    const QList<CustomProxy> snapshot = stored();
    const QStringList links = awaitTask(proxies().exportLinks(snapshot));
    // An import adds a proxy to the shared list meanwhile.
    cells().notifier(customProxiesProvider).put(ssProxy(9, u"Imported"_s, u"b0"_s));
    // Makes sure the third proxy is in the list before the edit is applied; the snapshot still
    // holds two.
    ASSERT_EQ(stored().size(), 3);
    ASSERT_TRUE(apply(links.at(1), snapshot, links));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().removed, QStringList{u"HK"_s});
    // Removals are worked out against the snapshot, so HK goes because its line is missing, while
    // Imported, which the editor did not show, is kept.
    EXPECT_EQ(namesOf(reloaded()), (QStringList{u"JP"_s, u"Imported"_s}));
}

} // namespace customproxiesactiontest

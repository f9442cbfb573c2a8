/*
 * Checks the editing of custom proxies as text with one share link per line, and the two helpers
 * for naming imported proxies and merging their fields. ShareLinkEdit::read() compares the text
 * with the stored links and proxies and sorts out kept lines, pending new links and dropped
 * proxies. The pending links are decoded outside of it, here by hand-written maps, and apply()
 * builds the new proxy list from those decodings. The decodings of new links are keyed by line
 * number, those of old links by proxy id; mixing the two up would pair a link with the wrong
 * proxy.
 */
#include "app/providers/state/share_link_edit.h"
#include "app/providers/state/unlinked_fields.h"
#include "tests/providers/providers_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

JsonMap linkMap(const char *json)
{
    return JsonMap(Json::parse(json));
}

CustomProxy linkProxy(qint64 id, const char *definition, OrderedSet<ProxyField> emptyOptions = {})
{
    return CustomProxy{.id = id, .definition = linkMap(definition), .emptyOptions = std::move(emptyOptions)};
}

QStringList linkNamesOf(const QList<CustomProxy> &proxies)
{
    QStringList out;
    for (const CustomProxy &p : proxies)
        out.append(p.name());
    return out;
}

class ShareLinkEditTest : public testing::Test
{
protected:
    const CustomProxy a = linkProxy(1, R"({"name": "A", "type": "ss", "server": "a.example", "port": 1})");
    const CustomProxy b = linkProxy(2, R"({"name": "B", "type": "ss", "server": "b.example", "port": 2})");
    // Position ties a link to its proxy: read() gets this list beside a list of proxies, and entry
    // 0 belongs to the first of them, entry 1 to the second.
    const QStringList links{QStringLiteral("ss://a"), QStringLiteral("ss://b")};
};

TEST_F(ShareLinkEditTest, ReadsLinesAgainstTheProxies)
{
    const ShareLinkEdit edit =
        ShareLinkEdit::read(QStringLiteral("\n  ss://a \t\n\nvmess://new"), links, {a, b});

    ASSERT_EQ(edit.lines().size(), 2);
    EXPECT_EQ(edit.lines().at(0), (ShareLinkLine{.kept = a, .line = 2, .link = QStringLiteral("ss://a")}));
    EXPECT_EQ(edit.lines().at(1), (ShareLinkLine{.line = 4, .link = QStringLiteral("vmess://new")}));
    EXPECT_EQ(edit.pending(), QList<ShareLinkLine>{edit.lines().at(1)});
    // No line holds the link of b any more, so b is listed as dropped, by its id 2 and with its
    // old link.
    EXPECT_EQ(edit.droppedLinks(), (OrderedMap<qint64, QString>{{2, QStringLiteral("ss://b")}}));
}

TEST_F(ShareLinkEditTest, OneLineKeepsOneProxyOfASharedLink)
{
    // Both proxies have the same link, and each line uses up one of them in list order. One line
    // keeps a and drops b, two lines keep both, and a third finds no proxy left and counts as a
    // new link.
    const QStringList same{QStringLiteral("ss://a"), QStringLiteral("ss://a")};
    const ShareLinkEdit once = ShareLinkEdit::read(QStringLiteral("ss://a"), same, {a, b});
    EXPECT_EQ(once.lines().at(0).kept, a);
    EXPECT_EQ(once.droppedLinks(), (OrderedMap<qint64, QString>{{2, QStringLiteral("ss://a")}}));

    const ShareLinkEdit twice = ShareLinkEdit::read(QStringLiteral("ss://a\nss://a\nss://a"), same, {a, b});
    EXPECT_EQ(twice.lines().at(1).kept, b);
    EXPECT_FALSE(twice.lines().at(2).kept);
    EXPECT_TRUE(twice.droppedLinks().isEmpty());
}

TEST_F(ShareLinkEditTest, ANewLinkNamedLikeADroppedProxyReplacesItInPlace)
{
    // This proxy holds more than its link gives: "smux" and the two marks are missing from the old
    // decoding further down, while the password is part of it.
    const CustomProxy stored =
        linkProxy(2, R"({"name": "B", "type": "ss", "server": "b.example", "port": 2, "password": "pw",
                         "smux": {"enabled": true}})",
                  {ProxyField::udpOverTcp, ProxyField::password});
    const QList<CustomProxy> proxies{a, stored};
    const ShareLinkEdit edit = ShareLinkEdit::read(QStringLiteral("ss://b2\nss://a"), links, proxies);

    const DecodedLinks decoded{{1, {linkMap(R"({"name": "B", "type": "ss", "server": "b2.example", "port": 3})")}}};
    const QHash<qint64, JsonMap> oldDecodings{
        {2, linkMap(R"({"name": "B", "type": "ss", "server": "b.example", "port": 2, "password": "pw"})")}};
    const QList<CustomProxy> result = edit.apply(decoded, {}, oldDecodings);

    // The order follows the text, so B comes before A although the stored list had them the other
    // way round.
    ASSERT_EQ(linkNamesOf(result), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(result.at(0).id, 2);
    // Server and port come from the new link. The password was in the old link and is not in the
    // new one, so it goes; "smux" was never in the link, so it stays.
    EXPECT_EQ(result.at(0).definition,
              linkMap(R"({"name": "B", "type": "ss", "server": "b2.example", "port": 3, "smux": {"enabled": true}})"));
    // A mark whose field the stored definition fills is not carried over.
    EXPECT_EQ(result.at(0).emptyOptions, OrderedSet<ProxyField>{ProxyField::udpOverTcp});
    EXPECT_EQ(result.at(1), a);
}

// The stored "smux" belongs to a proxy of type ss and is not carried into a trojan one. The id is
// still taken over, because the match goes by name.
TEST_F(ShareLinkEditTest, AReplacementOfAnotherTypeTakesOnlyTheNewLink)
{
    const CustomProxy stored = linkProxy(2, R"({"name": "B", "type": "ss", "server": "b", "smux": {"enabled": true}})");
    const ShareLinkEdit edit = ShareLinkEdit::read(QStringLiteral("trojan://b"), links, {a, stored});
    const DecodedLinks decoded{{1, {linkMap(R"({"name": "B", "type": "trojan", "server": "b"})")}}};
    const QList<CustomProxy> result =
        edit.apply(decoded, {}, {{2, linkMap(R"({"name": "B", "type": "ss", "server": "b"})")}});
    // A has no line in the text either, so the replacement is all that remains.
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.at(0).id, 2);
    EXPECT_EQ(result.at(0).definition, linkMap(R"({"name": "B", "type": "trojan", "server": "b"})"));
}

struct TakenNameCase
{
    const char *decodedName;
    const char *expected;
};

class ShareLinkTakenNameTest : public ShareLinkEditTest, public testing::WithParamInterface<TakenNameCase>
{
};

TEST_P(ShareLinkTakenNameTest, ANewLinkNamedLikeSomethingElseGetsASuffixAndReplacesNothing)
{
    // B's line is gone, so B could be replaced; a taken name never does.
    const ShareLinkEdit edit = ShareLinkEdit::read(QStringLiteral("ss://a\nss://new"), links, {a, b});
    Json decodedMap = Json::parse(R"({"type": "ss", "server": "n"})");
    decodedMap["name"] = GetParam().decodedName;
    const QList<CustomProxy> result =
        edit.apply({{2, {JsonMap(decodedMap)}}}, {QStringLiteral("Group")}, {});
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result.at(1).name(), QString::fromUtf8(GetParam().expected));
    // B was dropped and its id was free to be taken over, but a name that needs a suffix must not
    // claim it.
    EXPECT_NE(result.at(1).id, b.id);
}

// The names are taken for different reasons: "A" by a kept proxy, "Group" by the list given to
// apply(). "DIRECT" and "GLOBAL" are in neither, so apply() has to know them as reserved by
// itself.
INSTANTIATE_TEST_SUITE_P(Cases, ShareLinkTakenNameTest,
                         testing::Values(TakenNameCase{"A", "A-01"}, TakenNameCase{"Group", "Group-01"},
                                         TakenNameCase{"DIRECT", "DIRECT-01"}, TakenNameCase{"GLOBAL", "GLOBAL-01"}));

TEST_F(ShareLinkEditTest, NewLinksOfOneNameAreNumbered)
{
    const ShareLinkEdit edit = ShareLinkEdit::read(QStringLiteral("ss://n1\nss://n2"), {}, {});
    const DecodedLinks decoded{{1, {linkMap(R"({"name": "node", "server": "x"})")}},
                               {2, {linkMap(R"({"name": "node", "server": "y"})")}}};
    const QList<CustomProxy> result = edit.apply(decoded, {}, {});
    EXPECT_EQ(linkNamesOf(result), (QStringList{QStringLiteral("node"), QStringLiteral("node-01")}));
    // Proxies made in one call need ids of their own as well, or the two could not be told apart.
    EXPECT_NE(result.at(0).id, result.at(1).id);
}

TEST_F(ShareLinkEditTest, UnlinkedProxiesStayAfterTheProxyTheyFollowed)
{
    const CustomProxy first = linkProxy(10, R"({"name": "U0", "type": "wireguard"})");
    const CustomProxy middle = linkProxy(11, R"({"name": "U1", "type": "wireguard"})");
    const QList<CustomProxy> proxies{first, a, middle, b};
    // An empty string marks a proxy without a link. It keeps its place, so that the links after it
    // still line up with their proxies.
    const QStringList linkList{QString(), QStringLiteral("ss://a"), QString(), QStringLiteral("ss://b")};

    const ShareLinkEdit swapped = ShareLinkEdit::read(QStringLiteral("ss://b\nss://a"), linkList, proxies);
    // U0 had nothing before it and stays at the top. U1 came after A, so it moves with A when the
    // text puts B first.
    EXPECT_EQ(linkNamesOf(swapped.apply({}, {}, {})),
              (QStringList{QStringLiteral("U0"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("U1")}));

    // A dropped proxy is no anchor: what followed it follows the kept one before.
    const QStringList dropLinks{QString(), QStringLiteral("ss://b"), QString(), QStringLiteral("ss://a")};
    // B is dropped, so U1, which came after it, closes up to U0 and lands ahead of A.
    EXPECT_EQ(linkNamesOf(ShareLinkEdit::read(QStringLiteral("ss://a"), dropLinks, {first, b, middle, a})
                              .apply({}, {}, {})),
              (QStringList{QStringLiteral("U0"), QStringLiteral("U1"), QStringLiteral("A")}));
}

TEST_F(ShareLinkEditTest, TextOfSkipsProxiesWithoutALink)
{
    // The proxy without a link leaves no blank line behind.
    EXPECT_EQ(ShareLinkEdit::textOf({QStringLiteral("ss://a"), QString(), QStringLiteral("ss://b")}),
              QStringLiteral("ss://a\nss://b"));
}

TEST(ImportedCustomProxiesTest, NamesAreFreeAgainstTheListTheAvoidedNamesAndEachOther)
{
    const QList<CustomProxy> current{linkProxy(1, R"({"name": "tokyo"})")};
    const QList<CustomProxy> made = importedCustomProxies(
        {linkMap(R"({"name": "tokyo", "server": "t"})"), linkMap(R"({"name": "", "server": "g"})"),
         linkMap(R"({"name": "", "server": "g"})")},
        current, {QStringLiteral("g")});
    // "tokyo" is in the current list and becomes "tokyo-01". An empty name falls back to the
    // server "g", which is to be avoided, giving "g-01"; the next one finds that taken too and
    // gets "g-02".
    EXPECT_EQ(linkNamesOf(made),
              (QStringList{QStringLiteral("tokyo-01"), QStringLiteral("g-01"), QStringLiteral("g-02")}));
    // The name found is also written into the definition, in place of the empty one.
    EXPECT_EQ(made.at(1).definition, linkMap(R"({"name": "g-01", "server": "g"})"));
    EXPECT_FALSE(made.at(0).order);
}

// Input of one merge: the decoding of the new link, that of the old link, and the stored
// definition. A field that is stored but absent from the old link was added apart from it, and
// only such a field is carried over.
struct UnlinkedCase
{
    const char *label;
    const char *fresh;
    const char *linked; // null: the old link decoded to no single proxy
    const char *current;
    const char *expected;
};

class WithUnlinkedFieldsTest : public testing::TestWithParam<UnlinkedCase>
{
};

TEST_P(WithUnlinkedFieldsTest, Merges)
{
    const UnlinkedCase &c = GetParam();
    // A null pointer becomes nullopt, and the merge then returns the new link's fields alone,
    // since nothing tells which stored fields came from the old link.
    const std::optional<JsonMap> linked = c.linked ? std::optional(linkMap(c.linked)) : std::nullopt;
    EXPECT_EQ(withUnlinkedFields(linkMap(c.fresh), linked, linkMap(c.current)), linkMap(c.expected)) << c.label;
}

// In the first case "path" is part of the old link, so the new "/y" wins, while "headers" inside
// the same object and "dialer-proxy" are only stored and survive. In the second, "udp" was in the
// old link and is gone from the new one, so it goes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithUnlinkedFieldsTest,
    testing::Values(
        UnlinkedCase{"stored-only fields survive, nested too",
                     R"({"type": "vmess", "server": "new", "ws-opts": {"path": "/y"}})",
                     R"({"type": "vmess", "server": "old", "ws-opts": {"path": "/x"}})",
                     R"({"type": "vmess", "server": "old", "ws-opts": {"path": "/x", "headers": {"Host": "h"}},
                         "dialer-proxy": "d"})",
                     R"({"type": "vmess", "server": "new", "ws-opts": {"path": "/y", "headers": {"Host": "h"}},
                         "dialer-proxy": "d"})"},
        UnlinkedCase{"a field the link carries and dropped stays dropped", R"({"type": "ss", "server": "s"})",
                     R"({"type": "ss", "server": "s", "udp": true})", R"({"type": "ss", "server": "s", "udp": true})",
                     R"({"type": "ss", "server": "s"})"},
        UnlinkedCase{"another type takes the link alone", R"({"type": "trojan", "server": "s"})",
                     R"({"type": "ss", "server": "s"})", R"({"type": "ss", "server": "s", "smux": {"enabled": true}})",
                     R"({"type": "trojan", "server": "s"})"},
        UnlinkedCase{"no single old decoding takes the link alone", R"({"type": "ss", "server": "s"})", nullptr,
                     R"({"type": "ss", "server": "s", "smux": {"enabled": true}})",
                     R"({"type": "ss", "server": "s"})"}));

} // namespace

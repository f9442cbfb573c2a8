/*
 * Checks the schema trees behind the YAML editors: their hints, the fields a variant adds, the
 * roles of scalars, the sharing of nodes and the root of each editor context. Many nodes are
 * reached through at and root, which follow a path of keys down from clashSchema. Equal nodes are
 * expected to be one object, so comparing two handles is enough to tell that two places use the
 * same schema. Several counts and key orders are pinned, so a change to the schema has to be
 * matched here.
 */
#include "app/editor_schema/clash_schema.h"
#include "app/editor_schema/editor_schema.h"
#include "app/editor_schema/proxy_listener_schema.h"
#include "app/editor_schema/yaml_schema.h"

#include <gtest/gtest.h>

#include <QSet>

#include <iostream>

using namespace Qt::Literals::StringLiterals;

namespace {

// Follows the path down from the node. The step "[]" goes to the item, whatever the node's kind,
// and other steps are looked up among the fields of all variants together, so a variant's key is
// found without naming its type. A step that leads nowhere ends the walk with a null node. The
// starting node must not be null unless the path is empty.
YamlNode at(YamlNode node, const QList<QString> &path)
{
    for (const QString &step : path) {
        if (step == u"[]"_s)
            node = node->item;
        else
            node = node->fieldsFor(std::nullopt).value(step);
        if (!node)
            return {};
    }
    return node;
}

YamlNode root(const QList<QString> &path)
{
    return at(clashSchema(), path);
}

YamlNode groupItem()
{
    return root({u"proxy-groups"_s, u"[]"_s});
}

TEST(YamlSchemaTest, HintsShowKindOrUpToThreeValues)
{
    EXPECT_EQ(root({u"mode"_s})->hint(), u"rule | global | direct"_s);
    // Three values are shown in full, as for mode; with more than three, the first three are
    // followed by an ellipsis.
    EXPECT_EQ(root({u"log-level"_s})->hint(), u"info | warning | error | …"_s);
    EXPECT_EQ(root({u"secret"_s})->hint(), QString());
    EXPECT_EQ(root({u"dns"_s})->hint(), u"{…}"_s);
    EXPECT_EQ(root({u"rules"_s})->hint(), u"[…]"_s);
}

TEST(YamlSchemaTest, FieldsForAddsTheNamedVariantOrEveryVariant)
{
    const YamlNode group = groupItem();
    const QList<QString> common = group->fields.keys();
    ASSERT_TRUE(common.contains(u"proxies"_s));

    const YamlFields select = group->fieldsFor(u"select"_s);
    // The variant's own keys come after the common ones, and the comparison depends on that order.
    EXPECT_EQ(select.keys(), common + QList<QString>{u"default-selected"_s});

    const QList<QString> all = common
        + QList<QString>{u"default-selected"_s, u"tolerance"_s, u"strategy"_s, u"hash-key"_s};
    // No variant is named fallback, so it gets the same keys as no type at all: the common ones,
    // then those of each variant in turn.
    EXPECT_EQ(group->fieldsFor(u"fallback"_s).keys(), all);
    EXPECT_EQ(group->fieldsFor(std::nullopt).keys(), all);

    const YamlNode dns = root({u"dns"_s});
    // A node without variants ignores the type it is given and returns its plain fields.
    EXPECT_EQ(dns->fieldsFor(u"select"_s), dns->fields);
}

TEST(YamlSchemaTest, AKeyAddedAgainKeepsItsPlaceAndTakesTheLastNode)
{
    using namespace yamlschema;
    // Key a is in the base map and in x, and key c is in x and in y. Merging goes base, x, y, so
    // the keys stay a, b, c, while a ends up as the flag from x and c as the list from y.
    const YamlNode node = variants({{u"a"_s, text()}, {u"b"_s, text()}},
                                   {{u"x"_s, {{u"a"_s, flag()}, {u"c"_s, text()}}}, {u"y"_s, {{u"c"_s, list()}}}});
    const YamlFields all = node->fieldsFor(std::nullopt);
    EXPECT_EQ(all.keys(), (QList<QString>{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(all.value(u"a"_s), flag());
    EXPECT_EQ(all.value(u"c"_s), list());
}

TEST(YamlSchemaTest, ProxyVariantsOfferTheirProtocolsKeys)
{
    const YamlNode proxy = proxyEntrySchema();
    const YamlFields vless = proxy->fieldsFor(u"vless"_s);
    for (const QString &key : {u"name"_s, u"server"_s, u"dialer-proxy"_s, u"uuid"_s, u"flow"_s, u"xhttp-opts"_s})
        EXPECT_TRUE(vless.contains(key)) << key.toStdString();
    // Once a type is named, keys that only other variants have must stay out.
    EXPECT_FALSE(vless.contains(u"alterId"_s));

    // A new proxy type has to be added both as a variant and as a value of the type key, which is
    // why both counts are 28.
    ASSERT_EQ(proxy->variants.size(), 28u);
    EXPECT_EQ(proxy->fields.value(u"type"_s)->values.size(), 28);
    // Without a type every variant's keys come once, in variant order.
    QList<QString> expected = proxy->fields.keys();
    for (const auto &[type, fields] : proxy->variants) {
        for (const QString &key : fields.keys()) {
            if (!expected.contains(key))
                expected.append(key);
        }
    }
    EXPECT_EQ(proxy->fieldsFor(std::nullopt).keys(), expected);
    EXPECT_EQ(listenerEntrySchema()->variants.size(), 20u);
}

TEST(YamlSchemaTest, ScalarsThatNameThingsCarryTheirRole)
{
    const YamlNode proxy = proxyEntrySchema();
    const YamlNode listener = listenerEntrySchema();
    // The roles tell outbound from policy: dialer-proxy and a listener's proxy are outbound, while
    // a group's members and its empty-fallback are policy.
    const struct
    {
        YamlNode node;
        YamlScalar role;
    } cases[] = {
        {proxy->fieldsFor(u"ss"_s).value(u"dialer-proxy"_s), YamlScalar::outbound},
        {listener->fields.value(u"proxy"_s), YamlScalar::outbound},
        {at(listener, {u"reality-config"_s, u"proxy"_s}), YamlScalar::outbound},
        {at(groupItem(), {u"proxies"_s, u"[]"_s}), YamlScalar::policy},
        {groupItem()->fields.value(u"empty-fallback"_s), YamlScalar::policy},
        {listener->fields.value(u"rule"_s), YamlScalar::subRule},
        {proxy->fieldsFor(u"rematch"_s).value(u"target-sub-rule"_s), YamlScalar::subRule},
        {at(groupItem(), {u"use"_s, u"[]"_s}), YamlScalar::proxyProvider},
        {root({u"tun"_s, u"route-address-set"_s, u"[]"_s}), YamlScalar::ruleProvider},
        {root({u"rules"_s, u"[]"_s}), YamlScalar::rule},
        {root({u"sub-rules"_s, u"[]"_s, u"[]"_s}), YamlScalar::rule},
        {root({u"rule-providers"_s, u"[]"_s, u"payload"_s, u"[]"_s}), YamlScalar::rulePayload},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A path that no longer leads to a node stops the test here, before the null node is read.
        // The index tells which row it was.
        ASSERT_TRUE(cases[i].node) << i;
        EXPECT_EQ(cases[i].node->scalar, cases[i].role) << i;
    }
}

TEST(YamlSchemaTest, EqualNodesAreOneObject)
{
    const YamlNode proxy = proxyEntrySchema();
    const YamlNode ech = proxy->fieldsFor(u"vmess"_s).value(u"ech-opts"_s);
    ASSERT_TRUE(ech);
    // The handles are compared, so the protocols have to share one ech-opts node instead of
    // holding equal copies.
    EXPECT_EQ(proxy->fieldsFor(u"vless"_s).value(u"ech-opts"_s), ech);
    EXPECT_EQ(proxy->fieldsFor(u"trojan"_s).value(u"ech-opts"_s), ech);
    EXPECT_EQ(root({u"dns"_s, u"nameserver"_s, u"[]"_s}), root({u"dns"_s, u"fallback"_s, u"[]"_s}));
    EXPECT_EQ(root({u"dns"_s, u"nameserver"_s, u"[]"_s})->values.size(), 13);
    EXPECT_EQ(root({u"proxy-providers"_s, u"[]"_s, u"payload"_s}), root({u"proxies"_s}));
}

// Walks every node reachable from the root once; checks the shape and prints
// the tree's size.
TEST(YamlSchemaTest, TheTreeIsWellFormed)
{
    // Nodes have several parents, so visited ones are remembered by address. Without this a shared
    // subtree would be counted once per parent, and a cycle would keep the loop running for good.
    QSet<const YamlSchema *> seen;
    std::vector<YamlNode> pending{clashSchema()};
    qsizetype entries = 0;
    qsizetype fieldMaps = 0;
    // A repeated key shows up as a set smaller than the key list. Children are only queued here;
    // the null check happens when they are popped.
    const auto checkFields = [&](const YamlFields &fields) {
        const QList<QString> keys = fields.keys();
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << keys.join(u',').toStdString();
        entries += keys.size();
        ++fieldMaps;
        for (const auto &entry : fields.entries())
            pending.push_back(entry.second);
    };
    while (!pending.empty()) {
        const YamlNode node = pending.back();
        pending.pop_back();
        ASSERT_TRUE(node);
        if (seen.contains(node.get()))
            continue;
        seen.insert(node.get());
        EXPECT_EQ(QSet<QString>(node->values.begin(), node->values.end()).size(), node->values.size())
            << node->values.join(u',').toStdString();
        if (node->kind == YamlKind::list)
            EXPECT_TRUE(node->item);
        // An empty base map is not counted as a field map, while a variant's map is counted even
        // when it adds no keys.
        if (!node->fields.empty())
            checkFields(node->fields);
        for (const auto &variant : node->variants)
            checkFields(variant.second);
        if (node->item)
            pending.push_back(node->item);
    }
    // The figures in brackets are fixed text printed beside the live counts, and no expectation
    // compares the two.
    std::cout << "distinct nodes " << seen.size() << " (205), keyed entries " << entries << " (1505), field maps "
              << fieldMaps << " (126)\n";
}

TEST(EditorSchemaTest, EachContextHasItsRootAndHeader)
{
    const YamlNode config = clashSchema();
    EXPECT_EQ(schemaRoot(EditorSchema::config), config);
    EXPECT_EQ(schemaRoot(EditorSchema::dns), config->fields.value(u"dns"_s));
    EXPECT_EQ(schemaRoot(EditorSchema::ntp), config->fields.value(u"ntp"_s));
    EXPECT_EQ(schemaRoot(EditorSchema::sniffer), config->fields.value(u"sniffer"_s));
    // The group editor starts at a single entry of the list, although its header further down is
    // the key of the whole list, proxy-groups.
    EXPECT_EQ(schemaRoot(EditorSchema::proxyGroup), groupItem());
    EXPECT_EQ(schemaRoot(EditorSchema::rules), config->fields.value(u"rules"_s));
    EXPECT_EQ(schemaRoot(EditorSchema::shareLinks)->kind, YamlKind::scalar);
    EXPECT_EQ(schemaRoot(EditorSchema::shareLinks)->scalar, YamlScalar::plain);
    // The provider root joins two nodes that sit apart in the config tree: the top-level proxies
    // list and the payload of a rule provider.
    const YamlNode provider = schemaRoot(EditorSchema::provider);
    EXPECT_EQ(provider->fields.keys(), (QList<QString>{u"proxies"_s, u"payload"_s}));
    EXPECT_EQ(provider->fields.value(u"proxies"_s), config->fields.value(u"proxies"_s));
    EXPECT_EQ(provider->fields.value(u"payload"_s), root({u"rule-providers"_s, u"[]"_s, u"payload"_s}));

    EXPECT_EQ(headerKey(EditorSchema::dns), u"dns"_s);
    EXPECT_EQ(headerKey(EditorSchema::ntp), u"ntp"_s);
    EXPECT_EQ(headerKey(EditorSchema::sniffer), u"sniffer"_s);
    EXPECT_EQ(headerKey(EditorSchema::proxyGroup), u"proxy-groups"_s);
    // Having a key in the config is not enough for a header: rules has one, yet its editor shows
    // the list without it.
    for (const EditorSchema none : {EditorSchema::config, EditorSchema::rules, EditorSchema::shareLinks,
                                    EditorSchema::provider})
        EXPECT_FALSE(headerKey(none));
}

} // namespace

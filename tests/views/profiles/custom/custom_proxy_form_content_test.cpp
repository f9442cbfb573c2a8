// The custom proxy form without widgets: the field data, the option rows
// that follow the edits, the issues the banner shows and the rows of each
// section.

#include "app/views/profiles/custom/custom_proxy_form_content.h"

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/views/profiles/custom/proxy_field_texts.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace customproxyformcontenttest {

using namespace Qt::StringLiterals;

// Loads the English texts on the first call; the static makes later calls do nothing. Tests that
// compare labels, titles or hints call it first, so they do not depend on which test ran before
// them.
void english()
{
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(u"en"_s));
        return true;
    }();
    (void)loaded;
}

// Builds a proxy straight from a definition. The default id 7 stands for a stored proxy; the tests
// pass -1 for a new one.
CustomProxy proxyOf(Json definition, qint64 id = 7)
{
    return CustomProxy{.id = id, .definition = JsonMap(std::move(definition))};
}

// A proxy with its basic fields and no optional setting, so its options all start out hidden.
CustomProxy vless()
{
    return proxyOf({{"name", "HK"}, {"type", "vless"}, {"server", "a.example"}, {"port", 443}, {"uuid", "u"}});
}

// Finds a section by its shown title, so the texts have to be loaded. Null when there is none. The
// result points into the content passed in, which must outlive it.
const ProxyFormSection *sectionOf(const EditCustomProxyContent &content, const QString &title)
{
    for (const ProxyFormSection &section : content.sections) {
        if (section.title == title)
            return &section;
    }
    return nullptr;
}

// Looks through the sections for a row with this key, the field's name as in the definition, such
// as exit-nodes. Null when no section has it; the pointer is valid as long as the content is.
const ProxyFormRow *rowOf(const EditCustomProxyContent &content, const QString &key)
{
    for (const ProxyFormSection &section : content.sections) {
        for (const ProxyFormRow &row : section.rows) {
            if (row.key == key)
                return &row;
        }
    }
    return nullptr;
}

// A table over fields whose data is easy to mix up: psk and preSharedKey share one label, authStr
// is shown as Password, and obfsSecret is not a credential in spite of its name and belongs to the
// other options.
TEST(ProxyFieldData, LimitsSectionsAndSharedLabels)
{
    english();
    struct Case
    {
        ProxyField field;
        int maxLength;
        bool credential;
        OptionSection section;
        QString label;
    };
    const Case cases[] = {
        {ProxyField::username, 128, true, OptionSection::authentication, u"Username"_s},
        {ProxyField::authStr, 512, true, OptionSection::authentication, u"Password"_s},
        {ProxyField::psk, 512, true, OptionSection::authentication, u"Pre-shared key"_s},
        {ProxyField::preSharedKey, 512, true, OptionSection::authentication, u"Pre-shared key"_s},
        {ProxyField::alterId, 10, false, OptionSection::other, u"Alter ID"_s},
        {ProxyField::obfsSecret, 512, false, OptionSection::other, u"Obfuscation password"_s},
        {ProxyField::wsPath, 2048, false, OptionSection::transport, u"WebSocket Path"_s},
        {ProxyField::xhttpHost, 512, false, OptionSection::transport, u"XHTTP Host"_s},
        {ProxyField::servername, 512, false, OptionSection::tls, u"SNI"_s},
        {ProxyField::alpn, 64, false, OptionSection::tls, u"ALPN"_s},
        {ProxyField::dns, 2048, false, OptionSection::other, u"DNS"_s},
        {ProxyField::allowedIps, 64, false, OptionSection::other, u"Allowed IPs"_s},
        {ProxyField::interfaceName, 64, false, OptionSection::connection, u"Interface name"_s},
        {ProxyField::ipVersion, 512, false, OptionSection::connection, u"IP version"_s},
    };
    for (const Case &c : cases) {
        // Adds the field's number to a failure's message, so the failing entry can be told from
        // the rest.
        SCOPED_TRACE(enumIndex(c.field));
        EXPECT_EQ(maxLength(c.field), c.maxLength);
        EXPECT_EQ(isCredential(c.field), c.credential);
        EXPECT_EQ(sectionOf(c.field), c.section);
        EXPECT_EQ(proxyFieldLabel(c.field), c.label);
    }
}

// Options that depend on the network come and go with it. The result of one edit, the proxy
// together with its shown options, is the input of the next.
TEST(CustomProxyShown, ANetworkChoiceShowsItsRowsAtOnceAndAnotherRemovesThem)
{
    const CustomProxy start = vless();
    const ShownOptions none = initialShown(start);
    // Choosing ws shows its rows before they have values. They start as untouched and are recorded
    // in the proxy as empty options.
    const ShownProxy ws = updateOption(start, ProxyField::network, "ws", none);
    EXPECT_TRUE(ws.options.shown.contains(ProxyField::wsPath));
    EXPECT_TRUE(ws.options.shown.contains(ProxyField::wsHost));
    EXPECT_TRUE(ws.options.untouched.contains(ProxyField::wsPath));
    EXPECT_TRUE(ws.proxy.emptyOptions.contains(ProxyField::wsHost));

    // Fills one of the two rows, so the switch to tcp has to clear both a value and an empty
    // entry: /ray is removed from the proxy, not just hidden, and wsHost leaves the empty options.
    const CustomProxy filled = CustomProxyExt::withField(ws.proxy, ProxyField::wsPath, "/ray");
    const ShownProxy tcp = updateOption(filled, ProxyField::network, "tcp", withoutTouched(filled, ws.options));
    EXPECT_FALSE(tcp.options.shown.contains(ProxyField::wsPath));
    EXPECT_FALSE(tcp.options.shown.contains(ProxyField::wsHost));
    EXPECT_TRUE(tcp.proxy.valueOf(ProxyField::wsPath).is_null());
    EXPECT_FALSE(tcp.proxy.emptyOptions.contains(ProxyField::wsHost));
}

// Two options end up without a value, but one was never filled and the other was filled and
// cleared. The untouched set tells them apart, since the values no longer can.
TEST(CustomProxyShown, OnlyAnOptionLeftEmptyIsRecordedAndOpensAgain)
{
    const CustomProxy start = vless();
    ShownOptions options = initialShown(start);
    // Puts both options in the state of rows that were just added: shown and untouched.
    options.shown.insert(ProxyField::servername);
    options.shown.insert(ProxyField::interfaceName);
    options.untouched.insert(ProxyField::servername);
    options.untouched.insert(ProxyField::interfaceName);
    // interfaceName filled, then cleared: it has been touched.
    const CustomProxy typed = CustomProxyExt::withField(start, ProxyField::interfaceName, "eth0");
    // Has to run while eth0 is still there, because the value is what marks the option as touched.
    // Clearing it afterwards does not make it untouched again.
    options = withoutTouched(typed, options);
    const CustomProxy cleared = CustomProxyExt::withField(typed, ProxyField::interfaceName, nullptr);

    // Of the two shown options without a value, servername is still untouched and gets recorded;
    // interfaceName does not, so it stays hidden when the proxy is opened again.
    const CustomProxy saved = withShown(cleared, options.shown, options.untouched);
    EXPECT_EQ(saved.emptyOptions, (OrderedSet<ProxyField>{ProxyField::servername}));
    const ShownOptions reopened = initialShown(saved);
    EXPECT_TRUE(reopened.shown.contains(ProxyField::servername));
    EXPECT_FALSE(reopened.shown.contains(ProxyField::interfaceName));
    EXPECT_TRUE(reopened.untouched.contains(ProxyField::servername));
}

// The default follows the kind of field: a switch starts on, a choice starts with the first entry
// of its list, and a text has no value yet.
TEST(CustomProxyShown, AnAddedOptionStartsWithItsKindsDefault)
{
    const CustomProxy proxy = vless();
    EXPECT_EQ(addedOptionDefault(proxy, ProxyField::tls), Json(true));
    const QStringList networks = CustomProxyExt::choicesOf(proxy, ProxyField::network);
    ASSERT_FALSE(networks.isEmpty());
    EXPECT_EQ(addedOptionDefault(proxy, ProxyField::network), Json(networks.first().toStdString()));
    EXPECT_TRUE(addedOptionDefault(proxy, ProxyField::sni).is_null());
}

// A new form should not open with complaints. The empty name and the core's message are both there
// from the start but are held back until a save has been tried; then the name's issue comes first
// and the core's second.
TEST(CustomProxyFormIssues, ANewProxyHidesTheEmptyNameAndTheCoreUntilARefusedSave)
{
    english();
    const CustomProxy unnamed = proxyOf({{"name", ""}, {"type", "ss"}}, -1);
    CustomProxyFormState state{.isNew = true, .coreMessage = u"HK: missing server"_s};
    EXPECT_TRUE(visibleProxyIssues(unnamed, {}, {}, state).isEmpty());
    state.saveAttempted = true;
    const CustomIssues all = visibleProxyIssues(unnamed, {}, {}, state);
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.at(0).is<EmptyNameIssue>());
    EXPECT_TRUE(all.at(1).is<CoreRejectedIssue>());
    const EditCustomProxyContent content = customProxyFormContent(unnamed, all, state);
    // The issue does not just go to the banner, it also marks the row it belongs to.
    EXPECT_TRUE(rowOf(content, u"name"_s)->invalid);
}

// Unlike the empty name, these problems show without a save having been tried, as the state here
// leaves saveAttempted unset.
TEST(CustomProxyFormIssues, NameProblemsShowForNewAndStoredProxies)
{
    english();
    const CustomProxy other = proxyOf({{"name", "JP"}, {"type", "ss"}}, 3);
    struct Case
    {
        QString name;
        bool isNew;
        bool reserved;
    };
    // HK clashes with the separate set of names, JP with the other proxy, id 3, and GLOBAL is
    // reserved. The list also holds the proxy under test itself, yet one issue comes out, so a
    // proxy is not a duplicate of itself.
    for (const Case &c : {Case{u"HK"_s, true, false}, Case{u"JP"_s, false, false}, Case{u"GLOBAL"_s, true, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        const CustomProxy proxy = proxyOf({{"name", c.name.toStdString()}, {"type", "ss"}}, c.isNew ? -1 : 7);
        const CustomIssues issues =
            visibleProxyIssues(proxy, {u"HK"_s}, {other, proxy}, CustomProxyFormState{.isNew = c.isNew});
        ASSERT_EQ(issues.size(), 1);
        EXPECT_EQ(issues.at(0).is<ReservedNameIssue>(), c.reserved);
        EXPECT_EQ(issues.at(0).is<DuplicateNameIssue>(), !c.reserved);
    }
}

// Compares a type with server and port to one that has neither, and a stored proxy to a new one,
// for the title and whether it can be deleted.
TEST(CustomProxyFormRows, BasicInfoNetworkAndActionByType)
{
    english();
    const CustomProxy ss = proxyOf({{"name", "HK"}, {"type", "ss"}, {"port", 8388}});
    const EditCustomProxyContent stored = customProxyFormContent(ss, {}, CustomProxyFormState{.formGeneration = 2});
    EXPECT_EQ(stored.title, u"Edit proxy"_s);
    EXPECT_TRUE(stored.deletable);
    const ProxyFormRow *port = rowOf(stored, u"port"_s);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->value, u"8388"_s);
    // Five digits are enough for the highest port, 65535.
    EXPECT_EQ(port->maxLength, 5);
    EXPECT_TRUE(port->digitsOnly);
    // The row's key joined with the form generation, 2 here, so a new generation gives the row a
    // new widget key.
    EXPECT_EQ(port->widgetKey, u"port-2"_s);
    EXPECT_EQ(rowOf(stored, u"server"_s)->hint, u"Required"_s);
    const ProxyFormRow *name = rowOf(stored, u"name"_s);
    EXPECT_TRUE(name->policyName);
    EXPECT_EQ(name->maxLength, 255);
    EXPECT_EQ(sectionOf(stored, u"Network"_s), nullptr);

    const CustomProxy easytier = proxyOf({{"name", "E"}, {"type", "easytier"}, {"peers", {"tcp://a:1", "tcp://b:1"}}});
    const EditCustomProxyContent fresh =
        customProxyFormContent(easytier, {}, CustomProxyFormState{.isNew = true});
    EXPECT_EQ(fresh.title, u"Add proxy"_s);
    EXPECT_FALSE(fresh.deletable);
    EXPECT_EQ(rowOf(fresh, u"server"_s), nullptr);
    EXPECT_EQ(rowOf(fresh, u"port"_s), nullptr);
    const ProxyFormSection *network = sectionOf(fresh, u"Network"_s);
    ASSERT_TRUE(network);
    QStringList keys;
    for (const ProxyFormRow &row : network->rows)
        keys.append(row.key);
    // Compared as a list, so the order of the rows counts as well. All six are there although the
    // definition fills in just the peers.
    EXPECT_EQ(keys, (QStringList{u"network-name"_s, u"network-secret"_s, u"peers"_s, u"ipv4"_s, u"hostname"_s,
                                 u"exit-nodes"_s}));
    // A list field shows a summary and not its entries: two peers read as 2 items, and the absent
    // exit nodes as None.
    EXPECT_EQ(rowOf(fresh, u"peers"_s)->value, u"2 items"_s);
    EXPECT_EQ(rowOf(fresh, u"exit-nodes"_s)->value, u"None"_s);
    EXPECT_EQ(rowOf(fresh, u"ipv4"_s)->hint, u"DHCP"_s);
    EXPECT_TRUE(rowOf(fresh, u"network-secret"_s)->masked);
}

// Revealing is part of the form's state and goes by row key. The row is the same secret row in
// both cases; what changes is whether it is masked.
TEST(CustomProxyFormRows, SecretsAreMaskedUntilRevealed)
{
    english();
    const CustomProxy trojan =
        proxyOf({{"name", "T"}, {"type", "trojan"}, {"server", "s"}, {"port", 1}, {"password", "p"}});
    const EditCustomProxyContent hidden = customProxyFormContent(trojan, {}, {});
    const ProxyFormRow *masked = rowOf(hidden, u"password"_s);
    ASSERT_TRUE(masked);
    EXPECT_EQ(masked->kind, ProxyRowKind::secret);
    EXPECT_TRUE(masked->masked);
    const EditCustomProxyContent revealed =
        customProxyFormContent(trojan, {}, CustomProxyFormState{.revealedSecrets = {u"password"_s}});
    EXPECT_FALSE(rowOf(revealed, u"password"_s)->masked);
    EXPECT_EQ(sectionOf(revealed, u"Authentication"_s)->rows.first().key, u"password"_s);
}

// The sheet offers the options that have no row yet, grouped by section. A section without such
// options gets no title: vless lists no Other and ss no Transport.
TEST(CustomProxyFormRows, TheAddSheetGroupsHiddenOptionsInSectionOrder)
{
    english();
    struct Case
    {
        CustomProxy proxy;
        QStringList titles;
    };
    const Case cases[] = {
        {vless(), {u"Transport"_s, u"TLS"_s, u"Connection"_s}},
        {proxyOf({{"name", "S"}, {"type", "ss"}}), {u"TLS"_s, u"Other"_s, u"Connection"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proxy.type().toStdString());
        const EditCustomProxyContent content = customProxyFormContent(c.proxy, {}, {});
        QStringList titles;
        QList<ProxyField> listed;
        // The fields of the groups are gathered to compare them with the proxy's options: with
        // none shown yet, the sheet has to offer them all.
        for (const AddSettingSection &section : content.hidden) {
            titles.append(section.title);
            listed.append(section.fields);
            for (ProxyField field : section.fields)
                EXPECT_EQ(sectionOf(field), section.section);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(OrderedSet<ProxyField>::from(listed), OrderedSet<ProxyField>::from(CustomProxyExt::options(c.proxy)));
    }
    const CustomProxy proxy = vless();
    // Every option shown: no add row, and one removable row each.
    CustomProxyFormState all;
    // Marks all of the proxy's options as shown, the opposite case to the empty state used in the
    // loop.
    all.options.shown = OrderedSet<ProxyField>::from(CustomProxyExt::options(proxy));
    const EditCustomProxyContent full = customProxyFormContent(proxy, {}, all);
    EXPECT_TRUE(full.hidden.isEmpty());
    const ProxyFormSection *options = sectionOf(full, u"Options"_s);
    ASSERT_TRUE(options);
    // Rows in the options section can be taken out again, unlike the fixed ones such as name and
    // server that have sections of their own.
    EXPECT_TRUE(std::all_of(options->rows.cbegin(), options->rows.cend(),
                            [](const ProxyFormRow &row) { return row.removable; }));
}

} // namespace customproxyformcontenttest

// The DNS entry set without widgets: the keys each form offers and their
// sections, the editors' defaults and checks, and the quick edit's step.

#include "app/views/config/dns_spec.h"

#include "app/foundation/text/common_print.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/override_content.h"
#include "app/widgets/core_options/config_validators.h"

#include <gtest/gtest.h>

namespace dnsspectest {

using K = DnsOverrideKey;

// Checks the DNS entry set as data: which keys each form offers, how they are grouped and
// labelled, what adding a key does to the model, and what the editors and the quick edit accept.
// The entry set comes from globalDnsSpec or profileDnsSpec and goes into free functions together
// with a pair of listed keys and a Dns model. The keys say what is overridden and the model holds
// the values, so many checks look at both. English texts are loaded before any of this, because
// labels and errors are compared word for word.
struct English
{
    English() { AppLocalizations::load(Locale(QStringLiteral("en"))); }
};

class DnsSpecTest : public ::testing::Test
{
protected:
    // Has to stay above texts: members are initialised in the order they are declared, and the
    // reference below is taken from the texts loaded here.
    English english;
    const AppLocalizations &texts = currentAppLocalizations();

    // The sections of a form with every offered key overridden: (title,
    // labels).
    QList<std::pair<QString, QStringList>> sectionsOf(const DnsOverrideSpec &entrySet)
    {
        QList<std::pair<QString, QStringList>> out;
        // Every DNS key is passed in, even those a form does not offer; overrideSections leaves
        // those out. The same input therefore gives 9 labels for the general form and 31 for a
        // profile.
        for (const OverrideSectionContent<K> &section :
             overrideSections(entrySet, OrderedSet<K>::from(allDnsKeys()), texts)) {
            QStringList labels;
            for (K key : section.keys)
                labels.append(entrySet.label(key, texts));
            out.append({section.title, labels});
        }
        return out;
    }
};

TEST_F(DnsSpecTest, TheGeneralFormOffersNineKeysInThreeSections)
{
    // The order of sections and of labels within them is part of the comparison: 3, 2 and 4 keys
    // make the nine.
    const QList<std::pair<QString, QStringList>> expected{
        {QStringLiteral("Options"), {QStringLiteral("Listen"), QStringLiteral("IPv6"), QStringLiteral("DNS mode")}},
        {QStringLiteral("Fake-IP"), {QStringLiteral("Fake-IP filter"), QStringLiteral("Fake-IP filter mode")}},
        {QStringLiteral("Nameserver"),
         {QStringLiteral("Default Nameserver"), QStringLiteral("Nameserver"), QStringLiteral("Proxy Server Nameserver"),
          QStringLiteral("Direct Nameserver")}},
    };
    const DnsOverrideSpec entrySet = globalDnsSpec();
    EXPECT_EQ(sectionsOf(entrySet), expected);
    EXPECT_FALSE(entrySet.quickEdit.has_value());
    EXPECT_FALSE(entrySet.target.isProfile());
    EXPECT_EQ(entrySet.target.description(texts), texts.dnsOverrideDesc());
}

TEST_F(DnsSpecTest, TheProfileFormOffersEveryKeyInFourSections)
{
    const DnsOverrideSpec entrySet = profileDnsSpec(7);
    const QList<std::pair<QString, QStringList>> sections = sectionsOf(entrySet);
    // Only titles and counts are compared here, 12 + 5 + 9 + 5 = 31 keys; the labels of the last
    // section are checked on their own below.
    QList<std::pair<QString, qsizetype>> sizes;
    for (const auto &[title, labels] : sections)
        sizes.append({title, labels.size()});
    const QList<std::pair<QString, qsizetype>> expected{{QStringLiteral("Options"), 12},
                                                        {QStringLiteral("Fake-IP"), 5},
                                                        {QStringLiteral("Nameserver"), 9},
                                                        {QStringLiteral("Fallback filter"), 5}};
    EXPECT_EQ(sizes, expected);
    EXPECT_EQ(sections.at(3).second, (QStringList{QStringLiteral("GeoIP"), QStringLiteral("GeoIP Code"),
                                                  QStringLiteral("GeoSite"), QStringLiteral("IP-CIDR"),
                                                  QStringLiteral("Domain")}));
    // Stops the test if there is no quick edit, as the next line reads through the optional.
    ASSERT_TRUE(entrySet.quickEdit.has_value());
    EXPECT_EQ(entrySet.quickEdit->schema, EditorSchema::dns);
    // The profile id travels with the store of the target, which is how an edit finds the profile
    // it belongs to.
    EXPECT_EQ(entrySet.target.store.profileId, 7);
}

TEST_F(DnsSpecTest, FootersJoinTheDescriptionsOfTheListedKeys)
{
    const DnsOverrideSpec entrySet = profileDnsSpec(1);
    // The keys are given out of order on purpose: they come back in the order the form offers
    // them, whatever the order in which they were listed.
    const QList<OverrideSectionContent<K>> sections =
        overrideSections(entrySet, OrderedSet<K>{K::nameserver, K::respectRules, K::enable, K::ipv6}, texts);
    ASSERT_EQ(sections.size(), 2);
    // Options comes first, as its first key does in the offered order.
    EXPECT_EQ(sections.at(0).title, QStringLiteral("Options"));
    EXPECT_EQ(sections.at(0).keys, (QList<K>{K::enable, K::ipv6, K::respectRules}));
    // Three keys but two lines: ipv6 has no description and adds nothing, not even a blank line.
    EXPECT_EQ(sections.at(0).footer, texts.statusDesc() + u'\n' + texts.respectRulesDesc());
    // A section whose keys have no descriptions has no footer at all, which is not the same as an
    // empty one.
    EXPECT_EQ(sections.at(1).footer, std::nullopt);
}

TEST_F(DnsSpecTest, AddingAKeyStartsItAtTheDefault)
{
    const DnsOverrideSpec entrySet = profileDnsSpec(1);
    // Values left in the model while their keys are not listed, as after an earlier removal that
    // kept them. Adding a key must not bring such a value back.
    const Dns changed = Dns{}.copyWith([](Dns &d) {
        d.nameserver = {QStringLiteral("9.9.9.9")};
        d.fakeIpRange6 = QStringLiteral("fdfe::/64");
        d.fallbackFilter.geoip = false;
    });
    const DnsOverridePair pair{.keys = {}, .model = changed};
    // Read from the inside out: nameserver is added first, then the IPv6 range, then the GeoIP
    // flag. Each step takes the pair the last one returned and resets the field of its own key.
    const Dns added = withKey<K, Dns>(withKey<K, Dns>(withKey<K, Dns>(pair, K::nameserver, entrySet.resetter()),
                                                      K::fakeIpRange6, entrySet.resetter()),
                                      K::fallbackFilterGeoip, entrySet.resetter())
                          .model;
    EXPECT_EQ(added.nameserver,
              (QList<QString>{QStringLiteral("https://dns.google/dns-query"), QStringLiteral("tls://1.1.1.1:853")}));
    EXPECT_EQ(added.fakeIpRange6, QString());
    // A nested field is reset as well: false in the leftover model, true by default.
    EXPECT_TRUE(added.fallbackFilter.geoip);
}

// The editors' checks, as their rows' input dialogs apply them: bound to a
// listed value (profile) or to the target (general form).
TEST_F(DnsSpecTest, ChecksOfTheTextAndNumberEditors)
{
    struct Case
    {
        K key;
        QString text;
        // No error means that the text is accepted.
        std::optional<QString> error;
        bool listed = true;
    };
    const QString listenError = texts.invalidListenContent();
    const QString cidrError = texts.invalidCidrContent();
    // The cases sit on the borders of the rules. A listen address needs a host, so "1053" alone
    // fails, but empty is fine. An IPv4 prefix ends at 32, so /33 fails. Numbers may be 0 and go
    // up to 2147483647; the next one is refused with the same message as text that is no number.
    const QList<Case> cases{
        {K::listen, QStringLiteral("0.0.0.0:1053"), std::nullopt},
        {K::listen, QStringLiteral("1053"), listenError},
        {K::listen, QString(), std::nullopt},
        {K::fakeIpRange, QStringLiteral("198.18.0.1/33"), cidrError},
        {K::fakeIpRange, QStringLiteral("198.18.0.1/16"), std::nullopt},
        {K::fakeIpRange6, QStringLiteral("fdfe:dcba:9876::1/64"), std::nullopt},
        {K::fallbackFilterGeoipCode, QStringLiteral("CN"), std::nullopt},
        {K::fakeIpTtl, QStringLiteral("0"), std::nullopt},
        {K::listenRoutingMark, QStringLiteral("0"), std::nullopt},
        {K::cacheMaxSize, QStringLiteral("2147483647"), std::nullopt},
        {K::cacheMaxSize, QStringLiteral("2147483648"), QStringLiteral("Cache size must be a number")},
        {K::ipv6Timeout, QStringLiteral("12a"), QStringLiteral("IPv6 timeout (ms) must be a number")},
        // Empty: a listed value takes it (the key goes), the target refuses.
        {K::fakeIpTtl, QString(), std::nullopt, true},
        {K::fakeIpTtl, QString(), QStringLiteral("Fake-IP TTL cannot be empty"), false},
    };
    for (const Case &c : cases) {
        std::unique_ptr<OverrideField<Dns>> field = dnsField(c.key);
        // The write callback is left empty because validation saves nothing. The row gets no
        // parent, so the unique_ptr owns it, and it is destroyed before the field that built it.
        std::unique_ptr<QWidget> row(field->build({.write = {}, .acceptsEmptyNumber = c.listed}, nullptr,
                                                  [key = c.key](const AppLocalizations &t) {
                                                      return dnsKeyLabel(key, t);
                                                  }));
        field->show(Dns{});
        auto *text = dynamic_cast<ConfigTextItem *>(row.get());
        // Every key in the table has to be edited by a text row; one with a switch or a list of
        // options would stop here.
        ASSERT_NE(text, nullptr) << enumJson(c.key).toStdString();
        EXPECT_EQ(text->validate(c.text), c.error) << enumJson(c.key).toStdString() << " " << c.text.toStdString();
    }
}

TEST_F(DnsSpecTest, OptionEditorsOfferTheirValuesByName)
{
    std::unique_ptr<OverrideField<Dns>> mode = dnsField(K::enhancedMode);
    // The options are reached through the concrete field type, so the cast also checks that this
    // key is edited by a choice of DnsMode.
    auto *options = dynamic_cast<OptionsOverrideField<Dns, DnsMode> *>(mode.get());
    ASSERT_NE(options, nullptr);
    QStringList labels;
    for (DnsMode value : options->options())
        labels.append(enhancedModeValue(value));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("normal"), QStringLiteral("fake-ip"), QStringLiteral("redir-host")}));
    // The hosts mode is not among the offered options, but it still has a name for a configuration
    // that already uses it.
    EXPECT_EQ(enhancedModeValue(DnsMode::hosts), QStringLiteral("hosts"));
}

// The YAML form of a policy value: several servers are a list, one stays
// a text, and a list reads back joined.
TEST_F(DnsSpecTest, PolicyValuesInTheQuickEditText)
{
    const DnsOverrideSpec entrySet = profileDnsSpec(1);
    const Dns dns = Dns{}.copyWith([](Dns &d) {
        // Semicolon and space both separate servers here, so this one text stands for three of
        // them.
        d.nameserverPolicy.insert(QStringLiteral("+.lan"), QStringLiteral("1.1.1.1;8.8.8.8 9.9.9.9"));
        d.nameserverPolicy.insert(QStringLiteral("geosite:cn"), QStringLiteral("223.5.5.5"));
    });
    const QString text = entrySet.quickEdit->overrideYaml(dns, {K::nameserverPolicy});
    // The indentation is part of the check: two spaces for an entry of the map and four for an
    // item of its list.
    EXPECT_TRUE(text.contains(QStringLiteral("  +.lan:\n    - \"1.1.1.1\"\n    - \"8.8.8.8\"\n    - \"9.9.9.9\"\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  geosite:cn: \"223.5.5.5\"\n"))) << text.toStdString();
    // Applied to a default model, so the policies found afterwards can only have come from the
    // text.
    const DnsOverridePair back = entrySet.quickEdit->applyOverrideYaml(Dns{}, text);
    EXPECT_EQ(back.model.nameserverPolicy.value(QStringLiteral("+.lan")),
              QStringLiteral("1.1.1.1, 8.8.8.8, 9.9.9.9"));
    EXPECT_EQ(back.model.nameserverPolicy.value(QStringLiteral("geosite:cn")), QStringLiteral("223.5.5.5"));
}

// The quick edit's step over a profile pair with two shown keys and one
// overridden with an empty value, which the text cannot show.
TEST_F(DnsSpecTest, QuickEditStep)
{
    const DnsOverrideSpec entrySet = profileDnsSpec(1);
    // fakeIpRange6 is listed but keeps its default, an empty string. It is the key the text leaves
    // out, and the cases below follow what becomes of it.
    const DnsOverridePair current{.keys = {K::enhancedMode, K::nameserver, K::fakeIpRange6},
                                  .model = Dns{}.copyWith([](Dns &d) {
                                      d.enhancedMode = DnsMode::fakeIp;
                                      d.nameserver = {QStringLiteral("9.9.9.9")};
                                  })};
    const QString start = quickEditText(entrySet, current);
    // The cut below drops everything up to the first newline, which removes the right key only if
    // the enhanced mode comes first.
    ASSERT_TRUE(start.startsWith(QStringLiteral("enhanced-mode:"))) << start.toStdString();
    // The start without its first line, the enhanced mode's.
    const QString withoutMode = start.mid(start.indexOf(u'\n') + 1);

    struct Case
    {
        const char *name;
        QString edited;
        // The keys expected afterwards, in order: those read from the text, then the hidden one
        // kept from the old pair.
        QList<K> keys;
        std::function<void(const Dns &)> check;
    };
    // A key counts as deleted only if the starting text showed it, so fakeIpRange6 stays in every
    // case, even when the text is emptied. A deleted key is also reset: the fake-ip mode goes back
    // to redir-host. The relaxed case has an upper-case key, a full-width colon and a single text
    // where a list is expected, and it still gives one server; the mode is absent from that text
    // and so is removed.
    const QList<Case> cases{
        {"a deleted line removes its key and resets it",
         withoutMode,
         {K::nameserver, K::fakeIpRange6},
         [](const Dns &dns) { EXPECT_EQ(dns.enhancedMode, DnsMode::redirHost); }},
        {"a new line adds its key",
         start + QStringLiteral("ipv6: true\n"),
         {K::enhancedMode, K::nameserver, K::ipv6, K::fakeIpRange6},
         [](const Dns &dns) { EXPECT_TRUE(dns.ipv6); }},
        {"an empty text removes every shown key",
         QString(),
         {K::fakeIpRange6},
         [](const Dns &dns) { EXPECT_EQ(dns.nameserver, Dns{}.nameserver); }},
        {"an empty map removes every shown key", QStringLiteral("{}"), {K::fakeIpRange6}, [](const Dns &) {}},
        {"a relaxed text is read after the strict one fails",
         QStringLiteral("NAMESERVER：1.1.1.1"),
         {K::nameserver, K::fakeIpRange6},
         [](const Dns &dns) { EXPECT_EQ(dns.nameserver, QList<QString>{QStringLiteral("1.1.1.1")}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same pair and the same starting text; the step returns a new
        // pair, so the order of the cases does not matter.
        const DnsOverridePair next = quickEditStep(entrySet, current, start, c.edited);
        EXPECT_EQ(next.keys.items(), c.keys);
        c.check(next.model);
    }

    // Three kinds of refusal: a text that is not a map at all, a key outside the DNS set, and a
    // known section that holds a plain value. The message names the key where there is one to
    // blame.
    const QList<std::pair<QString, QString>> failures{
        {QStringLiteral("- a"), QStringLiteral("The override must be a map of DNS keys")},
        {QStringLiteral("foo: 1"), QStringLiteral("Unknown DNS key: foo")},
        {QStringLiteral("fallback-filter: 1"), QStringLiteral("fallback-filter must be a map")},
    };
    for (const auto &[edited, message] : failures) {
        try {
            (void)quickEditStep(entrySet, current, start, edited);
            // Reached only when the step did not throw, which would mean that the bad text was
            // accepted.
            ADD_FAILURE() << "no error for " << edited.toStdString();
        } catch (const std::exception &error) {
            // Compares the compact form of the error, so the wording is checked without tying the
            // test to an exception type.
            EXPECT_EQ(compactError(error), message);
        }
    }
}

} // namespace dnsspectest

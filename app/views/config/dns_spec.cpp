/*
 * Describes the DNS override pages as data: for each key its section, label, optional description
 * and the field that edits it. A field is a pair of functions, one reading a member of `Dns` and
 * one returning a changed copy, so an edit leaves the model it was given untouched. One builder
 * assembles the common spec for both the application-wide page and a profile's page, which differ
 * in store, texts, offered keys and quick edit. Policy maps get their own row type, which opens a
 * map editor and writes back real changes.
 */
#include "app/views/config/dns_spec.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/override_content.h"
#include "app/widgets/core_options/config_validators.h"
#include "app/widgets/lists/settings_rows.h"

#include <QPointer>

namespace {

using DK = DnsOverrideKey;

// One field of `Dns` as a value field's read and write.
template <class T>
auto readOf(T Dns::*member)
{
    // The member pointer is captured by value and the result is returned by value, so the reader
    // holds no reference into any model.
    return [member](const Dns &dns) { return dns.*member; };
}
template <class T>
auto writeOf(T Dns::*member)
{
    // The inner lambda refers to `member` and `value` by reference, which is fine as long as
    // copyWith runs it before returning.
    return [member](const Dns &dns, const T &value) { return dns.copyWith([&](Dns &d) { d.*member = value; }); };
}
// One field of the nested fallback filter.
template <class T>
auto filterReadOf(T FallbackFilter::*member)
{
    return [member](const Dns &dns) { return dns.fallbackFilter.*member; };
}
template <class T>
auto filterWriteOf(T FallbackFilter::*member)
{
    return [member](const Dns &dns, const T &value) {
        // Two nested copies are needed: the filter is changed in a copy, which is then assigned
        // into the copied `Dns`. Writing the GeoIP code this way keeps the filter's other members,
        // such as the geosite list, as they were.
        return dns.copyWith([&](Dns &d) { d.fallbackFilter = d.fallbackFilter.copyWith([&](FallbackFilter &f) {
                                              f.*member = value;
                                          }); });
    };
}

// This and the helpers below fix the member's type, so pairing a key with the wrong kind of field,
// such as a toggle over a text member, does not compile.
std::unique_ptr<OverrideField<Dns>> toggle(bool Dns::*member)
{
    return std::make_unique<ToggleOverrideField<Dns>>(readOf(member), writeOf(member));
}
std::unique_ptr<OverrideField<Dns>> number(qint64 Dns::*member)
{
    return std::make_unique<NumberOverrideField<Dns>>(readOf(member), writeOf(member));
}
std::unique_ptr<OverrideField<Dns>> text(QString Dns::*member, int maxLength, ConfigValidator validator = {})
{
    return std::make_unique<TextOverrideField<Dns>>(readOf(member), writeOf(member), maxLength, std::move(validator));
}
std::unique_ptr<OverrideField<Dns>> list(QList<QString> Dns::*member, int maxLength, ConfigValidator validator = {})
{
    return std::make_unique<ListOverrideField<Dns>>(readOf(member), writeOf(member), maxLength, std::move(validator));
}
// Callers must name E, as in options<DnsMode>(...): it cannot be deduced through a std::function
// parameter from a lambda.
template <class E>
std::unique_ptr<OverrideField<Dns>> options(E Dns::*member, QList<E> values, std::function<QString(const E &)> labelOf)
{
    return std::make_unique<OptionsOverrideField<Dns, E>>(readOf(member), writeOf(member), std::move(values),
                                                          std::move(labelOf));
}

ConfigValidator cidrCheck()
{
    return [](const QString &text, const AppLocalizations &texts) { return validateCidr(text, texts); };
}

// The policy-map field: its row is a PolicyOverrideItem.
class PolicyField final : public ValueOverrideField<Dns, TextMap>
{
public:
    using ValueOverrideField::ValueOverrideField;

    QWidget *build(OverrideModel<Dns> model, QWidget *removeControl, ConfigText label) override
    {
        // The row reports edits through sender(model), and its pointer is kept so that show() can
        // refresh it later.
        _row = new PolicyOverrideItem(
            {.title = std::move(label), .subtitle = {}, .onChanged = sender(model), .leading = removeControl});
        return _row;
    }
    void show(const Dns &model) override
    {
        // The row is a widget that can be destroyed before this field; the QPointer then turns
        // null and there is nothing to refresh.
        if (_row)
            _row->setValue(_read(model));
    }

private:
    // Watches the row without owning it.
    QPointer<PolicyOverrideItem> _row;
};

std::unique_ptr<OverrideField<Dns>> policy(TextMap Dns::*member)
{
    return std::make_unique<PolicyField>(readOf(member), writeOf(member));
}

// `quickEdit` starts out empty; profileDnsSpec() fills it in afterwards, and globalDnsSpec()
// leaves it so.
DnsOverrideSpec dnsSpec(OverrideTarget<DnsOverrideKey, Dns> target, QList<DnsOverrideKey> values)
{
    return DnsOverrideSpec{
        .target = std::move(target),
        .values = std::move(values),
        .defaults = Dns{},
        .title = [](const AppLocalizations &) { return QStringLiteral("DNS"); },
        .label = &dnsKeyLabel,
        .description = &dnsKeyDescription,
        .sectionOf = &dnsKeySection,
        .illustration = NullStatusIllustration::dns,
        .fieldOf = &dnsField,
        .quickEdit = std::nullopt,
    };
}

} // namespace

QString dnsKeySection(DnsOverrideKey key, const AppLocalizations &texts)
{
    // Grouping is by key, not by name: `fallback` and `fallbackLazyQuery` belong to the
    // nameservers, while the fallbackFilter keys have a section of their own.
    switch (key) {
    case DK::fakeIpRange:
    case DK::fakeIpRange6:
    case DK::fakeIpFilter:
    case DK::fakeIpFilterMode:
    case DK::fakeIpTtl:
        return QStringLiteral("Fake-IP");
    case DK::defaultNameserver:
    case DK::nameserverPolicy:
    case DK::nameserver:
    case DK::fallback:
    case DK::fallbackLazyQuery:
    case DK::proxyServerNameserver:
    case DK::proxyServerNameserverPolicy:
    case DK::directNameserver:
    case DK::directNameserverFollowPolicy:
        return QStringLiteral("Nameserver");
    case DK::fallbackFilterGeoip:
    case DK::fallbackFilterGeoipCode:
    case DK::fallbackFilterGeosite:
    case DK::fallbackFilterIpcidr:
    case DK::fallbackFilterDomain:
        return texts.fallbackFilter();
    // Takes the remaining keys, such as `enable`, `listen` and `cacheMaxSize`. A new key lands
    // here without any compiler warning, so give it a case above if it belongs elsewhere.
    default:
        return texts.options();
    }
}

QString dnsKeyLabel(DnsOverrideKey key, const AppLocalizations &texts)
{
    // There is no default case, so a compiler that checks enum switches can point out a key
    // without a label.
    switch (key) {
    case DK::enable: return texts.status();
    case DK::listen: return texts.listen();
    case DK::listenRoutingMark: return texts.listenRoutingMark();
    case DK::useHosts: return texts.useHosts();
    case DK::useSystemHosts: return texts.useSystemHosts();
    case DK::ipv6: return QStringLiteral("IPv6");
    case DK::ipv6Timeout: return texts.ipv6Timeout();
    case DK::respectRules: return texts.respectRules();
    case DK::preferH3: return QStringLiteral("Prefer H3");
    case DK::cacheAlgorithm: return texts.cacheAlgorithm();
    case DK::cacheMaxSize: return texts.cacheMaxSize();
    case DK::enhancedMode: return texts.dnsMode();
    case DK::fakeIpRange: return texts.fakeipRange();
    case DK::fakeIpRange6: return texts.fakeipRange6();
    case DK::fakeIpFilter: return texts.fakeipFilter();
    case DK::fakeIpFilterMode: return texts.fakeipFilterMode();
    case DK::fakeIpTtl: return texts.fakeipTtl();
    case DK::defaultNameserver: return QStringLiteral("Default Nameserver");
    case DK::nameserverPolicy: return QStringLiteral("Nameserver Policy");
    case DK::nameserver: return QStringLiteral("Nameserver");
    case DK::fallback: return QStringLiteral("Fallback");
    case DK::fallbackLazyQuery: return QStringLiteral("Fallback Lazy Query");
    case DK::proxyServerNameserver: return QStringLiteral("Proxy Server Nameserver");
    case DK::proxyServerNameserverPolicy: return QStringLiteral("Proxy Server Nameserver Policy");
    case DK::directNameserver: return QStringLiteral("Direct Nameserver");
    case DK::directNameserverFollowPolicy: return QStringLiteral("Direct Nameserver Follow Policy");
    // The filter keys have short labels that make sense under the fallback filter heading; shown
    // elsewhere, "GeoIP" or the domain label would not say what it filters.
    case DK::fallbackFilterGeoip: return QStringLiteral("GeoIP");
    case DK::fallbackFilterGeoipCode: return QStringLiteral("GeoIP Code");
    case DK::fallbackFilterGeosite: return QStringLiteral("GeoSite");
    case DK::fallbackFilterIpcidr: return QStringLiteral("IP-CIDR");
    case DK::fallbackFilterDomain: return texts.domain();
    }
    // Reached just for a value that matches no case.
    return {};
}

std::optional<QString> dnsKeyDescription(DnsOverrideKey key, const AppLocalizations &texts)
{
    switch (key) {
    case DK::enable: return texts.statusDesc();
    case DK::listenRoutingMark: return texts.listenRoutingMarkDesc();
    case DK::respectRules: return texts.respectRulesDesc();
    case DK::fakeIpFilterMode: return texts.fakeipFilterModeDesc();
    // None means the key has no description, which differs from an empty text.
    default: return std::nullopt;
    }
}

QString enhancedModeValue(DnsMode mode)
{
    // `hosts` is mapped although the mode field does not offer it, so a model that already holds
    // that mode still has a text to show.
    switch (mode) {
    case DnsMode::normal: return QStringLiteral("normal");
    case DnsMode::fakeIp: return QStringLiteral("fake-ip");
    case DnsMode::redirHost: return QStringLiteral("redir-host");
    case DnsMode::hosts: return QStringLiteral("hosts");
    }
    return {};
}

std::unique_ptr<OverrideField<Dns>> dnsField(DnsOverrideKey key)
{
    // Picks the kind of field, its length limit and its check for each key. The limit is part of
    // the key's definition here: 64 for a CIDR range, 2048 for a nameserver entry, 512 for a
    // fake-IP filter entry.
    switch (key) {
    case DK::enable: return toggle(&Dns::enable);
    case DK::listen:
        // The listen address is the one plain text member with its own check; the two ranges share
        // cidrCheck().
        return text(&Dns::listen, 255, [](const QString &t, const AppLocalizations &texts) {
            return validateListenAddress(t, texts);
        });
    case DK::listenRoutingMark: return number(&Dns::listenRoutingMark);
    case DK::useHosts: return toggle(&Dns::useHosts);
    case DK::useSystemHosts: return toggle(&Dns::useSystemHosts);
    case DK::ipv6: return toggle(&Dns::ipv6);
    case DK::ipv6Timeout: return number(&Dns::ipv6Timeout);
    case DK::respectRules: return toggle(&Dns::respectRules);
    case DK::preferH3: return toggle(&Dns::preferH3);
    case DK::cacheAlgorithm:
        // The listed values are the ones offered, in this order; an algorithm added to the enum
        // stays out of the field until it is added here.
        return options<DnsCacheAlgorithm>(&Dns::cacheAlgorithm, {DnsCacheAlgorithm::lru, DnsCacheAlgorithm::arc},
                                          [](const DnsCacheAlgorithm &v) { return enumJson(v); });
    case DK::cacheMaxSize: return number(&Dns::cacheMaxSize);
    case DK::enhancedMode:
        // `hosts` is never offered.
        return options<DnsMode>(&Dns::enhancedMode, {DnsMode::normal, DnsMode::fakeIp, DnsMode::redirHost},
                                [](const DnsMode &v) { return enhancedModeValue(v); });
    case DK::fakeIpRange: return text(&Dns::fakeIpRange, 64, cidrCheck());
    case DK::fakeIpRange6: return text(&Dns::fakeIpRange6, 64, cidrCheck());
    // No validator is passed, so the length is the sole limit set here; the same goes for the
    // nameserver lists.
    case DK::fakeIpFilter: return list(&Dns::fakeIpFilter, 512);
    case DK::fakeIpFilterMode:
        return options<FakeIpFilterMode>(
            &Dns::fakeIpFilterMode, {FakeIpFilterMode::blacklist, FakeIpFilterMode::whitelist, FakeIpFilterMode::rule},
            [](const FakeIpFilterMode &v) { return enumJson(v); });
    case DK::fakeIpTtl: return number(&Dns::fakeIpTtl);
    case DK::defaultNameserver: return list(&Dns::defaultNameserver, 2048);
    case DK::nameserverPolicy: return policy(&Dns::nameserverPolicy);
    case DK::nameserver: return list(&Dns::nameserver, 2048);
    case DK::fallback: return list(&Dns::fallback, 2048);
    case DK::fallbackLazyQuery: return toggle(&Dns::fallbackLazyQuery);
    case DK::proxyServerNameserver: return list(&Dns::proxyServerNameserver, 2048);
    case DK::proxyServerNameserverPolicy: return policy(&Dns::proxyServerNameserverPolicy);
    case DK::directNameserver: return list(&Dns::directNameserver, 2048);
    case DK::directNameserverFollowPolicy: return toggle(&Dns::directNameserverFollowPolicy);
    // The filter keys build their fields directly because the short helpers accept members of
    // `Dns` alone, and these members sit one level deeper in FallbackFilter.
    case DK::fallbackFilterGeoip:
        return std::make_unique<ToggleOverrideField<Dns>>(filterReadOf(&FallbackFilter::geoip),
                                                          filterWriteOf(&FallbackFilter::geoip));
    case DK::fallbackFilterGeoipCode:
        return std::make_unique<TextOverrideField<Dns>>(filterReadOf(&FallbackFilter::geoipCode),
                                                        filterWriteOf(&FallbackFilter::geoipCode), 16);
    case DK::fallbackFilterGeosite:
        return std::make_unique<ListOverrideField<Dns>>(filterReadOf(&FallbackFilter::geosite),
                                                        filterWriteOf(&FallbackFilter::geosite), 128);
    case DK::fallbackFilterIpcidr:
        return std::make_unique<ListOverrideField<Dns>>(filterReadOf(&FallbackFilter::ipcidr),
                                                        filterWriteOf(&FallbackFilter::ipcidr), 64, cidrCheck());
    case DK::fallbackFilterDomain:
        return std::make_unique<ListOverrideField<Dns>>(filterReadOf(&FallbackFilter::domain),
                                                        filterWriteOf(&FallbackFilter::domain), 512);
    }
    // A value without a case still yields a field, so the caller gets no null pointer.
    return toggle(&Dns::enable);
}

const QList<DnsOverrideKey> &allDnsKeys()
{
    // Built on the first call and shared from then on, which is why a reference can be returned.
    static const QList<DnsOverrideKey> keys = [] {
        QList<DnsOverrideKey> out;
        // Counts through the enum's numbers, so the keys must run from 0 without gaps and
        // `fallbackFilterDomain` must stay last. A key declared after it would be missing from the
        // profile page, and a gap would produce a value that is no key.
        for (int i = 0; i <= int(DK::fallbackFilterDomain); ++i)
            out.append(DnsOverrideKey(i));
        return out;
    }();
    return keys;
}

const QList<DnsOverrideKey> &globalDnsKeys()
{
    // A subset of nine keys: listen, ipv6 and enhancedMode fall under the general options, two
    // under Fake-IP and four under Nameserver. None belongs to the fallback filter, so that
    // section has no keys on this page.
    static const QList<DnsOverrideKey> keys{DK::listen,           DK::ipv6,       DK::enhancedMode,
                                            DK::fakeIpFilter,     DK::fakeIpFilterMode, DK::defaultNameserver,
                                            DK::nameserver,       DK::proxyServerNameserver, DK::directNameserver};
    return keys;
}

// The application-wide page edits the patch store. It passes no issue source and has no quick
// edit.
DnsOverrideSpec globalDnsSpec()
{
    return dnsSpec({.store = patchDnsStore(),
                    .entries = patchEntriesText(),
                    .addEntry = patchAddEntryText(),
                    .description = [](const AppLocalizations &texts) { return texts.dnsOverrideDesc(); },
                    .issues = {}},
                   globalDnsKeys());
}

DnsOverrideSpec profileDnsSpec(qint64 profileId)
{
    // The store and the issue watcher must use the same profile id, or the page would show one
    // profile's problems beside another's settings. The id is captured by value because the
    // watcher runs after this function has returned.
    DnsOverrideSpec entrySet = dnsSpec({.store = profileDnsStore(profileId),
                                    .entries = profileEntriesText(),
                                    .addEntry = profileAddEntryText(),
                                    .description = profileDescriptionText(),
                                    .issues = [profileId](cells::Ref &ref) { return watchedDnsIssues(ref, profileId); }},
                                   allDnsKeys());
    // Lets the overrides be edited as YAML text: one function writes the chosen keys of the model
    // out, the other parses the edited text on top of the current model.
    entrySet.quickEdit = OverrideQuickEdit<DnsOverrideKey, Dns>{
        .schema = EditorSchema::dns,
        .overrideYaml = [](const Dns &dns, const OrderedSet<DnsOverrideKey> &keys) { return overrideYaml(dns, keys); },
        .applyOverrideYaml =
            [](const Dns &dns, const QString &text) {
                // The parser reports both which keys the text overrides and the resulting model.
                // They are moved into the generic pair, since the quick edit type knows nothing of
                // DnsOverrideInput.
                DnsOverrideInput input = applyOverrideYaml(dns, text);
                return DnsOverridePair{.keys = std::move(input.keys), .model = std::move(input.dns)};
            },
    };
    return entrySet;
}

PolicyOverrideItem::PolicyOverrideItem(ConfigItemFields<TextMap> fields, QWidget *parent)
    : ConfigItem(std::move(fields), parent)
{
}

QString PolicyOverrideItem::subtitleFor(const AppLocalizations &texts, const TextMap &value)
{
    // Counts the map's keys, not the servers listed under them: a map with 3 entries counts as 3
    // however long their values are.
    return value.isEmpty() ? texts.none() : texts.itemsCount(value.size());
}

void PolicyOverrideItem::apply(const std::any &result)
{
    // The pointer form of any_cast gives null instead of throwing, so a result that is empty or of
    // another type leaves the value alone.
    const auto *map = std::any_cast<TextMap>(&result);
    if (!map)
        return;
    // The maps compare key by key: a reordered map writes nothing.
    if (value() && *map == *value())
        return;
    // Reached when no value was set yet or the maps differ in at least one entry.
    write(*map);
}

ListItem *PolicyOverrideItem::buildItem(const AppLocalizations &texts)
{
    const QString title = titleText(texts);
    // A value must be set before the item is built, since it is dereferenced here. The copy serves
    // both the subtitle and the editor.
    const TextMap current = *value();
    // The editor's result can arrive after this row is gone, so the callback holds a QPointer and
    // drops the result in that case.
    QPointer<PolicyOverrideItem> self(this);
    return ListItem::open(
        RowText::title(title),
        [title, current] {
            // The editor starts from the map as it was when the row was built, so the row has to
            // be rebuilt after a change for the next edit to start from the new map. A policy
            // value may be 2048 long, the same limit as an entry in the nameserver lists.
            return new MapEditView({.title = title, .value = current, .keyMaxLength = 512, .valueMaxLength = 2048});
        },
        {.onChanged =
             [self](const std::any &result) {
                 if (self)
                     self->apply(result);
             }},
        takeLeading(), RowText::subtitle(subtitleFor(texts, current)));
}

#include "app/views/config/dns_spec.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/override_view.h"
#include "app/views/config/override_content.h"
#include "app/widgets/core_options/config_validators.h"

#include <QPointer>

namespace {

using K = DnsOverrideKey;

// One field of `Dns` as a value field's read and write.
template <class T>
auto readOf(T Dns::*member)
{
    return [member](const Dns &dns) { return dns.*member; };
}
template <class T>
auto writeOf(T Dns::*member)
{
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
        return dns.copyWith([&](Dns &d) { d.fallbackFilter = d.fallbackFilter.copyWith([&](FallbackFilter &f) {
                                              f.*member = value;
                                          }); });
    };
}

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
        _row = new PolicyOverrideItem(
            {.title = std::move(label), .subtitle = {}, .onChanged = sender(model), .leading = removeControl});
        return _row;
    }
    void show(const Dns &model) override
    {
        if (_row)
            _row->setValue(_read(model));
    }

private:
    QPointer<PolicyOverrideItem> _row;
};

std::unique_ptr<OverrideField<Dns>> policy(TextMap Dns::*member)
{
    return std::make_unique<PolicyField>(readOf(member), writeOf(member));
}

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
    switch (key) {
    case K::fakeIpRange:
    case K::fakeIpRange6:
    case K::fakeIpFilter:
    case K::fakeIpFilterMode:
    case K::fakeIpTtl:
        return QStringLiteral("Fake-IP");
    case K::defaultNameserver:
    case K::nameserverPolicy:
    case K::nameserver:
    case K::fallback:
    case K::fallbackLazyQuery:
    case K::proxyServerNameserver:
    case K::proxyServerNameserverPolicy:
    case K::directNameserver:
    case K::directNameserverFollowPolicy:
        return QStringLiteral("Nameserver");
    case K::fallbackFilterGeoip:
    case K::fallbackFilterGeoipCode:
    case K::fallbackFilterGeosite:
    case K::fallbackFilterIpcidr:
    case K::fallbackFilterDomain:
        return texts.fallbackFilter();
    default:
        return texts.options();
    }
}

QString dnsKeyLabel(DnsOverrideKey key, const AppLocalizations &texts)
{
    switch (key) {
    case K::enable: return texts.status();
    case K::listen: return texts.listen();
    case K::listenRoutingMark: return texts.listenRoutingMark();
    case K::useHosts: return texts.useHosts();
    case K::useSystemHosts: return texts.useSystemHosts();
    case K::ipv6: return QStringLiteral("IPv6");
    case K::ipv6Timeout: return texts.ipv6Timeout();
    case K::respectRules: return texts.respectRules();
    case K::preferH3: return QStringLiteral("Prefer H3");
    case K::cacheAlgorithm: return texts.cacheAlgorithm();
    case K::cacheMaxSize: return texts.cacheMaxSize();
    case K::enhancedMode: return texts.dnsMode();
    case K::fakeIpRange: return texts.fakeipRange();
    case K::fakeIpRange6: return texts.fakeipRange6();
    case K::fakeIpFilter: return texts.fakeipFilter();
    case K::fakeIpFilterMode: return texts.fakeipFilterMode();
    case K::fakeIpTtl: return texts.fakeipTtl();
    case K::defaultNameserver: return QStringLiteral("Default Nameserver");
    case K::nameserverPolicy: return QStringLiteral("Nameserver Policy");
    case K::nameserver: return QStringLiteral("Nameserver");
    case K::fallback: return QStringLiteral("Fallback");
    case K::fallbackLazyQuery: return QStringLiteral("Fallback Lazy Query");
    case K::proxyServerNameserver: return QStringLiteral("Proxy Server Nameserver");
    case K::proxyServerNameserverPolicy: return QStringLiteral("Proxy Server Nameserver Policy");
    case K::directNameserver: return QStringLiteral("Direct Nameserver");
    case K::directNameserverFollowPolicy: return QStringLiteral("Direct Nameserver Follow Policy");
    case K::fallbackFilterGeoip: return QStringLiteral("GeoIP");
    case K::fallbackFilterGeoipCode: return QStringLiteral("GeoIP Code");
    case K::fallbackFilterGeosite: return QStringLiteral("GeoSite");
    case K::fallbackFilterIpcidr: return QStringLiteral("IP-CIDR");
    case K::fallbackFilterDomain: return texts.domain();
    }
    return {};
}

std::optional<QString> dnsKeyDescription(DnsOverrideKey key, const AppLocalizations &texts)
{
    switch (key) {
    case K::enable: return texts.statusDesc();
    case K::listenRoutingMark: return texts.listenRoutingMarkDesc();
    case K::respectRules: return texts.respectRulesDesc();
    case K::fakeIpFilterMode: return texts.fakeipFilterModeDesc();
    default: return std::nullopt;
    }
}

QString enhancedModeValue(DnsMode mode)
{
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
    switch (key) {
    case K::enable: return toggle(&Dns::enable);
    case K::listen:
        return text(&Dns::listen, 255, [](const QString &t, const AppLocalizations &texts) {
            return validateListenAddress(t, texts);
        });
    case K::listenRoutingMark: return number(&Dns::listenRoutingMark);
    case K::useHosts: return toggle(&Dns::useHosts);
    case K::useSystemHosts: return toggle(&Dns::useSystemHosts);
    case K::ipv6: return toggle(&Dns::ipv6);
    case K::ipv6Timeout: return number(&Dns::ipv6Timeout);
    case K::respectRules: return toggle(&Dns::respectRules);
    case K::preferH3: return toggle(&Dns::preferH3);
    case K::cacheAlgorithm:
        return options<DnsCacheAlgorithm>(&Dns::cacheAlgorithm, {DnsCacheAlgorithm::lru, DnsCacheAlgorithm::arc},
                                          [](const DnsCacheAlgorithm &v) { return enumJson(v); });
    case K::cacheMaxSize: return number(&Dns::cacheMaxSize);
    case K::enhancedMode:
        // `hosts` is never offered.
        return options<DnsMode>(&Dns::enhancedMode, {DnsMode::normal, DnsMode::fakeIp, DnsMode::redirHost},
                                [](const DnsMode &v) { return enhancedModeValue(v); });
    case K::fakeIpRange: return text(&Dns::fakeIpRange, 64, cidrCheck());
    case K::fakeIpRange6: return text(&Dns::fakeIpRange6, 64, cidrCheck());
    case K::fakeIpFilter: return list(&Dns::fakeIpFilter, 512);
    case K::fakeIpFilterMode:
        return options<FakeIpFilterMode>(
            &Dns::fakeIpFilterMode, {FakeIpFilterMode::blacklist, FakeIpFilterMode::whitelist, FakeIpFilterMode::rule},
            [](const FakeIpFilterMode &v) { return enumJson(v); });
    case K::fakeIpTtl: return number(&Dns::fakeIpTtl);
    case K::defaultNameserver: return list(&Dns::defaultNameserver, 2048);
    case K::nameserverPolicy: return policy(&Dns::nameserverPolicy);
    case K::nameserver: return list(&Dns::nameserver, 2048);
    case K::fallback: return list(&Dns::fallback, 2048);
    case K::fallbackLazyQuery: return toggle(&Dns::fallbackLazyQuery);
    case K::proxyServerNameserver: return list(&Dns::proxyServerNameserver, 2048);
    case K::proxyServerNameserverPolicy: return policy(&Dns::proxyServerNameserverPolicy);
    case K::directNameserver: return list(&Dns::directNameserver, 2048);
    case K::directNameserverFollowPolicy: return toggle(&Dns::directNameserverFollowPolicy);
    case K::fallbackFilterGeoip:
        return std::make_unique<ToggleOverrideField<Dns>>(filterReadOf(&FallbackFilter::geoip),
                                                          filterWriteOf(&FallbackFilter::geoip));
    case K::fallbackFilterGeoipCode:
        return std::make_unique<TextOverrideField<Dns>>(filterReadOf(&FallbackFilter::geoipCode),
                                                        filterWriteOf(&FallbackFilter::geoipCode), 16);
    case K::fallbackFilterGeosite:
        return std::make_unique<ListOverrideField<Dns>>(filterReadOf(&FallbackFilter::geosite),
                                                        filterWriteOf(&FallbackFilter::geosite), 128);
    case K::fallbackFilterIpcidr:
        return std::make_unique<ListOverrideField<Dns>>(filterReadOf(&FallbackFilter::ipcidr),
                                                        filterWriteOf(&FallbackFilter::ipcidr), 64, cidrCheck());
    case K::fallbackFilterDomain:
        return std::make_unique<ListOverrideField<Dns>>(filterReadOf(&FallbackFilter::domain),
                                                        filterWriteOf(&FallbackFilter::domain), 512);
    }
    return toggle(&Dns::enable);
}

const QList<DnsOverrideKey> &allDnsKeys()
{
    static const QList<DnsOverrideKey> keys = [] {
        QList<DnsOverrideKey> out;
        for (int i = 0; i <= int(K::fallbackFilterDomain); ++i)
            out.append(DnsOverrideKey(i));
        return out;
    }();
    return keys;
}

const QList<DnsOverrideKey> &globalDnsKeys()
{
    static const QList<DnsOverrideKey> keys{K::listen,           K::ipv6,       K::enhancedMode,
                                            K::fakeIpFilter,     K::fakeIpFilterMode, K::defaultNameserver,
                                            K::nameserver,       K::proxyServerNameserver, K::directNameserver};
    return keys;
}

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
    DnsOverrideSpec spec = dnsSpec({.store = profileDnsStore(profileId),
                                    .entries = profileEntriesText(),
                                    .addEntry = profileAddEntryText(),
                                    .description = profileDescriptionText(),
                                    .issues = [profileId](cells::Ref &ref) { return watchedDnsIssues(ref, profileId); }},
                                   allDnsKeys());
    spec.quickEdit = OverrideQuickEdit<DnsOverrideKey, Dns>{
        .schema = EditorSchema::dns,
        .overrideYaml = [](const Dns &dns, const OrderedSet<DnsOverrideKey> &keys) { return overrideYaml(dns, keys); },
        .applyOverrideYaml =
            [](const Dns &dns, const QString &text) {
                DnsOverrideInput input = applyOverrideYaml(dns, text);
                return DnsOverridePair{.keys = std::move(input.keys), .model = std::move(input.dns)};
            },
    };
    return spec;
}

PolicyOverrideItem::PolicyOverrideItem(ConfigItemFields<TextMap> fields, QWidget *parent)
    : ConfigItem(std::move(fields), parent)
{
}

QString PolicyOverrideItem::subtitleFor(const AppLocalizations &texts, const TextMap &value)
{
    return value.isEmpty() ? texts.none() : texts.itemsCount(value.size());
}

void PolicyOverrideItem::apply(const std::any &result)
{
    const auto *map = std::any_cast<TextMap>(&result);
    if (!map)
        return;
    // The maps compare key by key: a reordered map writes nothing.
    if (value() && *map == *value())
        return;
    write(*map);
}

ListItem *PolicyOverrideItem::buildItem(const AppLocalizations &texts)
{
    const QString title = titleText(texts);
    const TextMap current = *value();
    QPointer<PolicyOverrideItem> self(this);
    return ListItem::open(
        RowText::title(title),
        [title, current] {
            return new MapEditView({.title = title, .value = current, .keyMaxLength = 512, .valueMaxLength = 2048});
        },
        {.onChanged =
             [self](const std::any &result) {
                 if (self)
                     self->apply(result);
             }},
        takeLeading(), RowText::subtitle(subtitleFor(texts, current)));
}

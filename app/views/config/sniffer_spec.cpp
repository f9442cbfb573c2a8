/*
 * Describes a profile's sniffer section to the generic override page: which keys exist, how each
 * is named and grouped, and which editor it gets. The spec holds these as functions the page calls
 * per key, together with the store and the default model. Toggle and list editors are built from a
 * member pointer, which supplies both the read and the copying write. Protocol keys get a field
 * that opens its own page and therefore needs the store. The quick edit turns the same model and
 * keys into YAML text and back.
 */
#include "app/views/config/sniffer_spec.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/override_content.h"
#include "app/views/config/sniff_field.h"
#include "app/widgets/core_options/config_validators.h"

namespace {

using SK = SnifferOverrideKey;

// Makes a getter from a member pointer; the lambda returns a copy of the member, not a reference
// into the sniffer.
template <class T>
auto readOf(T Sniffer::*member)
{
    return [member](const Sniffer &sniffer) { return sniffer.*member; };
}
// Counterpart of the getter: it returns a changed copy and leaves the sniffer passed in untouched,
// so the other members carry over.
template <class T>
auto writeOf(T Sniffer::*member)
{
    return [member](const Sniffer &sniffer, const T &value) {
        return sniffer.copyWith([&](Sniffer &s) { s.*member = value; });
    };
}

// Both halves come from the same member pointer, so a toggle cannot read one flag and write
// another.
std::unique_ptr<OverrideField<Sniffer>> toggle(bool Sniffer::*member)
{
    return std::make_unique<ToggleOverrideField<Sniffer>>(readOf(member), writeOf(member));
}

// Builds a list editor whose entries are limited to maxLength. Without a check the validator is
// empty, as for the two domain lists; the two address lists pass the IP matcher check.
std::unique_ptr<OverrideField<Sniffer>> list(QList<QString> Sniffer::*member, int maxLength,
                                             ConfigValidator check = {})
{
    return std::make_unique<ListOverrideField<Sniffer>>(
        [member](const Sniffer &sniffer) { return QStringList(sniffer.*member); },
        [member](const Sniffer &sniffer, const QStringList &value) {
            return sniffer.copyWith([&](Sniffer &s) { s.*member = value; });
        },
        maxLength, std::move(check));
}

ConfigValidator ipMatcherCheck()
{
    return [](const QString &text, const AppLocalizations &texts) { return validateIpMatcher(text, texts); };
}

} // namespace

QString snifferKeyLabel(SnifferOverrideKey key, const AppLocalizations &texts)
{
    switch (key) {
    case SK::enable: return texts.status();
    case SK::overrideDest: return texts.overrideDestination();
    case SK::forceDnsMapping: return texts.forceDnsMapping();
    case SK::parsePureIp: return texts.parsePureIp();
    case SK::forceDomain: return texts.forceDomain();
    case SK::skipDomain: return texts.skipDomain();
    case SK::skipSrcAddress: return texts.skipSrcAddress();
    case SK::skipDstAddress: return texts.skipDstAddress();
    // Protocol keys show their own field name, which needs no translation.
    case SK::sniffHttp:
    case SK::sniffTls:
    case SK::sniffQuic: return field(key);
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers
    // that warn about unhandled enumerators can point out a new key here.
    return {};
}

std::optional<QString> snifferKeyDescription(SnifferOverrideKey key, const AppLocalizations &texts)
{
    switch (key) {
    case SK::enable: return texts.snifferStatusDesc();
    case SK::overrideDest: return texts.overrideDestinationDesc();
    case SK::forceDnsMapping: return texts.forceDnsMappingDesc();
    case SK::parsePureIp: return texts.parsePureIpDesc();
    case SK::forceDomain: return texts.forceDomainDesc();
    case SK::skipDomain: return texts.skipDomainDesc();
    // Covers the two address lists and the protocol keys, which show no description.
    default: return std::nullopt;
    }
}

QString snifferKeySection(SnifferOverrideKey key, const AppLocalizations &texts)
{
    // Grouping follows the key's parent: a key nested under another one is a protocol entry, a
    // top-level key is an option.
    return parent(key) ? texts.sniffProtocols() : texts.options();
}

// Picks the editor by the type of the member behind the key: bool members get a toggle, string
// lists a list editor, protocol entries the row with its own page. Only the last kind uses the
// store.
std::unique_ptr<OverrideField<Sniffer>> snifferField(SnifferOverrideKey key, const SnifferStore &store)
{
    switch (key) {
    case SK::enable: return toggle(&Sniffer::enable);
    case SK::overrideDest: return toggle(&Sniffer::overrideDest);
    case SK::forceDnsMapping: return toggle(&Sniffer::forceDnsMapping);
    case SK::parsePureIp: return toggle(&Sniffer::parsePureIp);
    case SK::forceDomain: return list(&Sniffer::forceDomain, 512);
    case SK::skipDomain: return list(&Sniffer::skipDomain, 512);
    case SK::skipSrcAddress: return list(&Sniffer::skipSrcAddress, 64, ipMatcherCheck());
    case SK::skipDstAddress: return list(&Sniffer::skipDstAddress, 64, ipMatcherCheck());
    case SK::sniffHttp:
    case SK::sniffTls:
    case SK::sniffQuic: return std::make_unique<SniffField>(store, key);
    }
    // Only a value outside the enumerators gets here; the result is still a non-null field.
    return toggle(&Sniffer::enable);
}

SnifferOverrideSpec profileSnifferSpec(qint64 profileId)
{
    // Used twice below, as the target of the list and captured by copy in fieldOf, so the protocol
    // pages write to the same place the list reads. A key added to the section has to be added to
    // the values list too, as well as to the label and editor switches.
    const SnifferStore store = profileSnifferStore(profileId);
    return SnifferOverrideSpec{
        .target = {.store = store,
                   .entries = profileEntriesText(),
                   .addEntry = profileAddEntryText(),
                   .description = profileDescriptionText(),
                   .issues = {}},
        .values = {SK::enable, SK::overrideDest, SK::forceDnsMapping, SK::parsePureIp, SK::forceDomain, SK::skipDomain,
                   SK::skipSrcAddress, SK::skipDstAddress, SK::sniffHttp, SK::sniffTls, SK::sniffQuic},
        .defaults = Sniffer{},
        .title = [](const AppLocalizations &texts) { return texts.sniffer(); },
        .label = &snifferKeyLabel,
        .description = &snifferKeyDescription,
        .sectionOf = &snifferKeySection,
        .illustration = NullStatusIllustration::sniffer,
        .fieldOf = [store](SnifferOverrideKey key) { return snifferField(key, store); },
        .quickEdit =
            OverrideQuickEdit<SnifferOverrideKey, Sniffer>{
                .schema = EditorSchema::sniffer,
                .overrideYaml = [](const Sniffer &sniffer,
                                   const OrderedSet<SnifferOverrideKey> &keys) { return overrideYaml(sniffer, keys); },
                .applyOverrideYaml =
                    [](const Sniffer &sniffer, const QString &text) {
                        // Parsing yields the keys and the model together. The result is a local so
                        // that both parts can be moved into the pair the override page works with.
                        SnifferOverrideInput input = applyOverrideYaml(sniffer, text);
                        return SnifferOverridePair{.keys = std::move(input.keys), .model = std::move(input.sniffer)};
                    },
            },
    };
}

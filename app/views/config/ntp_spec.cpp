/*
 * Describes a profile's NTP settings to the override editor as a table of keys, texts and field
 * editors. `profileNtpSpec` ties the parts together: for a key, the label and description
 * functions give the texts, and `ntpField` gives an editor that reads and writes one member of
 * `Ntp`. Writing returns a changed copy instead of altering the model it was given. The quick edit
 * takes another path, turning the whole section into YAML text and back.
 */
#include "app/views/config/ntp_spec.h"

#include "app/l10n/l10n.h"
#include "app/models/clash_config/section_override.h"
#include "app/views/config/override_content.h"
#include "app/widgets/core_options/config_validators.h"

namespace {

using NK = NtpOverrideKey;

// Makes a getter from a member pointer: `readOf(&Ntp::port)` gives a function that returns a copy
// of `ntp.port`.
template <class T>
auto readOf(T Ntp::*member)
{
    return [member](const Ntp &ntp) { return ntp.*member; };
}
template <class T>
auto writeOf(T Ntp::*member)
{
    // The inner lambda holds `value` and `member` by reference, so it has to run inside the
    // `copyWith` call and must not be kept.
    return [member](const Ntp &ntp, const T &value) { return ntp.copyWith([&](Ntp &n) { n.*member = value; }); };
}

} // namespace

QString ntpKeyLabel(NtpOverrideKey key, const AppLocalizations &texts)
{
    // Without a default case a compiler can warn about a key that was not given a label; the empty
    // string after the switch is for values outside the enumerators.
    switch (key) {
    case NK::enable: return texts.status();
    case NK::server: return texts.server();
    case NK::port: return texts.port();
    case NK::interval: return texts.ntpInterval();
    case NK::dialerProxy: return texts.dialerProxy();
    case NK::writeToSystem: return texts.writeToSystem();
    }
    return {};
}

std::optional<QString> ntpKeyDescription(NtpOverrideKey key, const AppLocalizations &texts)
{
    switch (key) {
    case NK::enable: return texts.ntpStatusDesc();
    case NK::dialerProxy: return texts.dialerProxyDesc();
    case NK::writeToSystem: return texts.writeToSystemDesc();
    // A key added later lands here without a compiler warning and shows no description until it
    // gets a case.
    default: return std::nullopt;
    }
}

std::unique_ptr<OverrideField<Ntp>> ntpField(NtpOverrideKey key)
{
    switch (key) {
    case NK::enable: return std::make_unique<ToggleOverrideField<Ntp>>(readOf(&Ntp::enable), writeOf(&Ntp::enable));
    case NK::server:
        // The server text is checked by `validateHost`; the dialer proxy below passes no check.
        return std::make_unique<TextOverrideField<Ntp>>(
            readOf(&Ntp::server), writeOf(&Ntp::server), 512,
            [](const QString &text, const AppLocalizations &texts) { return validateHost(text, texts); });
    case NK::port:
        // Both limits are needed: five digits are enough for 65535 but would also let 65536
        // through, which the maximum excludes.
        return std::make_unique<NumberOverrideField<Ntp>>(readOf(&Ntp::port), writeOf(&Ntp::port),
                                                          NumberLimits{.minimum = 1, .maximum = 65535, .maxLength = 5});
    case NK::interval:
        // Only a lower limit is set, so 0 is out of range; the other limits keep the defaults of
        // `NumberLimits`.
        return std::make_unique<NumberOverrideField<Ntp>>(readOf(&Ntp::interval), writeOf(&Ntp::interval),
                                                          NumberLimits{.minimum = 1});
    case NK::dialerProxy:
        return std::make_unique<TextOverrideField<Ntp>>(readOf(&Ntp::dialerProxy), writeOf(&Ntp::dialerProxy), 64);
    case NK::writeToSystem:
        return std::make_unique<ToggleOverrideField<Ntp>>(readOf(&Ntp::writeToSystem), writeOf(&Ntp::writeToSystem));
    }
    // Reached only by a value outside the enumerators. It returns the enable toggle, so the caller
    // does not get a null pointer.
    return std::make_unique<ToggleOverrideField<Ntp>>(readOf(&Ntp::enable), writeOf(&Ntp::enable));
}

// The callbacks run after this function has returned, so `profileId` is captured by value. The
// order of `values` lists the keys, and `sectionOf` puts them all under one heading by ignoring
// the key.
NtpOverrideSpec profileNtpSpec(qint64 profileId)
{
    return NtpOverrideSpec{
        .target = {.store = profileNtpStore(profileId),
                   .entries = profileEntriesText(),
                   .addEntry = profileAddEntryText(),
                   .description = profileDescriptionText(),
                   .issues = [profileId](cells::Ref &ref) { return watchedNtpIssues(ref, profileId); }},
        .values = {NK::enable, NK::server, NK::port, NK::interval, NK::dialerProxy, NK::writeToSystem},
        .defaults = Ntp{},
        .title = [](const AppLocalizations &) { return QStringLiteral("NTP"); },
        .label = &ntpKeyLabel,
        .description = &ntpKeyDescription,
        .sectionOf = [](NtpOverrideKey, const AppLocalizations &texts) { return texts.options(); },
        .illustration = NullStatusIllustration::ntp,
        .fieldOf = &ntpField,
        .quickEdit =
            OverrideQuickEdit<NtpOverrideKey, Ntp>{
                .schema = EditorSchema::ntp,
                .overrideYaml = [](const Ntp &ntp,
                                   const OrderedSet<NtpOverrideKey> &keys) { return overrideYaml(ntp, keys); },
                .applyOverrideYaml =
                    [](const Ntp &ntp, const QString &text) {
                        // Converts the result for the generic quick edit, which takes a pair of
                        // keys and model. The local `input` is not used again, so its parts are
                        // moved.
                        NtpOverrideInput input = applyOverrideYaml(ntp, text);
                        return NtpOverridePair{.keys = std::move(input.keys), .model = std::move(input.ntp)};
                    },
            },
    };
}

#pragma once

// What the application changes in a profile's DNS, NTP, sniffer and TUN
// sections, and the options of its proxy providers. Each section is kept as
// a whole value plus the set of its keys that are overridden; only the keys
// in a set are ever applied.

#include "app/enum/clash_config_enums.h"
#include "app/models/clash_config/dns.h"
#include "app/models/clash_config/ntp.h"
#include "app/models/clash_config/profile_tun.h"
#include "app/models/clash_config/proxy_provider_options.h"
#include "app/models/clash_config/sniffer.h"

// Key-set readers: each text item that is exactly some key's `yamlKey` adds
// that key; anything else is skipped silently. The input must be an array.
[[nodiscard]] OrderedSet<DnsOverrideKey> dnsOverrideKeysFromJson(const Json &array);
[[nodiscard]] OrderedSet<NtpOverrideKey> ntpOverrideKeysFromJson(const Json &array);
[[nodiscard]] OrderedSet<SnifferOverrideKey> snifferOverrideKeysFromJson(const Json &array);
[[nodiscard]] OrderedSet<TunOverrideKey> tunOverrideKeysFromJson(const Json &array);

struct ProfileOverrides : Record<ProfileOverrides>
{
    Dns dns;
    OrderedSet<DnsOverrideKey> dnsOverrideKeys;
    Ntp ntp;
    OrderedSet<NtpOverrideKey> ntpOverrideKeys;
    Sniffer sniffer;
    OrderedSet<SnifferOverrideKey> snifferOverrideKeys;
    ProfileTun tun;
    OrderedSet<TunOverrideKey> tunOverrideKeys;
    // Keyed by the provider's name in the profile.
    OrderedMap<QString, ProxyProviderOptions> proxyProviders;

    static OrderedSet<DnsOverrideKey> dnsKeysFromJson(const Json &object);
    static OrderedSet<NtpOverrideKey> ntpKeysFromJson(const Json &object);
    static OrderedSet<SnifferOverrideKey> snifferKeysFromJson(const Json &object);
    static OrderedSet<TunOverrideKey> tunKeysFromJson(const Json &object);

    static auto fields()
    {
        using namespace rec;
        using P = ProfileOverrides;
        return rec::FieldList{
            field(&P::dns, "dns").readSection(&Dns::safeDnsFromJson),
            field(&P::dnsOverrideKeys, "dnsOverrideKeys", "dns-override-keys").readWith(&P::dnsKeysFromJson),
            field(&P::ntp, "ntp").readSection(&Ntp::safeNtpFromJson),
            field(&P::ntpOverrideKeys, "ntpOverrideKeys", "ntp-override-keys").readWith(&P::ntpKeysFromJson),
            field(&P::sniffer, "sniffer").readSection(&Sniffer::safeSnifferFromJson),
            field(&P::snifferOverrideKeys, "snifferOverrideKeys", "sniffer-override-keys")
                .readWith(&P::snifferKeysFromJson),
            field(&P::tun, "tun").readSection(&ProfileTun::safeFromJson),
            field(&P::tunOverrideKeys, "tunOverrideKeys", "tun-override-keys").readWith(&P::tunKeysFromJson),
            // A saved provider's entry moves to the end: the order is stored.
            field(&P::proxyProviders, "proxyProviders", "proxy-providers").inOrder(),
        };
    }
    static constexpr std::string_view typeName = "ProfileOverrides";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Sections are read by their own tolerant readers, so damage inside one
    // is salvaged and logged under that section's label.
    [[nodiscard]] static ProfileOverrides fromJson(const Json &json);
    // Salvages damaged entries ("profile overrides"); null gives the default.
    [[nodiscard]] static ProfileOverrides safeFromJson(const Json &json);

    // The section switches as the profile leaves them: a section's own
    // `enable` counts only while its key is overridden.
    [[nodiscard]] bool customDnsEnabled() const;
    [[nodiscard]] bool customNtpEnabled() const;
    [[nodiscard]] bool customSnifferEnabled() const;
};
REC_EXTERN(ProfileOverrides);

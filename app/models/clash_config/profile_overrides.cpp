#include "app/models/clash_config/profile_overrides.h"

#include "app/common/salvage.h"
#include "app/models/record_json.h"

namespace profile_overrides_detail {

template <OverrideKey E>
OrderedSet<E> keysFromJson(const Json &array)
{
    if (!array.is_array())
        rec::failType(array, "list");
    OrderedSet<E> keys;
    for (const Json &item : array) {
        if (!item.is_string())
            continue;
        if (const auto key = overrideKeyFromYaml<E>(rec::fromJsonText(item)))
            keys.insert(*key);
    }
    return keys;
}

// The value under `key` of `object`, or null when there is none.
const Json &member(const Json &object, const char *key)
{
    static const Json none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

template <class Section>
Section sectionFromJson(const Json &object, const char *key, Section (*safeReader)(const Json &))
{
    const Json &value = member(object, key);
    if (value.is_null())
        return Section{};
    if (!value.is_object())
        throw rec::DecodeError(
            QStringLiteral("Expected map but found %1 (key \"%2\")").arg(rec::jsonTypeName(value), QLatin1String(key)));
    return safeReader(value);
}

template <OverrideKey E>
OrderedSet<E> keySetFromJson(const Json &object, const char *key)
{
    const Json &value = member(object, key);
    if (value.is_null())
        return {};
    try {
        return keysFromJson<E>(value);
    } catch (const rec::DecodeError &e) {
        throw rec::DecodeError(QStringLiteral("%1 (key \"%2\")").arg(e.message(), QLatin1String(key)));
    }
}

} // namespace profile_overrides_detail

OrderedSet<DnsOverrideKey> dnsOverrideKeysFromJson(const Json &array)
{
    return profile_overrides_detail::keysFromJson<DnsOverrideKey>(array);
}

OrderedSet<NtpOverrideKey> ntpOverrideKeysFromJson(const Json &array)
{
    return profile_overrides_detail::keysFromJson<NtpOverrideKey>(array);
}

OrderedSet<SnifferOverrideKey> snifferOverrideKeysFromJson(const Json &array)
{
    return profile_overrides_detail::keysFromJson<SnifferOverrideKey>(array);
}

OrderedSet<TunOverrideKey> tunOverrideKeysFromJson(const Json &array)
{
    return profile_overrides_detail::keysFromJson<TunOverrideKey>(array);
}

Dns ProfileOverrides::dnsFromJson(const Json &object)
{
    return profile_overrides_detail::sectionFromJson(object, "dns", &Dns::safeDnsFromJson);
}

Ntp ProfileOverrides::ntpFromJson(const Json &object)
{
    return profile_overrides_detail::sectionFromJson(object, "ntp", &Ntp::safeNtpFromJson);
}

Sniffer ProfileOverrides::snifferFromJson(const Json &object)
{
    return profile_overrides_detail::sectionFromJson(object, "sniffer", &Sniffer::safeSnifferFromJson);
}

ProfileTun ProfileOverrides::tunFromJson(const Json &object)
{
    return profile_overrides_detail::sectionFromJson(object, "tun", &ProfileTun::safeFromJson);
}

OrderedSet<DnsOverrideKey> ProfileOverrides::dnsKeysFromJson(const Json &object)
{
    return profile_overrides_detail::keySetFromJson<DnsOverrideKey>(object, "dns-override-keys");
}

OrderedSet<NtpOverrideKey> ProfileOverrides::ntpKeysFromJson(const Json &object)
{
    return profile_overrides_detail::keySetFromJson<NtpOverrideKey>(object, "ntp-override-keys");
}

OrderedSet<SnifferOverrideKey> ProfileOverrides::snifferKeysFromJson(const Json &object)
{
    return profile_overrides_detail::keySetFromJson<SnifferOverrideKey>(object, "sniffer-override-keys");
}

OrderedSet<TunOverrideKey> ProfileOverrides::tunKeysFromJson(const Json &object)
{
    return profile_overrides_detail::keySetFromJson<TunOverrideKey>(object, "tun-override-keys");
}

Json ProfileOverrides::toJson() const
{
    return rec::writeJson(*this);
}

ProfileOverrides ProfileOverrides::fromJson(const Json &json)
{
    return rec::readJson<ProfileOverrides>(json);
}

ProfileOverrides ProfileOverrides::safeFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<ProfileOverrides>(QStringLiteral("profile overrides"), json);
}

bool ProfileOverrides::customDnsEnabled() const
{
    return dnsOverrideKeys.contains(DnsOverrideKey::enable) ? dns.enable : true;
}

bool ProfileOverrides::customNtpEnabled() const
{
    return ntpOverrideKeys.contains(NtpOverrideKey::enable) && ntp.enable;
}

bool ProfileOverrides::customSnifferEnabled() const
{
    return snifferOverrideKeys.contains(SnifferOverrideKey::enable) && sniffer.enable;
}

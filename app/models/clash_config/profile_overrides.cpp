/*
 * Reads the per-section override key sets and answers whether the DNS, NTP and sniffer sections
 * are switched on. The public readers are thin wrappers that pick the key type and the JSON name;
 * the work is in two templates, one for a bare array and one that first looks the array up in its
 * parent object. The record reader reaches the second kind through the field list.
 */
#include "app/models/clash_config/profile_overrides.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ProfileOverrides);

namespace profile_overrides_detail {

// Strict about the container, lenient about its items: a value that is not an array throws, but a
// number or an unknown text inside it is dropped. For example, ["enable", 5, "nonsense"] yields
// just the key for "enable".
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

// Missing and null both mean that nothing is overridden. Any other value that is not an array
// still fails in keysFromJson.
template <OverrideKey E>
OrderedSet<E> keySetFromJson(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    return keysFromJson<E>(*it);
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

REC_JSON_WRITERS(ProfileOverrides)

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
    // Without the override the answer is true here, but false for NTP and the sniffer below. A
    // stored dns.enable of false therefore has no effect until its key is in the set.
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

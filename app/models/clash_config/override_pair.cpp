/*
 * Moves override pairs between the records that store them and the form the entry steps work on. A
 * getter copies the key set and the section value out; its setter returns a changed copy of the
 * record, leaving the argument as it was. Global and profile DNS share one pair type, so the same
 * steps serve both.
 */
#include "app/models/clash_config/override_pair.h"

DnsOverridePair patchDns(const PatchClashConfig &config)
{
    return {.keys = config.dnsOverrideKeys, .model = config.dns};
}

PatchClashConfig setPatchDns(const PatchClashConfig &config, const DnsOverridePair &pair)
{
    // Value and keys are written together: a new value whose key is missing from the set would not
    // take effect.
    return config.copyWith([&](PatchClashConfig &c) {
        c.dns = pair.model;
        c.dnsOverrideKeys = pair.keys;
    });
}

DnsOverridePair profileDns(const ProfileOverrides &overrides)
{
    return {.keys = overrides.dnsOverrideKeys, .model = overrides.dns};
}

ProfileOverrides setProfileDns(const ProfileOverrides &overrides, const DnsOverridePair &pair)
{
    // Starting from a full copy keeps the other sections; building a new record from the pair
    // alone would reset them.
    return overrides.copyWith([&](ProfileOverrides &o) {
        o.dns = pair.model;
        o.dnsOverrideKeys = pair.keys;
    });
}

NtpOverridePair profileNtp(const ProfileOverrides &overrides)
{
    return {.keys = overrides.ntpOverrideKeys, .model = overrides.ntp};
}

ProfileOverrides setProfileNtp(const ProfileOverrides &overrides, const NtpOverridePair &pair)
{
    return overrides.copyWith([&](ProfileOverrides &o) {
        o.ntp = pair.model;
        o.ntpOverrideKeys = pair.keys;
    });
}

TunOverridePair profileTun(const ProfileOverrides &overrides)
{
    return {.keys = overrides.tunOverrideKeys, .model = overrides.tun};
}

ProfileOverrides setProfileTun(const ProfileOverrides &overrides, const TunOverridePair &pair)
{
    return overrides.copyWith([&](ProfileOverrides &o) {
        o.tun = pair.model;
        o.tunOverrideKeys = pair.keys;
    });
}

SnifferOverridePair profileSniffer(const ProfileOverrides &overrides)
{
    return {.keys = overrides.snifferOverrideKeys, .model = overrides.sniffer};
}

ProfileOverrides setProfileSniffer(const ProfileOverrides &overrides, const SnifferOverridePair &pair)
{
    // The last setter's result replaces the whole record, so successive section edits must each
    // start from the previous result, or the earlier edit is lost.
    return overrides.copyWith([&](ProfileOverrides &o) {
        o.sniffer = pair.model;
        o.snifferOverrideKeys = pair.keys;
    });
}

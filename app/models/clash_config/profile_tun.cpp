/*
 * Reads a profile's TUN overrides in two ways: fromJson passes decoding errors on, while
 * safeFromJson goes through the salvaging decoder.
 */
#include "app/models/clash_config/profile_tun.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(ProfileTun);

REC_JSON_WRITERS(ProfileTun)

ProfileTun ProfileTun::fromJson(const Json &json)
{
    return rec::readJson<ProfileTun>(json);
}

ProfileTun ProfileTun::safeFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<ProfileTun>(QStringLiteral("tun override"), json);
}

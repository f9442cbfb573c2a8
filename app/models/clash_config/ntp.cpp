/*
 * Converts the NTP section to and from JSON through the record helpers; fromJson decodes directly,
 * while safeNtpFromJson takes the salvaging decoder.
 */
#include "app/models/clash_config/ntp.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Ntp);

QString defaultNtpServer()
{
    return QStringLiteral("time.apple.com");
}

REC_JSON_WRITERS(Ntp)

Ntp Ntp::fromJson(const Json &json)
{
    return rec::readJson<Ntp>(json);
}

Ntp Ntp::safeNtpFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<Ntp>(QStringLiteral("ntp config"), json);
}

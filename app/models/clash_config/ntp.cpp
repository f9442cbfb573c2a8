#include "app/models/clash_config/ntp.h"

#include "app/common/foundation/salvage.h"
#include "app/models/record_kit/record_json.h"

auto Ntp::fields()
{
    using namespace rec;
    return std::tuple{
        field(&Ntp::enable, "enable"),
        field(&Ntp::server, "server"),
        field(&Ntp::port, "port"),
        field(&Ntp::interval, "interval"),
        field(&Ntp::dialerProxy, "dialerProxy", "dialer-proxy"),
        field(&Ntp::writeToSystem, "writeToSystem", "write-to-system"),
    };
}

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

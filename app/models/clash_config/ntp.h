#pragma once

// The "ntp" section of the core's configuration.

#include "app/foundation/records/record.h"

// The NTP server of the default section, a setting of the build.
[[nodiscard]] QString defaultNtpServer();

struct Ntp : Record<Ntp>
{
    bool enable = false;
    QString server = defaultNtpServer();
    qint64 port = 123;
    qint64 interval = 30;
    // A proxy of the profile that carries the queries; empty: none.
    QString dialerProxy;
    bool writeToSystem = false;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Ntp::enable, "enable"),
            field(&Ntp::server, "server"),
            field(&Ntp::port, "port"),
            field(&Ntp::interval, "interval"),
            field(&Ntp::dialerProxy, "dialerProxy", "dialer-proxy"),
            field(&Ntp::writeToSystem, "writeToSystem", "write-to-system"),
        };
    }
    static constexpr std::string_view typeName = "Ntp";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Ntp fromJson(const Json &json);
    // Salvages damaged entries ("ntp config"); null gives the default section.
    [[nodiscard]] static Ntp safeNtpFromJson(const Json &json);
};
REC_EXTERN(Ntp);

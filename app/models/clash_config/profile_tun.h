#pragma once

// The keys of the "tun" section that a profile may override on its own; the
// TUN settings of the general section win over them.

#include "app/foundation/records/record.h"

struct ProfileTun : Record<ProfileTun>
{
    bool disableIcmpForwarding = false;
    QList<QString> excludeInterface;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ProfileTun::disableIcmpForwarding, "disableIcmpForwarding", "disable-icmp-forwarding"),
            field(&ProfileTun::excludeInterface, "excludeInterface", "exclude-interface"),
        };
    }
    static constexpr std::string_view typeName = "ProfileTun";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static ProfileTun fromJson(const Json &json);
    // Salvages damaged entries ("tun override"); null gives the default section.
    [[nodiscard]] static ProfileTun safeFromJson(const Json &json);
};
REC_EXTERN(ProfileTun);

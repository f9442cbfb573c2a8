#pragma once

#include "app/foundation/records/record.h"

#include <QDateTime>

#include <optional>

// Traffic and expiry of a subscription, as its server reports them in the
// "subscription-userinfo" header of a profile download.
struct SubscriptionInfo : Record<SubscriptionInfo>
{
    qint64 upload = 0;   // bytes sent so far
    qint64 download = 0; // bytes received so far
    qint64 total = 0;    // allowance in bytes; 0 or less: none known
    qint64 expire = 0;   // seconds since 1970 UTC; 0 or less: none known

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&SubscriptionInfo::upload, "upload"),
            field(&SubscriptionInfo::download, "download"),
            field(&SubscriptionInfo::total, "total"),
            field(&SubscriptionInfo::expire, "expire"),
        };
    }
    static constexpr std::string_view typeName = "SubscriptionInfo";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static SubscriptionInfo fromJson(const Json &json);

    // Reads the header "upload=1; download=2; total=3; expire=4". Never
    // fails: parts without a readable number are skipped, missing figures
    // are 0, and an absent header gives all zeros.
    [[nodiscard]] static SubscriptionInfo formHString(const std::optional<QString> &header);

    // The expiry in local time; nothing when unknown or beyond the range of
    // dates (8,640,000,000,000 seconds after 1970).
    [[nodiscard]] std::optional<QDateTime> expireDate() const;
    // The used share of the allowance, 0.0 to 1.0; nothing when no
    // allowance is known.
    [[nodiscard]] std::optional<double> usage() const;
};
REC_EXTERN(SubscriptionInfo);

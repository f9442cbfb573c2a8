#pragma once

// The records of the maker's account portal, as its service sends them, and
// the sign-in state that the screens read. The service's JSON is read
// tolerantly here (a field of the wrong type reads as absent), because the
// portal is an outside peer whose answers the client does not control.

#include "app/enum/account_enums.h"
#include "app/models/lookup_endpoints.h"
#include "app/foundation/records/record.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace lmapi {

// The value when it is a non-empty text; otherwise none.
[[nodiscard]] std::optional<QString> asNullableString(const Json &value);
// Integers as they are; other numbers within the 64-bit range truncated
// toward zero; a text of a decimal integer parsed. Everything else (a number
// out of range, a boolean, an unparsable text) reads 0.
[[nodiscard]] qint64 asInt(const Json &value);
// A non-empty ISO 8601 text (with an offset, "Z" or none: local time), in
// local time; none otherwise.
[[nodiscard]] std::optional<QDateTime> asDate(const Json &value);

} // namespace lmapi

struct LmUser : Record<LmUser>
{
    QString email;

    static auto fields() { return rec::FieldList{rec::field(&LmUser::email, "email")}; }
    static constexpr std::string_view typeName = "LmUser";

    [[nodiscard]] static LmUser fromPortal(const Json &json);
};
REC_EXTERN(LmUser);

// The answer of both sign-in steps: a token, or a challenge for the
// two-step code. Deliberately not on the record kit: it has no text form, so
// no log line or test message can show the secrets it carries.
struct LmLoginResult
{
    std::optional<QString> token;
    std::optional<LmUser> user;
    std::optional<QString> challengeToken;

    bool operator==(const LmLoginResult &) const = default;

    [[nodiscard]] static LmLoginResult fromPortal(const Json &json);
};

struct LmSubscription : Record<LmSubscription>
{
    QString id;
    QString status;
    QString planName;
    // 0 means no limit.
    qint64 quotaBytes = 0;
    qint64 usedBytes = 0;
    qint64 remainingBytes = 0;
    bool servesConfig = false;
    std::optional<QDateTime> expiresAt;
    std::optional<QString> clashUrl;

    static auto fields()
    {
        using namespace rec;
        using S = LmSubscription;
        return rec::FieldList{
            field(&S::id, "id"),
            field(&S::status, "status"),
            field(&S::planName, "plan_name"),
            field(&S::quotaBytes, "quota_bytes"),
            field(&S::usedBytes, "used_bytes"),
            field(&S::remainingBytes, "remaining_bytes"),
            field(&S::servesConfig, "serves_config"),
            field(&S::expiresAt, "expires_at"),
            field(&S::clashUrl, "clash_url"),
        };
    }
    static constexpr std::string_view typeName = "LmSubscription";

    [[nodiscard]] static LmSubscription fromPortal(const Json &json);

    [[nodiscard]] bool isActive() const { return status == QLatin1String("active"); }
    [[nodiscard]] bool isUsable() const { return isActive() && servesConfig && clashUrl.has_value(); }
};
REC_EXTERN(LmSubscription);

// The service's web links for the screens.
struct LmLinks : Record<LmLinks>
{
    QString official;
    QString registerUrl;
    QString forgotPassword;
    QString renew;
    QString support;

    static auto fields()
    {
        using namespace rec;
        using L = LmLinks;
        return rec::FieldList{field(&L::official, "official"), field(&L::registerUrl, "register"),
                              field(&L::forgotPassword, "forgot_password"), field(&L::renew, "renew"),
                              field(&L::support, "support")};
    }
    static constexpr std::string_view typeName = "LmLinks";

    // The built-in links: the site's root, "/register", "/forgot-password"
    // and "/plans", and the support channel as set.
    [[nodiscard]] static LmLinks defaults(const AccountPortalEndpoints &endpoints);
    // The bootstrap payload: each link of its `urls` object when a non-empty
    // text, else the default's.
    [[nodiscard]] static LmLinks fromPortal(const Json &payload, const LmLinks &fallback);
};
REC_EXTERN(LmLinks);

// What the screens read of the sign-in. It holds no token and no challenge
// token, so nothing that shows or logs it can reveal them.
struct LmAccountState : Record<LmAccountState>
{
    // Whether the portal's address is set (and accepted).
    bool setUp = false;
    // The service in use came from the settings document, not the build:
    // the login page then offers to clear it.
    bool userService = false;
    LmAuthStage stage = LmAuthStage::initializing;
    std::optional<QString> email;
    std::optional<qint64> profileId;
    std::optional<QString> subscriptionId;
    QList<LmSubscription> subscriptions;
    LmLinks links;
    // A sync is running.
    bool busy = false;
    // The text of the last failed sync or import.
    std::optional<QString> lastError;

    static auto fields()
    {
        using namespace rec;
        using A = LmAccountState;
        return rec::FieldList{
            field(&A::setUp, "setUp"),
            field(&A::userService, "userService"),
            field(&A::stage, "stage"),
            field(&A::email, "email"),
            field(&A::profileId, "profileId"),
            field(&A::subscriptionId, "subscriptionId"),
            field(&A::subscriptions, "subscriptions"),
            field(&A::links, "links"),
            field(&A::busy, "busy"),
            field(&A::lastError, "lastError"),
        };
    }
    static constexpr std::string_view typeName = "LmAccountState";
};
REC_EXTERN(LmAccountState);

// The usable subscriptions, latest expiry first, undated ones after all dated
// ones; ties keep the service's order.
[[nodiscard]] QList<LmSubscription> usableSubscriptions(const QList<LmSubscription> &list);
// The first of `usableSubscriptions`, or none.
[[nodiscard]] std::optional<LmSubscription> pickSubscription(const QList<LmSubscription> &list);
// The plan the screens show: none without subscriptions; else the one with
// the chosen id, usable or not; else the pick.
[[nodiscard]] std::optional<LmSubscription> currentSubscription(const LmAccountState &state);

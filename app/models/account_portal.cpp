/*
 * Turns the account portal's JSON into records and chooses which subscription to show. The
 * `fromPortal` readers fetch fields through `member` and `textOrEmpty` and convert them with the
 * `lmapi` functions, so a missing or mistyped field becomes an empty, zero or absent value instead
 * of an error. Links fall back one by one to a given set, for which `defaults` can supply the
 * built-in ones. Selection runs from `currentSubscription` through `pickSubscription` to
 * `usableSubscriptions`, which filters and sorts.
 */
#include "app/models/account_portal.h"

#include "app/foundation/records/record_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

REC_INSTANTIATE(LmUser);
REC_INSTANTIATE(LmSubscription);
REC_INSTANTIATE(LmLinks);
REC_INSTANTIATE(LmAccountState);

namespace {

QString textOrEmpty(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

const Json &member(const Json &object, const char *key)
{
    // A shared null that outlives the call, so a reference to it can be returned. Missing keys and
    // non-objects thus read as JSON null, which the converters treat as absent. Otherwise the
    // reference points into `object`, which must stay alive while it is used.
    static const Json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

} // namespace

namespace lmapi {

std::optional<QString> asNullableString(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto &text = value.get_ref<const std::string &>();
    if (text.empty())
        return std::nullopt;
    return QString::fromStdString(text);
}

qint64 asInt(const Json &value)
{
    // Must come before the integer test, which is also true for unsigned values: 2^63 read as
    // signed would turn negative, whereas here it gives 0.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        return v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? 0 : static_cast<qint64>(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // Truncation drops the fraction toward zero, so 1.9 gives 1 and -1.9 gives -1. NaN and
        // infinity pass through it and are caught by the finite test.
        const double v = std::trunc(value.get<double>());
        // 2^63 itself is out of range; -2^63 is in.
        if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0)
            return 0;
        return static_cast<qint64>(v);
    }
    if (value.is_string()) {
        bool ok = false;
        // The whole text must be a decimal integer: "1024" gives 1024, while "12.5" and "1e3" give
        // 0.
        const qint64 v = QString::fromStdString(value.get<std::string>()).toLongLong(&ok, 10);
        return ok ? v : 0;
    }
    return 0;
}

std::optional<QDateTime> asDate(const Json &value)
{
    const auto text = asNullableString(value);
    if (!text)
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Keeps the instant and changes only its representation: 10:00Z becomes 12:00 on a machine two
    // hours ahead of UTC.
    return parsed.toLocalTime();
}

} // namespace lmapi

LmUser LmUser::fromPortal(const Json &json)
{
    return LmUser{.email = json.is_object() ? textOrEmpty(json, "email") : QString()};
}

LmLoginResult LmLoginResult::fromPortal(const Json &json)
{
    const Json &user = member(json, "user");
    return LmLoginResult{
        .token = lmapi::asNullableString(member(json, "token")),
        .user = user.is_object() ? std::optional(LmUser::fromPortal(user)) : std::nullopt,
        .challengeToken = lmapi::asNullableString(member(json, "challenge_token")),
    };
}

LmSubscription LmSubscription::fromPortal(const Json &json)
{
    if (!json.is_object())
        return {};
    const Json &serves = member(json, "serves_config");
    return LmSubscription{
        .id = textOrEmpty(json, "id"),
        .status = textOrEmpty(json, "status"),
        .planName = textOrEmpty(json, "plan_name"),
        .quotaBytes = lmapi::asInt(member(json, "quota_bytes")),
        .usedBytes = lmapi::asInt(member(json, "used_bytes")),
        .remainingBytes = lmapi::asInt(member(json, "remaining_bytes")),
        .servesConfig = serves.is_boolean() && serves.get<bool>(),
        .expiresAt = lmapi::asDate(member(json, "expires_at")),
        .clashUrl = lmapi::asNullableString(member(json, "clash_url")),
    };
}

LmLinks LmLinks::defaults(const AccountPortalEndpoints &endpoints)
{
    const QString site = endpoints.siteOrigin();
    // Without a site the paths would become bare texts such as "/register", so those links stay
    // empty and only the support channel is filled.
    if (site.isEmpty())
        return LmLinks{.support = endpoints.support.trimmed()};
    return LmLinks{
        .official = site,
        .registerUrl = site + QStringLiteral("/register"),
        .forgotPassword = site + QStringLiteral("/forgot-password"),
        .renew = site + QStringLiteral("/plans"),
        .support = endpoints.support.trimmed(),
    };
}

LmLinks LmLinks::fromPortal(const Json &payload, const LmLinks &fallback)
{
    const Json &urls = member(payload, "urls");
    if (!urls.is_object())
        return fallback;
    const auto pick = [&](const char *key, const QString &otherwise) {
        // An empty text counts as missing here too, so the portal cannot blank a link that has a
        // fallback.
        return lmapi::asNullableString(member(urls, key)).value_or(otherwise);
    };
    return LmLinks{
        .official = pick("official", fallback.official),
        .registerUrl = pick("register", fallback.registerUrl),
        .forgotPassword = pick("forgot_password", fallback.forgotPassword),
        .renew = pick("renew", fallback.renew),
        .support = pick("support", fallback.support),
    };
}

QList<LmSubscription> usableSubscriptions(const QList<LmSubscription> &list)
{
    QList<LmSubscription> usable;
    for (const auto &s : list)
        if (s.isUsable())
            usable.append(s);
    // Two undated entries compare as equal, as the sort's ordering rules require. Expiries of
    // none, 1 May, 1 June come out as 1 June, 1 May, none.
    std::stable_sort(usable.begin(), usable.end(), [](const LmSubscription &a, const LmSubscription &b) {
        if (a.expiresAt && b.expiresAt)
            return *a.expiresAt > *b.expiresAt;
        return a.expiresAt.has_value() && !b.expiresAt.has_value();
    });
    return usable;
}

std::optional<LmSubscription> pickSubscription(const QList<LmSubscription> &list)
{
    const auto usable = usableSubscriptions(list);
    if (usable.isEmpty())
        return std::nullopt;
    return usable.first();
}

std::optional<LmSubscription> currentSubscription(const LmAccountState &state)
{
    if (state.subscriptions.isEmpty())
        return std::nullopt;
    // An id that matches no subscription falls through to the pick, which can still be none when
    // nothing in the list is usable.
    if (state.subscriptionId) {
        for (const auto &s : state.subscriptions)
            if (s.id == *state.subscriptionId)
                return s;
    }
    return pickSubscription(state.subscriptions);
}

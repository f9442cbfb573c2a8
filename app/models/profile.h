#pragma once

#include "app/enum/settings_enums.h"
#include "app/models/clash_config/profile_overrides.h"
#include "app/foundation/records/record.h"
#include "app/models/subscription_info.h"

#include <QList>

#include <chrono>
#include <optional>

// One proxy configuration of the profile list: an imported file, a
// subscription or a custom profile. Its configuration text lives in
// "profiles/<id>.yaml" under the home folder.
struct Profile : Record<Profile>
{
    qint64 id; // never changes after the profile is made
    ProfileType type = ProfileType::file; // never changes after the profile is made
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    QString ageSecretKey;
    std::optional<QDateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    OrderedMap<QString, QString> selectedMap; // group name -> chosen proxy
    OrderedSet<QString> unfoldSet;            // groups shown unfolded
    ExtendType extendType = ExtendType::standard;
    std::optional<qint64> scriptId;
    std::optional<QString> matchTarget;
    std::optional<qint64> order;
    ProfileOverrides overrides;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Profile::id, "id").require(),
            field(&Profile::type, "type"),
            field(&Profile::label, "label"),
            field(&Profile::currentGroupName, "currentGroupName"),
            field(&Profile::url, "url"),
            field(&Profile::ageSecretKey, "ageSecretKey").hidden(),
            field(&Profile::lastUpdateDate, "lastUpdateDate"),
            field(&Profile::autoUpdateDuration, "autoUpdateDuration").require(),
            field(&Profile::subscriptionInfo, "subscriptionInfo"),
            field(&Profile::autoUpdate, "autoUpdate"),
            field(&Profile::selectedMap, "selectedMap"),
            field(&Profile::unfoldSet, "unfoldSet"),
            field(&Profile::extendType, "extendType"),
            field(&Profile::scriptId, "scriptId"),
            field(&Profile::matchTarget, "matchTarget"),
            field(&Profile::order, "order"),
            field(&Profile::overrides, "overrides").readSection(&ProfileOverrides::safeFromJson),
        };
    }
    static constexpr std::string_view typeName = "Profile";

    static constexpr std::chrono::seconds defaultAutoUpdateDuration{86400};

    // A new file profile, or a subscription when `url` is not empty.
    [[nodiscard]] static Profile normal(const std::optional<QString> &label = std::nullopt, const QString &url = {});
    // A new custom profile, made now.
    [[nodiscard]] static Profile custom(const QString &label);

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Fails on a missing `id` or `autoUpdateDuration`; damage inside
    // `overrides` is salvaged and logged.
    [[nodiscard]] static Profile fromJson(const Json &json);

    // Like every record's `copyWith`, but `id` and `type` keep their values.
    template <class F>
    [[nodiscard]] Profile copyWith(F &&change) const
    {
        Profile copy = Record<Profile>::copyWith(std::forward<F>(change));
        copy.id = id;
        copy.type = type;
        return copy;
    }

    // The label to show: the label trimmed, or `defaultLabel` when blank.
    [[nodiscard]] QString realLabel() const;
    // The host of `url` when it is a web address, else the id.
    [[nodiscard]] QString defaultLabel() const;
    // The key under which a running download of this profile is marked.
    [[nodiscard]] QString updatingKey() const;
};
REC_EXTERN(Profile);

// A rule that applies to every profile, switched off in one profile.
struct DisabledRule : Record<DisabledRule>
{
    qint64 profileId;
    qint64 ruleId;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&DisabledRule::profileId, "profileId"),
            field(&DisabledRule::ruleId, "ruleId"),
        };
    }
    static constexpr std::string_view typeName = "DisabledRule";
};
REC_EXTERN(DisabledRule);

// The first profile with the id; nothing for an absent id or when none has it.
[[nodiscard]] std::optional<Profile> getProfile(const QList<Profile> &profiles, std::optional<qint64> id);

// The profile with its label made unique among the other profiles of the
// list (those with another id): trimmed, `defaultLabel` when blank, at most
// 64 characters, and a counter "(n)" when another profile has it.
[[nodiscard]] Profile optimizeLabel(const QList<Profile> &profiles, const Profile &profile);

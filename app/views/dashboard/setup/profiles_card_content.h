#pragma once

// What the profiles card and its picker show, as plain values.
//
// - ProfilesCardContent: the current profile's id, type and label, its
//   usage when its subscription has a total above 0, and whether a second
//   profile exists (the switch button).
// - usedPercentOf: used × 100 / total clamped to 0..100, halves away from
//   zero; the usage's tooltip is "used / total" in traffic units.
// - profilePressOf: what a press opens.
// - ProfilePickerContent: every profile in stored order and the current id.

#include "app/enum/settings_enums.h"
#include "app/models/profile.h"
#include "app/models/subscription_info.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QString>

#include <optional>

struct ProfileUsage
{
    QString text;
    QString tooltip;

    friend bool operator==(const ProfileUsage &, const ProfileUsage &) = default;
};

struct ProfilesCardContent
{
    std::optional<qint64> id;
    ProfileType type = ProfileType::file;
    QString label;
    std::optional<ProfileUsage> usage;
    bool canSwitch = false;
    // The current profile, for the screens a press opens.
    std::optional<Profile> profile;

    friend bool operator==(const ProfilesCardContent &, const ProfilesCardContent &) = default;
};

[[nodiscard]] int usedPercentOf(qint64 used, qint64 total);
// None without a total above 0.
[[nodiscard]] std::optional<ProfileUsage> profileUsageOf(const std::optional<SubscriptionInfo> &info);
[[nodiscard]] ProfilesCardContent profilesCardContent(cells::Ref &ref);

enum class ProfilePress { addProfile, customProfileEditor, detailSheet };
[[nodiscard]] ProfilePress profilePressOf(const ProfilesCardContent &content);

struct ProfilePickerItem
{
    qint64 id = 0;
    QString label;

    friend bool operator==(const ProfilePickerItem &, const ProfilePickerItem &) = default;
};

struct ProfilePickerContent
{
    QList<ProfilePickerItem> items;
    std::optional<qint64> currentId;

    friend bool operator==(const ProfilePickerContent &, const ProfilePickerContent &) = default;
};
[[nodiscard]] ProfilePickerContent profilePickerContent(cells::Ref &ref);

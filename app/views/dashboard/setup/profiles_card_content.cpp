/*
 * Turns the watched profile providers into plain, comparable values for the profiles card and its
 * picker. profilePressOf works on the finished card content alone, so a press needs no provider.
 */
#include "app/views/dashboard/setup/profiles_card_content.h"

#include "app/foundation/text/number_helpers.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"

#include <algorithm>
#include <cmath>

int usedPercentOf(qint64 used, qint64 total)
{
    if (total <= 0)
        return 0;
    // Multiplied as double, so large byte counts can't overflow. 125 of 1000 gives 12.5 and rounds
    // to 13; 1500 of 1000 is clamped to 100.
    const double percent = std::clamp(double(used) * 100 / double(total), 0.0, 100.0);
    return int(std::round(percent));
}

std::optional<ProfileUsage> profileUsageOf(const std::optional<SubscriptionInfo> &info)
{
    // The total is checked here as well, so a missing quota gives no usage at all instead of "0%".
    if (!info || info->total <= 0)
        return std::nullopt;
    const qint64 used = info->upload + info->download;
    return ProfileUsage{
        .text = QString::number(usedPercentOf(used, info->total)) + QLatin1Char('%'),
        .tooltip = NumExt::traffic(double(used)).show() + QStringLiteral(" / ") +
                   NumExt::traffic(double(info->total)).show(),
    };
}

ProfilesCardContent profilesCardContent(cells::Ref &ref)
{
    ProfilesCardContent content;
    // Set before the early return: with two stored profiles and none current, the switch button
    // still shows.
    content.canSwitch =
        ref.watch(profilesProvider.select([](const QList<Profile> &profiles) { return profiles.size() > 1; }));
    const std::optional<Profile> &current = ref.watch(currentProfileProvider);
    if (!current)
        return content;
    // id and profile are set together, which ProfilesCard::press relies on.
    content.id = current->id;
    content.type = current->type;
    content.label = current->realLabel();
    content.usage = profileUsageOf(current->subscriptionInfo);
    content.profile = current;
    return content;
}

ProfilePress profilePressOf(const ProfilesCardContent &content)
{
    if (!content.id)
        return ProfilePress::addProfile;
    return content.type == ProfileType::custom ? ProfilePress::customProfileEditor : ProfilePress::detailSheet;
}

ProfilePickerContent profilePickerContent(cells::Ref &ref)
{
    ProfilePickerContent content;
    for (const Profile &profile : ref.watch(profilesProvider))
        content.items.append({profile.id, profile.realLabel()});
    content.currentId = ref.watch(currentProfileIdProvider);
    return content;
}

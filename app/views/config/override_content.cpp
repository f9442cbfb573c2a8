/*
 * Supplies the non-template parts of the override pages: narrowed watches on the profile, patch
 * and issue cells, the texts that differ between the two kinds of target, and the number check.
 * The templates in the header and the page specs combine them.
 */
#include "app/views/config/override_content.h"

#include "app/models/profile.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/custom_issues.h"
#include "app/providers/state/profile_state.h"

#include "platform/cells/cells.h"

ProfileOverrides watchedProfileOverrides(cells::Ref &ref, qint64 profileId)
{
    // Selects the overrides alone, so the page depends on no other profile field. A missing
    // profile gives nullopt here and the defaults below.
    const std::optional<ProfileOverrides> overrides =
        ref.watch(profileProvider(profileId).select([](const std::optional<Profile> &profile) {
            return profile ? std::optional<ProfileOverrides>(profile->overrides) : std::nullopt;
        }));
    return overrides.value_or(ProfileOverrides{});
}

PatchClashConfig watchedPatchClashConfig(cells::Ref &ref)
{
    return ref.watch(patchClashConfigProvider);
}

CustomIssues watchedDnsIssues(cells::Ref &ref, qint64 profileId)
{
    return ref.watch(
        customProfileIssuesProvider(profileId).select([](const CustomProfileIssues &issues) { return issues.dns; }));
}

CustomIssues watchedNtpIssues(cells::Ref &ref, qint64 profileId)
{
    return ref.watch(
        customProfileIssuesProvider(profileId).select([](const CustomProfileIssues &issues) { return issues.ntp; }));
}

ConfigText patchEntriesText()
{
    // Returns a function rather than a string, so the text is looked up in whichever localizations
    // the caller passes.
    return [](const AppLocalizations &texts) { return texts.overrideEntries(); };
}

ConfigText patchAddEntryText()
{
    return [](const AppLocalizations &texts) { return texts.addOverrideEntry(); };
}

ConfigText profileEntriesText()
{
    return [](const AppLocalizations &texts) { return texts.settingEntries(); };
}

ConfigText profileAddEntryText()
{
    return [](const AppLocalizations &texts) { return texts.addSettingEntry(); };
}

ConfigText profileDescriptionText()
{
    return [](const AppLocalizations &texts) { return texts.profileSettingsDesc(); };
}

std::optional<QString> checkOverrideNumber(const QString &text, const NumberLimits &limits, const QString &label,
                                           const AppLocalizations &texts)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // Parsing fails for empty text, fractions and values beyond 64 bits. With the default limits "
    // 53 " passes as 53, while "-1" and "2147483648" are refused; both bounds themselves are
    // allowed.
    if (!ok || value < limits.minimum || value > limits.maximum)
        return texts.numberTip(label);
    return std::nullopt;
}

/*
 * Describes, as sets of functions, where each kind of override pair is stored, and carries out the
 * writes behind the header's `update` template. That template takes the profile's route when the
 * store has an id, else that of the general settings. Both routes work out the next value in full
 * before they hand the cell a change.
 */
#include "app/actions/overrides_action.h"

#include "app/models/profile.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"

#include "platform/cells/cells.h"

OverrideStore<DnsOverrideKey, Dns> patchDnsStore()
{
    return {.profileId = std::nullopt,
            .readProfile = &profileDns,
            .writeProfile = &setProfileDns,
            .readPatch = &patchDns,
            .writePatch = &setPatchDns};
}

OverrideStore<DnsOverrideKey, Dns> profileDnsStore(qint64 profileId)
{
    // Only the id differs from the general store. `update` tests the id first, so the general
    // settings' functions copied along are not called for this store.
    OverrideStore<DnsOverrideKey, Dns> store = patchDnsStore();
    store.profileId = profileId;
    return store;
}

OverrideStore<NtpOverrideKey, Ntp> profileNtpStore(qint64 profileId)
{
    // The empty pair of functions is not reached while the id is set; `update` would write nothing
    // for a store with neither.
    return {.profileId = profileId,
            .readProfile = &profileNtp,
            .writeProfile = &setProfileNtp,
            .readPatch = {},
            .writePatch = {}};
}

OverrideStore<TunOverrideKey, ProfileTun> profileTunStore(qint64 profileId)
{
    return {.profileId = profileId,
            .readProfile = &profileTun,
            .writeProfile = &setProfileTun,
            .readPatch = {},
            .writePatch = {}};
}

OverrideStore<SnifferOverrideKey, Sniffer> profileSnifferStore(qint64 profileId)
{
    return {.profileId = profileId,
            .readProfile = &profileSniffer,
            .writeProfile = &setProfileSniffer,
            .readPatch = {},
            .writePatch = {}};
}

void OverridesAction::updateProfileOverrides(qint64 id,
                                             const std::function<ProfileOverrides(const ProfileOverrides &)> &rewrite)
{
    const std::optional<Profile> profile = getProfile(_container.read(profilesProvider), id);
    if (!profile)
        return;
    // The step runs here, before anything is written, so its error reaches
    // the caller with the profile untouched.
    const ProfileOverrides next = rewrite(profile->overrides);
    // A step that changes nothing ends here, without an update of the profiles cell.
    if (next == profile->overrides)
        return;
    // Only the overrides are replaced in the profile handed in at the write; its other fields are
    // kept. `next` is captured by value, so the closure does not lean on this frame.
    _container.notifier(profilesProvider).updateProfile(id, [next](const Profile &current) {
        return current.copyWith([&](Profile &p) { p.overrides = next; });
    });
}

void OverridesAction::updatePatch(const std::function<PatchClashConfig(const PatchClashConfig &)> &rewrite)
{
    // The step runs here, outside the cell's update, so its error leaves the settings as they
    // were; the closure below ignores its argument and returns the finished value.
    const PatchClashConfig next = rewrite(_container.read(patchClashConfigProvider));
    _container.notifier(patchClashConfigProvider).update([next](const PatchClashConfig &) { return next; });
}

const cells::Provider<std::shared_ptr<OverridesAction>> overridesActionProvider{
    "overridesActionProvider",
    [](cells::Ref &ref) { return std::make_shared<OverridesAction>(ref.container()); }, cells::Lifetime::keepAlive};

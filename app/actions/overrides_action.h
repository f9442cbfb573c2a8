#pragma once

// Writes override entries: one step from the current pair to the next, run
// on the pair stored where the target says and written back there.

#include "app/models/clash_config/override_pair.h"
#include "platform/cells/provider.h"

#include <functional>
#include <memory>
#include <optional>

// Where one kind of pair is stored: in one profile's overrides, or (without
// a profile id) in the general settings.
template <class Key, class Section>
struct OverrideStore
{
    using Pair = OverridePair<Key, Section>;

    std::optional<qint64> profileId;
    std::function<Pair(const ProfileOverrides &)> readProfile;
    // The general settings' read and write; none for a section that has
    // no general form.
    std::function<ProfileOverrides(const ProfileOverrides &, const Pair &)> writeProfile;
    std::function<Pair(const PatchClashConfig &)> readPatch;
    std::function<PatchClashConfig(const PatchClashConfig &, const Pair &)> writePatch;
};

// The two DNS stores.
[[nodiscard]] OverrideStore<DnsOverrideKey, Dns> patchDnsStore();
[[nodiscard]] OverrideStore<DnsOverrideKey, Dns> profileDnsStore(qint64 profileId);
// A profile's NTP; it has no general form.
[[nodiscard]] OverrideStore<NtpOverrideKey, Ntp> profileNtpStore(qint64 profileId);
[[nodiscard]] OverrideStore<TunOverrideKey, ProfileTun> profileTunStore(qint64 profileId);
[[nodiscard]] OverrideStore<SnifferOverrideKey, Sniffer> profileSnifferStore(qint64 profileId);

class OverridesAction : public std::enable_shared_from_this<OverridesAction>
{
public:
    explicit OverridesAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~OverridesAction() = default;
    OverridesAction(const OverridesAction &) = delete;
    OverridesAction &operator=(const OverridesAction &) = delete;

    // Runs `step` on the current pair at once and writes its result: for a
    // profile through the profiles cell (nothing for a missing profile),
    // else as one update of the general settings. An error of the step
    // reaches the caller, and nothing is written.
    template <class Key, class Section>
    void update(const OverrideStore<Key, Section> &store,
                const std::function<OverridePair<Key, Section>(const OverridePair<Key, Section> &)> &step)
    {
        if (store.profileId) {
            updateProfileOverrides(*store.profileId, [&](const ProfileOverrides &overrides) {
                return store.writeProfile(overrides, step(store.readProfile(overrides)));
            });
            return;
        }
        if (!store.readPatch || !store.writePatch)
            return;
        updatePatch(
            [&](const PatchClashConfig &config) { return store.writePatch(config, step(store.readPatch(config))); });
    }

private:
    void updateProfileOverrides(qint64 id, const std::function<ProfileOverrides(const ProfileOverrides &)> &rewrite);
    void updatePatch(const std::function<PatchClashConfig(const PatchClashConfig &)> &rewrite);

    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<OverridesAction>> overridesActionProvider;

/*
 * Derives read-only views of the profile list by watching other cells and selecting from them, so
 * a view keeps no state of its own. Lookups by id share one selector, and the extension type
 * builds on the single-profile cell rather than on the list. Provider names come from one of two
 * sources, picked by kind: the managed rule providers or the label map of ordinary profiles. The
 * parsed configuration is the asynchronous view, and it reads its inputs instead of watching them.
 */
#include "app/providers/state/profile_state.h"

#include "app/foundation/text/text_helpers.h"
#include "app/common/tasks/clash_config_task.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/derived_sources.h"

namespace profile_state_detail {

// The selector captures the id by value because it is run after this function has returned.
auto profileWithId(std::optional<qint64> id)
{
    return [id](const QList<Profile> &profiles) { return getProfile(profiles, id); };
}

OrderedSet<QString> labelsOf(const cells::AsyncValue<QList<ClashProvider>> &list)
{
    OrderedSet<QString> labels;
    if (const QList<ClashProvider> *providers = list.valueOrNull()) {
        for (const ClashProvider &provider : *providers)
            labels.insert(provider.label);
    }
    return labels;
}

QCoro::Task<ClashConfig> readClashConfig(cells::Ref &ref, qint64 id)
{
    // Uses `read`, not `watch`, so a later change to the profile does not start this computation
    // again.
    const std::optional<Profile> profile = ref.read(profileProvider(id));
    if (profile && profile->type == ProfileType::custom)
        co_return ClashConfig{};
    const ProfileConfigReader reader = ref.read(profileConfigReaderProvider);
    const JsonMap map = co_await reader(id);
    // The cell may have been disposed while the reader was suspended. Stopping here avoids parsing
    // a map whose result no watcher takes.
    if (!ref.mounted())
        co_return ClashConfig{};
    co_return co_await clashConfigTask(map);
}

} // namespace profile_state_detail

using namespace profile_state_detail;

const cells::Provider<ProfilesState> profilesStateProvider{"profilesStateProvider", [](cells::Ref &ref) {
    return ProfilesState{.profiles = ref.watch(profilesProvider),
                         .currentProfileId = ref.watch(currentProfileIdProvider)};
}};

const cells::Provider<std::optional<Profile>> currentProfileProvider{
    "currentProfileProvider", [](cells::Ref &ref) {
        const std::optional<qint64> id = ref.watch(currentProfileIdProvider);
        return ref.watch(profilesProvider.select(profileWithId(id)));
    }};

const cells::ProviderFamily<std::optional<Profile>, std::optional<qint64>> profileProvider{
    "profileProvider", [](cells::Ref &ref, const std::optional<qint64> &id) {
        return ref.watch(profilesProvider.select(profileWithId(id)));
    }};

const cells::ProviderFamily<ExtendType, qint64> extendTypeProvider{
    "extendTypeProvider", [](cells::Ref &ref, const qint64 &id) {
        // Selecting just the type keeps other edits, such as a new label, from reaching those who
        // watch it.
        return ref.watch(profileProvider(id).select([](const std::optional<Profile> &profile) {
            return profile ? profile->extendType : ExtendType::standard;
        }));
    }};

const cells::FutureProviderFamily<ClashConfig, qint64> clashConfigProvider{
    "clashConfigProvider", [](cells::Ref &ref, const qint64 &id) { return readClashConfig(ref, id); }};

const cells::Provider<OrderedMap<QString, qint64>> profileProvidersProvider{
    "profileProvidersProvider", [](cells::Ref &ref) {
        OrderedMap<QString, qint64> out;
        for (const Profile &profile : ref.watch(profilesProvider)) {
            if (profile.type == ProfileType::custom)
                continue;
            out.insert(StringNullExt::takeFirstValid(profile.label, {profile.defaultLabel()}), profile.id);
        }
        return out;
    }};

const cells::ProviderFamily<OrderedSet<QString>, ProviderKind> appProviderNamesProvider{
    "appProviderNamesProvider", [](cells::Ref &ref, const ProviderKind &kind) {
        if (kind == ProviderKind::rule) {
            // The list is reduced to its label set inside the selector, so what is compared
            // between updates is the set, not the providers.
            return ref.watch(ruleProviderListProvider.select([](const cells::AsyncValue<QList<ClashProvider>> &list) {
                return SelectValue<OrderedSet<QString>>{labelsOf(list)};
            })).value;
        }
        return ref.watch(profileProvidersProvider.select([](const OrderedMap<QString, qint64> &providers) {
            return SelectValue<OrderedSet<QString>>{OrderedSet<QString>::from(providers.keys())};
        })).value;
    }};

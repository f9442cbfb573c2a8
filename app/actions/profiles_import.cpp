// The custom-profile import and the questions the editor asks before it
// deletes something.

#include "app/actions/profiles_action.h"

#include "app/common/files/profile_file.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/base/snowflake.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/database.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/name_references.h"
#include "app/models/profile.h"
#include "app/models/rule_provider.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/resources_action.h"
#include "app/providers/clash_providers.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/proxy_dialers.h"
#include "app/providers/proxy_groups.h"
#include "app/providers/rules.h"
#include "app/providers/state/custom_import.h"
#include "app/state/global_state.h"

#include <QHash>

#include <functional>

namespace profiles_import_detail {

// The reference belongs to the optimistic store, whose database pointer must be set. Callers keep
// the reference across their awaits, so the database has to outlive the command.
const Database &databaseOf(cells::ProviderContainer &container)
{
    return *container.read(optimisticStoreProvider).database;
}

// One download of the import, reported under its label.
struct DownloadJob
{
    // The name shown for the job when its download fails.
    QString label;
    // Starts the download when called, not when the job is made, so the batch decides how many run
    // together.
    std::function<QCoro::Task<>()> run;
};

// A profile without any hits has no entry in the map and gives an empty list.
QList<QString> namesOf(const QHash<qint64, QSet<QString>> &targets, qint64 profileId)
{
    const QSet<QString> names = targets.value(profileId);
    return QList<QString>(names.cbegin(), names.cend());
}

// Profile id to the names among `names` that its rules and its dialer links
// target, read at the same time.
struct Targets
{
    QHash<qint64, QSet<QString>> rules;
    QHash<qint64, QSet<QString>> dialers;
};

// Finds, for all profiles at once, which of the names their rules and dialer links point at.
// Callers then pick out their profile with namesOf and do not have to query again for each.
QCoro::Task<Targets> targetsNaming(const Database *db, QSet<QString> names)
{
    const RulesDao rulesDao(*db);
    const ProxyDialersDao dialersDao(*db);
    // Both reads are started before the first is awaited, so they can overlap. The DAO objects are
    // locals of this frame and stay in place until both reads have ended.
    auto ruleRead = rulesDao.targetsNaming(names);
    auto dialerRead = dialersDao.targetsNaming(names);
    Targets out;
    out.rules = co_await std::move(ruleRead);
    out.dialers = co_await std::move(dialerRead);
    co_return out;
}

// Saves a proxy provider whose content was written in the imported file itself. It passes the same
// check as a download, with the profile's age key, and takes the place of a download for that
// entry.
QCoro::Task<> saveInlineProvider(cells::ProviderContainer *container, Profile profile, QByteArray content)
{
    CoreController *core = container->read(coreHandlerProvider);
    const ProfileValidator validator = [core](QString path, QString ageSecretKey) {
        return core->validateProfile(std::move(path), std::move(ageSecretKey));
    };
    const Profile saved = co_await profilefile::saveFile(profile, content, validator);
    // The row was stored when the import began. It is stored again because saveFile returns the
    // profile in its state after the save.
    container->notifier(profilesProvider).put(saved);
}

} // namespace profiles_import_detail

// Collects what the app already holds, hands it with the bytes to the reader on a worker thread,
// and turns a refusal into a text for the user. Nothing is stored here; importCustomProfile does
// that with the result.
QCoro::Task<CustomProfileImport> ProfilesAction::readCustomImport(qint64 profileId, QByteArray bytes)
{
    const Database &db = profiles_import_detail::databaseOf(_container);
    const ClashProvidersDao providersDao(db);
    const NonNullSelectable<ClashProvider> providersQuery = providersDao.query();
    const CustomProxiesDao proxiesDao(db);
    const NonNullSelectable<CustomProxy> proxiesQuery = proxiesDao.query();
    const ProxyGroupsDao groupsDao(db);
    const Query<QString> namesQuery = groupsDao.names(profileId);
    // The three reads are started together and awaited one after another below, so the wait is
    // about that of the slowest. The queries are named locals, so they exist until their reads are
    // done.
    auto providersRead = providersQuery.get();
    auto proxiesRead = proxiesQuery.get();
    auto namesRead = namesQuery.get();
    const QList<ClashProvider> providers = co_await std::move(providersRead);
    const QList<CustomProxy> proxies = co_await std::move(proxiesRead);
    const QList<QString> groupNames = co_await std::move(namesRead);

    // The worker gets a snapshot by value. It can then compare names and sources without reading
    // cells or the database from another thread.
    CustomImportArgs args;
    args.bytes = bytes;
    args.app.groupNames = OrderedSet<QString>::from(groupNames);
    for (const Profile &profile : _container.read(profilesProvider)) {
        // Both forms are noted as taken, since the stored label and the one shown by realLabel can
        // differ.
        args.app.profileLabels.insert(profile.label);
        args.app.profileLabels.insert(profile.realLabel());
        if (profile.type == ProfileType::url)
            args.app.profileSources.insert(CustomImportSource{.ageSecretKey = profile.ageSecretKey, .url = profile.url},
                                           profile.realLabel());
    }
    for (const CustomProxy &proxy : proxies)
        args.app.proxies.append(proxy.definition);
    for (const ClashProvider &provider : providers) {
        args.app.ruleProviderLabels.insert(provider.label);
        // A provider without a remote address gives its label alone, as there is no URL to
        // recognise it by.
        if (provider.isRemote())
            args.app.ruleProviderSources.insert(CustomImportSource{.url = provider.url}, provider.label);
    }

    // The refusal is copied out of the handler and turned into a message below. Other exceptions
    // are not caught and reach the caller as they are.
    std::optional<CustomImportException> refused;
    CustomProfileImport result;
    try {
        result = co_await readCustomProfileImportTask(args);
    } catch (const CustomImportException &e) {
        refused = e;
    }
    if (!refused)
        co_return result;
    switch (refused->issue()) {
    case CustomImportIssue::unreadable:
        throw MessageException(lookupMessage(QStringLiteral("importConfigInvalid")));
    case CustomImportIssue::ruleType:
    case CustomImportIssue::ruleText: {
        // The two rule issues share a message form and differ in the reason. For ruleType the user
        // sees the failing key followed by the text of "ruleTextInvalid".
        const QString reason = refused->issue() == CustomImportIssue::ruleType ? QStringLiteral("ruleTextInvalid")
                                                                               : QStringLiteral("ruleTextNotWritable");
        throw MessageException(lookupMessage(QStringLiteral("failedItem"), {refused->key(), lookupMessage(reason)}));
    }
    // This issue carries its own detail, which is shown as it stands after the key, while the rule
    // issues look up their reason. Leaving the switch leads to that shared throw.
    case CustomImportIssue::entry:
        break;
    }
    throw MessageException(lookupMessage(QStringLiteral("failedItem"), {refused->key(), refused->detail()}));
}

// Stores the whole import first and downloads afterwards. Between the await below and the batch at
// the end there is no other await, so no other work on this thread sees a half-stored import.
// Providers are stored before the groups and rules that can name them, and proxies before the
// dialer links that need their ids.
QCoro::Task<> ProfilesAction::importCustomProfile(qint64 profileId, CustomProfileImport data)
{
    cells::ProviderContainer *container = &_container;
    // The lists stay loaded while the import stores into them.
    const cells::Subscription keepProxies = _container.listen(customProxiesProvider, [](const auto &) {});
    // Held in a named local to the end of the function. A temporary would end its subscription at
    // once and let the list be dropped while the jobs still write to it.
    const cells::Subscription keepProviders = _container.listen(clashProvidersProvider, [](const auto &) {});
    (void)co_await _container.future(customProxiesProvider);

    QList<profiles_import_detail::DownloadJob> proxyJobs;
    Profiles &profiles = _container.notifier(profilesProvider);
    for (const CustomImportProvider &entry : std::as_const(data.proxyProviders)) {
        const Profile made =
            Profile::normal(entry.label, entry.url).copyWith([&](Profile &p) { p.ageSecretKey = entry.ageSecretKey; });
        // Labelled against the list and put at once, so the next entry is labelled against a list
        // that already holds this one. The job keeps this version, with its final label.
        const Profile profile = profiles.labeled(made);
        profiles.put(profile);
        // An entry without a URL brings its content along and is saved from it. The content is
        // captured as UTF-8 bytes, so the job does not refer back to `data`.
        if (entry.url.isEmpty()) {
            proxyJobs.append({profile.label, [container, profile, content = entry.content.toUtf8()] {
                                  return profiles_import_detail::saveInlineProvider(container, profile, content);
                              }});
        } else {
            // This lambda is a coroutine, and its captures live in the closure held by the job,
            // not in the coroutine's frame. They are all read before its one suspension; a use
            // added after the co_await would need the job to be alive still.
            proxyJobs.append({profile.label, [container, profile]() -> QCoro::Task<> {
                                  const UpdateProfileOptions options{.showLoading = true};
                                  // The action is fetched from the container when the job runs and
                                  // held by a shared pointer, which keeps it alive during the
                                  // update.
                                  const std::shared_ptr<ProfilesAction> action =
                                      container->read(profilesActionProvider);
                                  co_await action->updateProfile(profile, options);
                              }});
        }
    }

    QList<profiles_import_detail::DownloadJob> ruleJobs;
    for (const CustomImportProvider &entry : std::as_const(data.ruleProviders)) {
        const ClashProvider provider = ClashProvider::create(entry.label, entry.url);
        // Stored before its content has arrived, so a failed download leaves the provider listed
        // and its update can be tried again.
        _container.notifier(clashProvidersProvider).put(provider);
        if (entry.url.isEmpty()) {
            ruleJobs.append(
                {provider.label, [container, provider, content = entry.content.toUtf8()]() -> QCoro::Task<> {
                     // The options are a local of the coroutine, so the content they hold lasts
                     // until putProvider has finished.
                     const PutProviderOptions options{.content = content};
                     const std::shared_ptr<ClashProvidersAction> action = container->read(clashProvidersActionProvider);
                     (void)co_await action->putProvider(provider, options);
                 }});
        } else {
            // A plain lambda this time: it passes the provider on and returns the task of the
            // resources action, leaving nothing of its own to keep alive.
            ruleJobs.append({provider.label, [container, provider] {
                                 return container->read(resourcesActionProvider)->updateRuleProvider(provider);
                             }});
        }
    }

    QList<CustomProxy> proxies;
    // The imported definitions carry no row id, so each gets a new one here.
    for (const JsonMap &definition : std::as_const(data.proxies))
        proxies.append(CustomProxy{.id = Snowflake::shared().id(), .definition = definition});
    CustomProxies &customProxies = _container.notifier(customProxiesProvider);
    customProxies.putAll(proxies);
    QHash<QString, qint64> proxyIds;
    // The ids are read back from the stored list and not from `proxies`, so a dialer link can also
    // attach to a proxy that was there before the import.
    for (const CustomProxy &proxy : customProxies.value())
        proxyIds.insert(proxy.name(), proxy.id);

    QList<ProxyGroup> groups;
    for (const ProxyGroup &group : std::as_const(data.groups))
        groups.append(group.copyWith([](ProxyGroup &g) { g.id = Snowflake::shared().id(); }));
    _container.notifier(proxyGroupsProvider(profileId)).setAll(groups);

    QList<Rule> rules;
    for (const Rule &rule : std::as_const(data.rules))
        rules.append(rule.copyWith([](Rule &r) { r.id = Snowflake::shared().id(); }));
    _container.notifier(profileRulesProvider(profileId)).setAll(rules);

    // A link whose proxy is neither imported nor stored has nothing to hang on.
    DialerMap dialers;
    // The link turns from name-to-name into id-to-name. If proxy "a" has id 5 and dials through
    // "b", the entry stored is 5 to "b"; the dialer stays a name because it can be a group as
    // well.
    data.dialers.forEach([&](const QString &proxy, const QString &dialer) {
        const auto found = proxyIds.constFind(proxy);
        if (found != proxyIds.cend())
            dialers.insert(found.value(), dialer);
    });
    _container.notifier(proxyDialersProvider(profileId)).setAll(dialers);

    // The change is applied to the profile as the list holds it and sets the overrides alone, so
    // its other fields are kept. The overrides are captured by value and do not depend on `data`.
    profiles.updateProfile(profileId, [overrides = data.overrides](const Profile &profile) {
        return profile.copyWith([&](Profile &p) { p.overrides = overrides; });
    });

    // Proxy and rule downloads form a single batch, so they share its limit and its one report of
    // failures. A failed download takes back nothing that was stored above.
    QList<profiles_import_detail::DownloadJob> jobs = proxyJobs + ruleJobs;
    const auto run = [](const profiles_import_detail::DownloadJob &job) { return job.run(); };
    const auto labelOf = [](const profiles_import_detail::DownloadJob &job) { return job.label; };
    co_await globalState().batchRun(std::move(jobs), run, labelOf, std::nullopt);
}

// Lists the profiles to name in a warning before `profile` is deleted. References are by label, so
// the search uses realLabel, the same form that readCustomImport gives as a source's name.
QCoro::Task<QList<Profile>> ProfilesAction::providerUsers(Profile profile)
{
    if (profile.type == ProfileType::custom)
        co_return QList<Profile>();
    const std::shared_ptr<ClashProvidersAction> ruleSets = _container.read(clashProvidersActionProvider);
    const QString label = profile.realLabel();
    QList<Profile> users = co_await ruleSets->profilesReferencing(ProviderKind::proxy, label);
    // The profile goes away together with its own references, so it does not count as a user of
    // itself.
    users.removeIf([&](const Profile &user) { return user.id == profile.id; });
    co_return users;
}

QCoro::Task<QList<Profile>> ProfilesAction::proxyUsers(QSet<QString> names)
{
    const Database &db = profiles_import_detail::databaseOf(_container);
    // Read once for all profiles, with the full set of names. The loop narrows the result down for
    // each profile.
    const profiles_import_detail::Targets targets = co_await profiles_import_detail::targetsNaming(&db, names);

    const ProxyGroupsDao groupsDao(db);
    QList<Profile> users;
    // A copy of the list, as the loop awaits a query for each custom profile and the list may
    // change during that time.
    const QList<Profile> profiles = _container.read(profilesProvider);
    for (const Profile &profile : profiles) {
        if (profile.type != ProfileType::custom)
            continue;
        const Query<ProxyGroup> groupsQuery = groupsDao.query(profile.id);
        const QList<ProxyGroup> groups = co_await groupsQuery.get();
        // A group of the same name stands for the proxy in this profile.
        QSet<QString> remaining = names;
        // With the names {A, B} and a group called A in this profile, only B is left to look for:
        // a rule that targets A means the group here, not the proxy.
        for (const ProxyGroup &group : groups)
            remaining.remove(group.name);
        // The four places that can hold a name are looked at together: dialer links, group
        // members, overrides and rules. If `remaining` is empty the result is empty too, and the
        // profile is not listed.
        const OrderedSet<QString> inUse = proxyNamesInUse(
            OrderedSet<QString>::from(remaining), profiles_import_detail::namesOf(targets.dialers, profile.id), groups,
            profile.overrides, profiles_import_detail::namesOf(targets.rules, profile.id));
        if (!inUse.isEmpty())
            users.append(profile);
    }
    co_return users;
}

// Splits the profile's groups into those to delete and those that stay, then looks for references
// from what stays. If A contains B, deleting both does not report B on account of A, while
// deleting B alone does.
QCoro::Task<QSet<QString>> ProfilesAction::groupsInUse(qint64 profileId, QSet<qint64> groupIds)
{
    const Database &db = profiles_import_detail::databaseOf(_container);
    const ProxyGroupsDao groupsDao(db);
    const Query<ProxyGroup> groupsQuery = groupsDao.query(profileId);
    const QList<ProxyGroup> groups = co_await groupsQuery.get();
    QSet<QString> candidates;
    QList<ProxyGroup> staying;
    for (const ProxyGroup &group : groups) {
        if (groupIds.contains(group.id))
            candidates.insert(group.name);
        else
            staying.append(group);
    }
    // Ids that match no group of this profile, or an empty set, end here without the second read.
    if (candidates.isEmpty())
        co_return QSet<QString>();

    const profiles_import_detail::Targets targets = co_await profiles_import_detail::targetsNaming(&db, candidates);

    // Stays at its defaults when the profile is not in the list, so the overrides then add no
    // references and the groups and rules still count.
    ProfileOverrides overrides;
    for (const Profile &profile : _container.read(profilesProvider)) {
        if (profile.id == profileId)
            overrides = profile.overrides;
    }
    // `staying` is passed and not `groups`: with the full list, a reference from a group that is
    // being deleted too would block the deletion.
    const OrderedSet<QString> inUse = proxyNamesInUse(
        OrderedSet<QString>::from(candidates), profiles_import_detail::namesOf(targets.dialers, profileId), staying,
        overrides, profiles_import_detail::namesOf(targets.rules, profileId));
    co_return QSet<QString>(inUse.begin(), inUse.end());
}

/*
 * Stores, compiles, refreshes and deletes rule providers, and asks for the current profile to be
 * applied again when it refers to what changed. An edit reads the stored row, lets the core
 * compile, reads the row again to notice a concurrent change, writes it through the notifier and
 * then checks the references. Preparing and syncing write through the database instead. The longer
 * coroutines hold shared_from_this(), so the action must be owned by a shared_ptr, and a shared
 * flag tells them after a suspension that the container is gone.
 */
#include "app/actions/clash_providers_action.h"

#include "app/common/files/file_ops.h"
#include "app/common/files/rule_provider_files.h"
#include "app/foundation/text/common_print.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/database/database.h"
#include "app/database/model_mapping.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/models/clash_config/name_references.h"
#include "app/models/core_results.h"
#include "app/models/profile.h"
#include "app/actions/run_control.h"
#include "app/providers/clash_providers.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"
#include "app/providers/state/profile_state.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <stdexcept>

// Lets the provider's factory below reach the action's flag. It hands out a shared pointer, so the
// flag can outlive the action.
struct ClashProvidersActionAccess
{
    static std::shared_ptr<bool> gone(const ClashProvidersAction &action) { return action._gone; }
};

const cells::Provider<std::shared_ptr<ClashProvidersAction>> clashProvidersActionProvider{
    "clashProvidersActionProvider",
    [](cells::Ref &ref) {
        auto action = std::make_shared<ClashProvidersAction>(ref.container());
        // Captures the flag and not the action, so disposal neither keeps the action alive nor
        // depends on it. A coroutine still suspended then keeps the action through its own `self`,
        // and finds the flag set when it goes on.
        ref.onDispose([gone = ClashProvidersActionAccess::gone(*action)] { *gone = true; });
        return action;
    },
    cells::Lifetime::keepAlive};

namespace clash_providers_action_detail {

const Database &databaseOf(cells::ProviderContainer &container)
{
    return *container.read(optimisticStoreProvider).database;
}

// Gives a copy of the first match, or nothing when no row has the id; putProvider takes the latter
// as a new or a deleted provider.
std::optional<ClashProvider> withId(const QList<ClashProvider> &providers, qint64 id)
{
    for (const ClashProvider &provider : providers) {
        if (provider.id == id)
            return provider;
    }
    return std::nullopt;
}

// The source and compiled files; a file that cannot go is logged: the
// callers' own outcome is already decided.
QCoro::Task<> deleteFiles(ClashProvider provider)
{
    std::exception_ptr failure;
    try {
        // Both paths are worked out before the first deletion, so a failure to find either one
        // deletes nothing.
        const QString path = co_await ClashProviderExt::path(provider);
        const QString compiled = co_await ClashProviderExt::compiledPath(provider);
        co_await safeDelete(path);
        co_await safeDelete(compiled);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        commonPrint().log(QStringLiteral("delete rule set files ") + provider.label + QStringLiteral(": ")
                              + compactError(failure),
                          LogLevel::warning);
}

// Deletes the files once the row is gone from the table. The database runs
// statements in submission order, so this read sees the outcome of the
// removal started just before it: a rolled-back removal keeps the files.
QCoro::Task<> deleteFilesAfterRemoval(const Database *db, ClashProvider provider)
{
    std::exception_ptr failure;
    bool gone = false;
    try {
        const ClashProvidersDao dao(*db);
        const Query<QString> namesQuery = dao.fileNames();
        const QList<QString> names = co_await namesQuery.get();
        // Asks for the file name and not the id: if another row still uses the same file, the file
        // stays.
        gone = !names.contains(provider.fileName());
    } catch (...) {
        failure = std::current_exception();
    }
    // Without an answer from the table it is unknown whether the row is gone, so the files are
    // kept.
    if (failure) {
        commonPrint().log(QStringLiteral("delete rule set ") + provider.label + QStringLiteral(": ")
                              + compactError(failure),
                          LogLevel::warning);
        co_return;
    }
    if (gone)
        co_await deleteFiles(provider);
}

// Stops at the first common name. An empty list or an empty set gives false.
bool intersects(const QList<QString> &names, const QSet<QString> &labels)
{
    for (const QString &name : names) {
        if (labels.contains(name))
            return true;
    }
    return false;
}

// One rule can name several rule sets, so each rule's names are collected first and then compared;
// the first hit decides.
bool rulesReferTo(const QList<Rule> &rules, const QSet<QString> &labels)
{
    for (const Rule &rule : rules) {
        if (intersects(RuleReferences::ruleSets(rule), labels))
            return true;
    }
    return false;
}

bool overridesReferTo(const ProfileOverrides &overrides, const QSet<QString> &labels)
{
    for (const QString &name : ProfileOverridesReferences::ruleSets(overrides)) {
        if (labels.contains(name))
            return true;
    }
    return false;
}

} // namespace clash_providers_action_detail

// To be called before `_container` is used after a suspension: the container is held by reference,
// and the flag is what tells whether it can still be read.
void ClashProvidersAction::ensureContainer() const
{
    if (*_gone)
        throw std::runtime_error("the rule providers' state is gone");
}

QCoro::Task<std::optional<ClashProvider>> ClashProvidersAction::_storedRow(qint64 id)
{
    ensureContainer();
    const cells::AsyncValue<QList<ClashProvider>> held = _container.read(clashProvidersProvider);
    // The held list is used only when it is settled. While it is loading it may lag behind the
    // table, so the database is asked instead.
    if (held.hasValue() && !held.isLoading())
        co_return clash_providers_action_detail::withId(*held.valueOrNull(), id);
    const ClashProvidersDao dao(clash_providers_action_detail::databaseOf(_container));
    const NonNullSelectable<ClashProvider> query = dao.query();
    const QList<ClashProvider> rows = co_await query.get();
    co_return clash_providers_action_detail::withId(rows, id);
}

// Only the returned copy carries the new behavior and format; the row is not written here. Callers
// compare the copy with what they passed in to see whether a write is needed.
QCoro::Task<ClashProvider> ClashProvidersAction::_compile(ClashProvider provider, bool fetch)
{
    const QString path = co_await ClashProviderExt::path(provider);
    // The folder has to exist before the core is asked to work on a file in it.
    fileops::makeOwnerOnlyDirs(QFileInfo(path).absolutePath());
    CoreController *core = _container.read(coreHandlerProvider);
    // An empty address makes the core compile the file already on disk; an address makes it fetch
    // the set first.
    const QString url = fetch ? provider.url : QString();
    const QString name = provider.fileName();
    const auto [behavior, format] = co_await core->compileRuleSet(name, url);
    const ClashProvider compiled = provider.copyWith([&, behavior = behavior, format = format](ClashProvider &p) {
        p.behavior = behavior;
        p.format = format;
    });
    // When this run gave no compiled set, one left from an earlier run is deleted, as it would
    // otherwise stand in for the newer source.
    if (!compiled.isCompiled()) {
        const QString compiledPath = co_await ClashProviderExt::compiledPath(compiled);
        co_await safeDelete(compiledPath);
    }
    co_return compiled;
}

// Works on staged names so that a text the core rejects leaves the live files as they were. For a
// file named x, the text goes to x.new, the core leaves x.new.mrs, and both are renamed once the
// core has answered.
QCoro::Task<ClashProvider> ClashProvidersAction::_compileContent(ClashProvider provider, QByteArray content)
{
    const QString path = co_await ClashProviderExt::path(provider);
    const QString staging = path + QStringLiteral(".new");
    const QString stagingCompiled = staging + QStringLiteral(".mrs");
    fileops::makeOwnerOnlyDirs(QFileInfo(path).absolutePath());

    std::optional<ClashProvider> compiled;
    std::exception_ptr failure;
    try {
        fileops::writeFileAtomicallyNow(staging, content);
        CoreController *core = _container.read(coreHandlerProvider);
        // Must carry the same suffix as `staging`, since the core is given a file name and not a
        // path.
        const QString name = provider.fileName() + QStringLiteral(".new");
        const QString noUrl;
        const auto [behavior, format] = co_await core->compileRuleSet(name, noUrl);
        compiled = provider.copyWith([&, behavior = behavior, format = format](ClashProvider &p) {
            p.behavior = behavior;
            p.format = format;
        });
        const QString compiledPath = co_await ClashProviderExt::compiledPath(*compiled);
        // A core that could not compile the set leaves no staged file; an
        // older compiled file must not stand in for the new text then.
        if (compiled->isCompiled() && QFileInfo::exists(stagingCompiled))
            fileops::renameNow(stagingCompiled, compiledPath);
        else
            co_await safeDelete(compiledPath);
        // The new text takes the live name only after the core has accepted it and the compiled
        // file has been dealt with.
        fileops::renameNow(staging, path);
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs after success and failure alike. After success the renames have already taken the
    // staged names away; after a failure this removes what was left half done.
    std::exception_ptr cleanup;
    try {
        co_await safeDelete(staging);
        co_await safeDelete(stagingCompiled);
    } catch (...) {
        cleanup = std::current_exception();
    }
    // The compile error comes first: it tells the caller why the content was refused, while a
    // clean-up error matters only when everything else worked.
    if (failure)
        std::rethrow_exception(failure);
    if (cleanup)
        std::rethrow_exception(cleanup);
    // Has a value here, because each way past the two rethrows went through the assignment above.
    co_return *compiled;
}

QCoro::Task<ClashProvider> ClashProvidersAction::putProvider(ClashProvider provider, PutProviderOptions options)
{
    const auto self = shared_from_this();
    // The row as it was before the slow work. It is compared with a second reading afterwards to
    // notice edits made in between; no row means that the provider is new.
    const std::optional<ClashProvider> first = co_await _storedRow(provider.id);
    // A local provider is never fetched. A remote one is when a refresh is asked for, when there
    // is no previous version, or when its file name differs from the previous one; changing just
    // the label therefore needs no download.
    const bool fetch = provider.isRemote()
        && (options.refresh || !options.previous || options.previous->fileName() != provider.fileName());

    ClashProvider result = provider;
    bool changedContent = false;
    // Given content wins over a fetch, so a refresh asked for along with content does not
    // download. With neither, the provider is stored as passed in.
    if (options.content) {
        result = co_await _compileContent(provider, *options.content);
        changedContent = true;
    } else if (fetch) {
        result = co_await _compile(provider, true);
        changedContent = true;
    }

    ensureContainer();
    // A new provider had no row that could have changed meanwhile, so it skips the comparison.
    if (first) {
        const std::optional<ClashProvider> second = co_await _storedRow(provider.id);
        if (!second || second->fileName() != first->fileName()) {
            // Deleted or given a new URL meanwhile: the newer row wins.
            if (!second || second->fileName() != result.fileName())
                co_await clash_providers_action_detail::deleteFiles(result);
            co_return second ? *second : result;
        }
        // An order or label changed during the compile is kept, unless this call sets the label
        // itself. With first label "ads" and second "ads2", passing "ads" gives "ads2", while
        // passing "block" gives "block".
        const bool relabelled = provider.label != first->label;
        result = result.copyWith([&](ClashProvider &p) {
            p.order = second->order;
            if (!relabelled)
                p.label = second->label;
        });
    }

    ensureContainer();
    _container.notifier(clashProvidersProvider).put(result);
    // After the put, so the list no longer names the old files when they are deleted.
    if (options.previous && options.previous->fileName() != result.fileName())
        co_await clash_providers_action_detail::deleteFiles(*options.previous);

    // A renamed provider can still be referred to by its old label, so both labels are looked up.
    // `changedContent` becomes the force flag, which tells new rules from a mere change of the
    // row.
    QSet<QString> labels{result.label};
    if (options.previous)
        labels.insert(options.previous->label);
    co_await applyIfReferenced(ProviderKind::rule, labels, changedContent);
    co_return result;
}

QCoro::Task<ClashProvider> ClashProvidersAction::prepare(ClashProvider provider)
{
    const auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        // A file ready for the core ends the work at once: no compile, no database write.
        const QString corePath = co_await ClashProviderExt::corePath(provider);
        if (QFileInfo::exists(corePath))
            co_return provider;
        const QString path = co_await ClashProviderExt::path(provider);
        // Downloads only when the source is missing; a source on disk is compiled as it is.
        const bool fetch = provider.isRemote() && !QFileInfo::exists(path);
        const ClashProvider compiled = co_await _compile(provider, fetch);
        // The row is written only if the core reported another behavior or format than the one
        // stored.
        if (compiled != provider) {
            const ClashProvidersDao dao(clash_providers_action_detail::databaseOf(_container));
            const QList<ClashProvidersCompanion> rows{toCompanion(compiled)};
            co_await dao.putAll(rows);
        }
        co_return compiled;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after an exception, as both ways through the try block return. The failure is
    // logged and the provider is handed back unchanged, so one bad rule set does not stop the
    // caller.
    commonPrint().log(QStringLiteral("prepare rule set ") + provider.label + QStringLiteral(": ")
                          + compactError(failure),
                      LogLevel::warning);
    co_return provider;
}

void ClashProvidersAction::delProvider(const ClashProvider &provider)
{
    _container.notifier(clashProvidersProvider).del(provider.id);
    // Started but not awaited, so the caller goes on at once; a QCoro task runs as soon as it is
    // called. Nobody would receive its exceptions, which is why the helper catches and logs them
    // itself. It has to follow del(), whose outcome it reads.
    [[maybe_unused]] auto task = clash_providers_action_detail::deleteFilesAfterRemoval(
        &clash_providers_action_detail::databaseOf(_container), provider);
}

QCoro::Task<bool> ClashProvidersAction::syncRemote(ClashProvider provider)
{
    const auto self = shared_from_this();
    const ClashProvider compiled = co_await _compile(provider, true);
    // True when the core reports the same behavior and format as before, even if the text is new:
    // no row is written and no apply is requested. False means that both steps were taken.
    if (compiled == provider)
        co_return true;
    const ClashProvidersDao dao(clash_providers_action_detail::databaseOf(_container));
    const QList<ClashProvidersCompanion> rows{toCompanion(compiled)};
    co_await dao.putAll(rows);
    const QSet<QString> labels{compiled.label};
    co_await applyIfReferenced(ProviderKind::rule, labels, true);
    co_return false;
}

QCoro::Task<std::optional<ClashProvider>> ClashProvidersAction::remoteProviderOf(ExternalProvider provider)
{
    const auto self = shared_from_this();
    // Only a rule set that the core reads from a file can be one of the stored ones; without a
    // path there is nothing to compare.
    if (provider.type != u"Rule" || provider.vehicleType != u"File" || !provider.path)
        co_return std::nullopt;
    // Waits for the list to load, so a call soon after the start does not miss a provider.
    const QList<ClashProvider> stored = co_await _container.future(clashProvidersProvider);
    for (const ClashProvider &candidate : stored) {
        if (!candidate.isRemote())
            continue;
        const QString corePath = co_await ClashProviderExt::corePath(candidate);
        // The path is the only link between the core's entry and a stored row, so it must match
        // character for character.
        if (corePath == *provider.path)
            co_return candidate;
    }
    co_return std::nullopt;
}

QCoro::Task<> ClashProvidersAction::applyIfReferenced(ProviderKind kind, QSet<QString> labels, bool force)
{
    const auto self = shared_from_this();
    ensureContainer();
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    // Only a custom profile is looked into; another type, no current profile or no label ends the
    // call without a query.
    if (!profile || profile->type != ProfileType::custom || labels.isEmpty())
        co_return;
    const Database &db = clash_providers_action_detail::databaseOf(_container);
    bool referred = false;
    if (kind == ProviderKind::proxy) {
        const ProxyGroupsDao dao(db);
        const Query<ProxyGroup> query = dao.query(profile->id);
        const QList<ProxyGroup> groups = co_await query.get();
        // A group may have no `use` list at all, which counts as no reference.
        for (const ProxyGroup &group : groups)
            referred = referred || (group.use && clash_providers_action_detail::intersects(*group.use, labels));
    } else {
        // The overrides are already in memory, so the profile's rules are read from the database
        // only when the overrides give no hit.
        referred = clash_providers_action_detail::overridesReferTo(profile->overrides, labels);
        if (!referred) {
            const RulesDao dao(db);
            const Query<Rule> query = dao.queryProfileRules(profile->id);
            const QList<Rule> rules = co_await query.get();
            referred = clash_providers_action_detail::rulesReferTo(rules, labels);
        }
    }
    // Another profile became current meanwhile: its own setup follows.
    const std::optional<Profile> current = _container.read(currentProfileProvider);
    // Compared by id: if profile 1 was looked into and profile 2 is current by now, a hit in 1
    // must not cause an apply of 2.
    if (!referred || !current || current->id != profile->id)
        co_return;
    _container.read(runControlProvider)->applyProfileDebounce({.force = force});
}

QCoro::Task<> ClashProvidersAction::applyIfProxiesNamed(QSet<QString> names)
{
    const auto self = shared_from_this();
    const std::optional<Profile> profile = _container.read(currentProfileProvider);
    if (!profile || profile->type != ProfileType::custom || names.isEmpty())
        co_return;
    const ProxyGroupsDao dao(clash_providers_action_detail::databaseOf(_container));
    const Query<ProxyGroup> query = dao.query(profile->id);
    const QList<ProxyGroup> groups = co_await query.get();
    bool referred = false;
    // Looks at the proxies a group lists by name, where applyIfReferenced looks at the providers
    // it uses.
    for (const ProxyGroup &group : groups)
        referred = referred || (group.proxies && clash_providers_action_detail::intersects(*group.proxies, names));
    const std::optional<Profile> current = _container.read(currentProfileProvider);
    if (!referred || !current || current->id != profile->id)
        co_return;
    // Not forced, unlike a provider whose content changed.
    _container.read(runControlProvider)->applyProfileDebounce({.force = false});
}

QCoro::Task<QList<Profile>> ClashProvidersAction::profilesUsing(ClashProvider provider)
{
    // The reference is by label, not by id, so the result holds for the label the provider was
    // passed with.
    co_return co_await profilesReferencing(ProviderKind::rule, provider.label);
}

QCoro::Task<QList<Profile>> ClashProvidersAction::profilesReferencing(ProviderKind kind, QString label)
{
    const auto self = shared_from_this();
    const Database &db = clash_providers_action_detail::databaseOf(_container);
    QSet<qint64> ids;
    if (kind == ProviderKind::rule) {
        const RulesDao dao(db);
        ids = co_await dao.profileIdsUsingRuleProvider(label);
    } else {
        const ProxyGroupsDao dao(db);
        ids = co_await dao.profileIdsUsing(label);
    }
    const QSet<QString> labels{label};
    QList<Profile> out;
    // Walks the held profiles, so the result follows their order and names none twice. With ids 3
    // and 9 from the database, a hit in the overrides of 4 and held profiles 3, 4, 5, the result
    // is 3 and 4; the 9 is dropped.
    for (const Profile &profile : _container.read(profilesProvider)) {
        // The overrides are searched only for rule sets and only in custom profiles; for proxy
        // providers the database answer alone counts.
        const bool byOverrides = kind == ProviderKind::rule && profile.type == ProfileType::custom
            && clash_providers_action_detail::overridesReferTo(profile.overrides, labels);
        if (ids.contains(profile.id) || byOverrides)
            out.append(profile);
    }
    co_return out;
}

QCoro::Task<QString> ClashProvidersAction::dumpRuleSet(QString path)
{
    CoreController *core = _container.read(coreHandlerProvider);
    // Falls back to the global controller when the container holds none. The core's own task is
    // returned without a `co_await`, so there is no extra coroutine in between.
    return (core ? *core : coreController()).dumpRuleSet(std::move(path));
}

QCoro::Task<QString> ClashProvidersAction::previewText(ClashProvider provider)
{
    const auto self = shared_from_this();
    const std::optional<FileInfo> info = co_await ClashProviderExt::fileInfo(provider);
    // No file yet gives an empty text, not an error.
    if (!info)
        co_return QString();
    // This format is not readable as text, so the core has to write it out; the other formats are
    // shown as they are on disk.
    if (provider.format == RuleProviderFormat::mrs) {
        const QString path = co_await ClashProviderExt::path(provider);
        co_return co_await self->dumpRuleSet(path);
    }
    const std::optional<QString> text = co_await ClashProviderExt::content(provider);
    co_return text.value_or(QString());
}

void ClashProvidersAction::reorder(int from, int to)
{
    _container.notifier(clashProvidersProvider).order(from, to);
}

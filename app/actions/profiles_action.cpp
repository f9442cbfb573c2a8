/*
 * Turns user commands on profiles into downloads, checked files and writes to the profile list
 * cell. The adding paths make a Profile, have the core check its file, and only then store it
 * through putProfile, so a refused input leaves no row behind. Updates go through one queue per
 * profile, are stored before the download and again after it, and are then applied if the profile
 * is in use. Commands hold a weak Scope across awaits and test it before touching the container
 * again, because the container may have gone in the meantime.
 */
#include "app/actions/profiles_action.h"

#include "app/common/files/age_secret_key_required.h"
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/common/files/profile_file.h"
#include "app/foundation/text/common_print.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/text/message_lookup.h"
#include "app/foundation/text/text_helpers.h"
#include "app/foundation/codec/yaml_writer.h"
#include "app/common/system/picker.h"
#include "app/common/tasks/background_tasks.h"
#include "app/common/tasks/serial_queue.h"
#include "app/core/core_controller.h"
#include "app/core/core_handler_provider.h"
#include "app/core/core_method.h"
#include "app/models/profile.h"
#include "app/models/app_state.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/run_control.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/dialogs.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/profile_state.h"
#include "app/providers/state/proxy_names.h"
#include "app/state/global_state.h"

#include <nlohmann/json.hpp>

#include <QUrl>

// The queue of updates for one profile id. The map and the running updates share it by shared_ptr,
// so an update that outlives the action can still count itself out.
struct ProfileUpdateLine
{
    SerialQueue turns;
    // Updates that hold a turn, running or waiting.
    int holders = 0;
};

// The action must be held by a shared_ptr, because its commands call weak_from_this to build their
// Scope.
const cells::Provider<std::shared_ptr<ProfilesAction>> profilesActionProvider{
    "profilesActionProvider", [](cells::Ref &ref) { return std::make_shared<ProfilesAction>(ref.container()); }, cells::Lifetime::keepAlive};

namespace profiles_action_detail {

// What a command holds across its awaits: the action only weakly, so that
// a command whose container has gone stops instead of touching it.
struct Scope
{
    std::weak_ptr<ProfilesAction> owner;
    // A plain pointer that does not keep the container alive. After an await it may be followed
    // only once alive() has given a non-null action.
    cells::ProviderContainer *cells = nullptr;

    // The action while its container holds it, else null.
    [[nodiscard]] std::shared_ptr<ProfilesAction> alive() const { return owner.lock(); }
};

// A profile to add from the batch input: a subscription URL, or all the
// share links of the input together.
struct LinkEntry
{
    Profile profile;
    // Empty for a subscription entry. When filled, the profile has no URL and its file is built
    // from these links.
    QStringList shareLinks;
};

// Gives the core for work that cannot go on without it and throws when there is none. clearEffect
// reads the provider itself instead, since it can do part of its work without a core.
CoreController &coreOf(cells::ProviderContainer &container)
{
    CoreController *core = container.read(coreHandlerProvider);
    if (!core)
        throw std::logic_error("the profiles action needs the core controller");
    return *core;
}

// Checks a downloaded or picked file as a profile: decryption, validation
// and, for a list of links, conversion into a proxies document.
ProfileValidator profileChecker(CoreController &core)
{
    // The validator keeps a pointer to the controller and not a copy, so the controller has to
    // outlive the download or save that uses the validator.
    CoreController *controller = &core;
    return [controller](QString path, QString ageSecretKey) {
        return controller->validateProfile(std::move(path), std::move(ageSecretKey));
    };
}

// Checks a file we wrote ourselves: no decryption, no conversion.
ProfileValidator configChecker(CoreController &core)
{
    CoreController *controller = &core;
    return [controller](QString path, QString) { return controller->validateConfig(std::move(path)); };
}

// Only web addresses are downloaded as subscriptions; anything else is
// refused before a profile is made of it.
void requireWebLink(const QString &link)
{
    const QString scheme = QUrl(link.trimmed()).scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        throw MessageException(lookupMessage(QStringLiteral("invalidLinkTip")));
}

QCoro::Task<Profile> download(CoreController &core, Profile profile)
{
    // This runs inside the coroutine, so a refusal reaches the caller when it awaits the task,
    // through the same path as a failed download.
    requireWebLink(profile.url);
    const ProfileValidator checker = profileChecker(core);
    co_return co_await profilefile::update(std::move(profile), checker);
}

// The one way bytes from outside become a profile file. Both the picked file and saveProfileFile
// come through here, so they get the same decryption and conversion.
QCoro::Task<Profile> saveChecked(CoreController &core, Profile profile, QByteArray bytes)
{
    const ProfileValidator checker = profileChecker(core);
    co_return co_await profilefile::saveFile(std::move(profile), std::move(bytes), checker);
}

// A file the user picked: a refusal is told as the file's.
QCoro::Task<Profile> saveUserFile(CoreController &core, Profile profile, QByteArray bytes)
{
    // The detail is carried out of the handler and a new refusal is thrown below. It has the file
    // wording as its message and keeps the core's detail beside it for callers that want the bare
    // reason.
    std::optional<QString> refusal;
    std::optional<Profile> saved;
    try {
        saved = co_await saveChecked(core, std::move(profile), std::move(bytes));
    } catch (const ProfileRefused &e) {
        refusal = e.detail();
    }
    if (refusal)
        throw ProfileRefused(profilefile::refusedFileText(*refusal), *refusal);
    co_return *saved;
}

using ProfileRun = std::function<QCoro::Task<Profile>(Profile)>;

// Runs `run`; when the file turns out to be age-encrypted and no key was
// given, asks for the key once and runs again with it. A dismissed dialog or
// a blank key leaves the first failure standing.
QCoro::Task<Profile> withAgeSecretKey(Profile profile, ProfileRun run)
{
    // C++ allows no co_await inside a catch handler, so the exception is kept here and the dialog
    // is opened after the handler has ended.
    std::exception_ptr keyMissing;
    try {
        // The profile is passed as a copy, because it is needed again below to make the keyed one.
        co_return co_await run(profile);
    } catch (const AgeSecretKeyRequiredException &) {
        keyMissing = std::current_exception();
    }
    const std::optional<QString> entered = co_await dialogs().showAgeSecretKeyInput();
    // A dismissed dialog and an input of blanks both end as an empty key. " KEY " becomes "KEY",
    // so spaces picked up while pasting do not spoil it.
    const QString key = entered ? entered->trimmed() : QString();
    if (key.isEmpty())
        std::rethrow_exception(keyMissing);
    const Profile keyed = profile.copyWith([&](Profile &p) { p.ageSecretKey = key; });
    // The second run stands outside the try block. A wrong key, or a file that still asks for one,
    // therefore fails the command and does not open the dialog again.
    co_return co_await run(keyed);
}

// The decoded proxies of every link under names unique within the profile
// and free of the built-in ones; a link that decodes to nothing fails the
// whole list.
Json namedProxies(const QStringList &links, const QList<QList<JsonMap>> &decoded)
{
    // One set serves all links, so two links that carry the same proxy name still end up under
    // different names. Starting from the built-in names keeps an imported proxy from taking one of
    // those.
    QSet<QString> used(builtInProxyNames().cbegin(), builtInProxyNames().cend());
    Json proxies = Json::array();
    for (qsizetype i = 0; i < links.size(); ++i) {
        // A decoder answer shorter than the list of links is read as "nothing found" for the links
        // past its end, which leads to the failure below and not to a read out of range.
        const QList<JsonMap> found = i < decoded.size() ? decoded.at(i) : QList<JsonMap>();
        // With a single link the message is general; with several it quotes the link that failed,
        // so the user can find it in the input.
        if (found.isEmpty()) {
            throw MessageException(links.size() == 1
                                       ? lookupMessage(QStringLiteral("shareLinksInvalid"))
                                       : lookupMessage(QStringLiteral("shareLinkUnreadable"), {links.at(i)}));
        }
        for (const JsonMap &proxy : found) {
            Json named = proxy.json();
            // The name is replaced in a copy of the decoded object; its other fields go into the
            // document as they were decoded.
            named["name"] = freeProxyName(linkProxyName(proxy.json()), used).toStdString();
            proxies.push_back(std::move(named));
        }
    }
    return proxies;
}

// Needs at least one proxy, as it reads the front element. namedProxies ensures that for a
// non-empty list of links by throwing on a link without proxies. One proxy "A" gives the label
// "A"; three give a text made from "A" and 3.
QString shareLinksLabel(const Json &proxies)
{
    const QString first = QString::fromStdString(proxies.front().at("name").get<std::string>());
    if (proxies.size() == 1)
        return first;
    return lookupMessage(QStringLiteral("proxiesProfileLabel"), {first, qlonglong(proxies.size())});
}

QByteArray proxiesDocument(Json proxies)
{
    Json document = Json::object();
    document["proxies"] = std::move(proxies);
    return writeYamlUtf8(document);
}

// A file profile holding the proxies of the links, labelled after them
// unless it has a label of its own.
QCoro::Task<Profile> fromShareLinks(CoreController &core, Profile profile, QStringList links)
{
    const QList<QList<JsonMap>> decoded = co_await core.decodeShareLinks(links);
    Json proxies = namedProxies(links, decoded);
    // The label has to be taken before the proxies are moved into the background job, which leaves
    // nothing here to read.
    const QString label = shareLinksLabel(proxies);
    const Profile labelled = profile.copyWith([&](Profile &p) {
        // A label of blanks counts as none, so "  " is replaced by the proxies' label while "Home"
        // stays.
        if (p.label.trimmed().isEmpty())
            p.label = label;
    });
    // The YAML text is written in a background job, as a long list of links can give a large
    // document. The job owns the proxies and shares no data with this coroutine.
    QByteArray bytes = co_await runBackgroundJob(&proxiesDocument, std::move(proxies));
    const ProfileValidator checker = configChecker(core);
    co_return co_await profilefile::saveFile(labelled, std::move(bytes), checker);
}

// The busy flag of `tag` in this container while a guarded run runs.
SafeRunOptions loadingOptions(cells::ProviderContainer &container, LoadingTag tag, std::optional<QString> title,
                              bool silence)
{
    SafeRunOptions options;
    options.title = std::move(title);
    options.silence = silence;
    cells::ProviderContainer *cells = &container;
    // Both hooks look the notifier up when they run and not when the options are made. The start
    // and the stop use the same tag, so the flag that was raised is the one that is lowered.
    options.onStart = [cells, tag] { cells->notifier(loadingProvider(tag)).start(); };
    options.onEnd = [cells, tag] { cells->notifier(loadingProvider(tag)).stop(); };
    return options;
}

SafeRunOptions addingOptions(cells::ProviderContainer &container)
{
    return loadingOptions(container, LoadingTag::profiles, lookupMessage(QStringLiteral("addProfile")), false);
}

std::function<void()> &closeScreensAboveRoot()
{
    // A function-local static, made on first use and shared by the whole process, not held per
    // container. It is returned by reference so that the setter can assign to it.
    static std::function<void()> close;
    return close;
}

// The profiles page in front, every screen above the root closed first.
void showProfiles(cells::ProviderContainer &container)
{
    // The hook is copied before it is called, so the function that runs stays whole even if the
    // call installs another one. An empty hook tests false and is skipped.
    if (const std::function<void()> close = closeScreensAboveRoot())
        close();
    container.notifier(currentPageLabelProvider).toProfiles();
}

// Tells whether an automatic update should run at `now`. With an interval of 3600 seconds and a
// last update at 10:00:00, the profile is not due at 11:00:00, as the comparison is strict, but is
// due a second later.
bool isDue(const Profile &profile, const QDateTime &now)
{
    if (profile.type != ProfileType::url || !profile.autoUpdate)
        return false;
    // A profile that has no update time yet is due at once, whatever its interval.
    if (!profile.lastUpdateDate)
        return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(profile.autoUpdateDuration).count();
    return profile.lastUpdateDate->addSecs(seconds) < now;
}

// The walks over the list await between profiles, and the list can change during that time. They
// go over this fixed list of ids and look each profile up again when its turn comes.
QList<qint64> idsOf(const QList<Profile> &profiles)
{
    QList<qint64> ids;
    for (const Profile &profile : profiles)
        ids.append(profile.id);
    return ids;
}

// The profile as the list holds it now, so that a walk over the list does
// not write back over edits made meanwhile; none once it or the action has
// gone.
std::optional<Profile> stillListed(const Scope &scope, qint64 id)
{
    // This test must come first: without the action the container pointer may no longer be read. A
    // walk that uses this function then gets none for its remaining ids and runs out without doing
    // anything.
    if (!scope.alive())
        return std::nullopt;
    return getProfile(scope.cells->read(profilesProvider), id);
}

void logWarning(const QString &text)
{
    commonPrint().log(text, LogLevel::warning);
}


// Adds one profile from a link. A share link is decoded by the core and written as a proxies
// document; anything else is taken as a subscription URL, and an age key is asked for if the file
// turns out to need one.
QCoro::Task<> addOneLink(Scope scope, QString link, AddProfileFromLinkOptions options)
{
    CoreController &core = coreOf(*scope.cells);
    std::optional<Profile> added;
    if (StringExtension::isShareLink(link)) {
        const Profile profile = Profile::normal(options.label);
        const QStringList links{link};
        added = co_await fromShareLinks(core, profile, links);
    } else {
        const Profile profile = Profile::normal(options.label, link).copyWith(
            [&](Profile &p) { p.ageSecretKey = options.ageSecretKey; });
        CoreController *controller = &core;
        // The lambda may be called twice, the second time with the key entered by the user, so it
        // takes the profile as a parameter and captures only the controller.
        const ProfileRun run = [controller](Profile p) { return download(*controller, std::move(p)); };
        added = co_await withAgeSecretKey(profile, run);
    }
    // If the container has gone during the download, the result is dropped here and no list is
    // written.
    if (const auto self = scope.alive())
        self->putProfile(*added);
}

// Handles one entry of the batch. It calls download directly, without withAgeSecretKey, so an
// encrypted subscription fails as its own entry and does not open a dialog in the middle of the
// batch.
QCoro::Task<> addLinkEntry(Scope scope, LinkEntry entry)
{
    CoreController &core = coreOf(*scope.cells);
    std::optional<Profile> added;
    if (entry.shareLinks.isEmpty())
        added = co_await download(core, entry.profile);
    else
        added = co_await fromShareLinks(core, entry.profile, entry.shareLinks);
    if (const auto self = scope.alive())
        self->putProfile(*added);
}

QCoro::Task<> addFileBytes(Scope scope, QString name, QByteArray bytes)
{
    CoreController *controller = &coreOf(*scope.cells);
    // The bytes are captured by value and copied for each call, as saving consumes them and a
    // second run with a key needs them again. QByteArray shares its data, so such a copy costs
    // little.
    const ProfileRun run = [controller, bytes](Profile p) { return saveUserFile(*controller, std::move(p), bytes); };
    const Profile profile = Profile::normal(name);
    const Profile added = co_await withAgeSecretKey(profile, run);
    if (const auto self = scope.alive())
        self->putProfile(added);
}

// Picks and reads in one task, so that a failed read is reported by the same guarded run as a
// failed pick. The content leaves through `into`, which stays untouched when the user picks
// nothing.
QCoro::Task<std::optional<PickedFile>> pickFileWithBytes(std::shared_ptr<QByteArray> into)
{
    std::optional<PickedFile> picked = co_await picker().pickerFile(PickKind::profile);
    if (picked)
        *into = co_await picked->readBytes();
    co_return picked;
}

// Downloads and checks the profile again, stores the result and applies it
// where it is used. A profile deleted while it downloaded is not brought
// back: its new file goes too.
QCoro::Task<> refresh(Scope scope, Profile profile)
{
    CoreController &core = coreOf(*scope.cells);
    const Profile updated = co_await download(core, std::move(profile));
    if (!scope.alive())
        co_return;
    cells::ProviderContainer &cells = *scope.cells;
    // Looked up after the download, because deleteProfile may have removed the row meanwhile. The
    // download may have put a new file in place after the deletion cleared the old one, so that
    // file is removed here.
    if (!getProfile(cells.read(profilesProvider), updated.id)) {
        const QString path = co_await appPath().getProfilePath(updated.id);
        co_await safeDelete(path);
        co_return;
    }
    Profiles &profiles = cells.notifier(profilesProvider);
    // Worked out against the list as it stands before the put. It is the name by which other
    // profiles are searched for a reference to this one.
    const QString label = profiles.labeled(updated).realLabel();
    profiles.put(updated);
    // The current profile is applied through the debounced path and the function ends there. For
    // another profile the core has to hear of the change only if the new file is used as a proxy
    // provider.
    if (cells.read(currentProfileIdProvider) == updated.id) {
        cells.read(runControlProvider)->applyProfileDebounce();
        co_return;
    }
    const std::shared_ptr<ClashProvidersAction> providers = cells.read(clashProvidersActionProvider);
    const QSet<QString> labels{label};
    co_await providers->applyIfReferenced(ProviderKind::proxy, labels, true);
}

} // namespace profiles_action_detail

using namespace profiles_action_detail;

QCoro::Task<> ProfilesAction::addProfileFromLink(QString link, AddProfileFromLinkOptions options)
{
    showProfiles(_container);
    const Scope scope{weak_from_this(), &_container};
    // The lambda is not a coroutine itself: it copies its captures into the parameters of
    // addOneLink, whose frame then owns them. The task therefore does not depend on the lambda
    // staying alive.
    std::function<QCoro::Task<>()> run = [scope, link, options] { return addOneLink(scope, link, options); };
    SafeRunOptions adding = addingOptions(_container);
    co_await globalState().safeRun(std::move(run), std::move(adding));
}

QCoro::Task<> ProfilesAction::addProfilesFromLinks(QStringList links)
{
    showProfiles(_container);
    // A first pass gathers the share links, because their single entry is made at the first of
    // them and must already hold the later ones. The input [share1, url, share2] gives two
    // entries: {share1, share2} and then the URL.
    QStringList shareLinks;
    for (const QString &link : links) {
        if (StringExtension::isShareLink(link))
            shareLinks.append(link);
    }
    QList<LinkEntry> entries;
    bool linksAdded = false;
    for (const QString &link : links) {
        if (!StringExtension::isShareLink(link)) {
            entries.append({Profile::normal(std::nullopt, link), {}});
        } else if (!linksAdded) {
            entries.append({Profile::normal(), shareLinks});
            linksAdded = true;
        }
    }
    const Scope scope{weak_from_this(), &_container};
    const std::function<QCoro::Task<>(const LinkEntry &)> run = [scope](const LinkEntry &entry) {
        return addLinkEntry(scope, entry);
    };
    // Names an entry in the report of failures: the URL of a subscription, or the first link
    // standing for the whole group of share links.
    const std::function<QString(const LinkEntry &)> labelOf = [](const LinkEntry &entry) {
        return entry.shareLinks.isEmpty() ? entry.profile.url : entry.shareLinks.front();
    };
    // The busy flag is this container's; the batch itself reports its
    // failed entries and never raises.
    cells::ProviderContainer *cells = &_container;
    cells->notifier(loadingProvider(LoadingTag::profiles)).start();
    co_await globalState().batchRun(std::move(entries), run, labelOf, std::nullopt);
    // The flag was raised by hand above, so it has to be lowered by hand, but only while the
    // container that owns it is still there.
    if (scope.alive())
        cells->notifier(loadingProvider(LoadingTag::profiles)).stop();
}

QCoro::Task<> ProfilesAction::addProfileFormFile()
{
    const Scope scope{weak_from_this(), &_container};
    // The content is shared between the picking task and this frame, as the picked value returned
    // by the guarded run carries the file's name but not the bytes read from it.
    auto bytes = std::make_shared<QByteArray>();
    std::function<QCoro::Task<std::optional<PickedFile>>()> pick = [bytes] { return pickFileWithBytes(bytes); };
    const std::optional<std::optional<PickedFile>> picked = co_await globalState().safeRun(std::move(pick));
    // There are two layers of optional: the outer one is empty when the guarded run gave no
    // result, the inner one when the user picked nothing. In both cases the page is left as it is.
    if (!picked || !*picked || !scope.alive())
        co_return;
    showProfiles(_container);
    const QString name = (*picked)->name;
    std::function<QCoro::Task<>()> add = [scope, name, bytes] { return addFileBytes(scope, name, *bytes); };
    SafeRunOptions adding = addingOptions(_container);
    co_await globalState().safeRun(std::move(add), std::move(adding));
}

QCoro::Task<> ProfilesAction::addProfileFormQrCode()
{
    const Scope scope{weak_from_this(), &_container};
    std::function<QCoro::Task<std::optional<QString>>()> read = [] { return picker().pickerConfigQRCode(); };
    const std::optional<std::optional<QString>> link = co_await globalState().safeRun(std::move(read));
    if (!link || !*link || !scope.alive())
        co_return;
    const AddProfileFromLinkOptions plain;
    // A code may hold a subscription URL or a share link; addProfileFromLink tells them apart. It
    // also shows the profiles page, so that is not done here.
    co_await addProfileFromLink(**link, plain);
}

qint64 ProfilesAction::addCustomProfile(const QString &label)
{
    const Profile profile = Profile::custom(label);
    putProfile(profile);
    return profile.id;
}

void ProfilesAction::putProfile(const Profile &profile)
{
    // The profile is stored before its id can become the current one, so that readers of the
    // current profile find it in the list.
    _container.notifier(profilesProvider).put(profile);
    if (!_container.read(currentProfileIdProvider))
        _container.notifier(currentProfileIdProvider).setValue(profile.id);
}

QCoro::Task<> ProfilesAction::updateProfile(Profile profile, UpdateProfileOptions options)
{
    co_await _updateInTurn(std::move(profile), false, options);
}

// Runs one update of a profile after the earlier ones of the same profile have ended. Everything
// up to the first await is done in one go, so turns are given in the order of the calls. Two
// updates of profile 7 make holders 2; the first to end leaves 1 and the line stays, the second
// leaves 0 and the line is removed.
QCoro::Task<> ProfilesAction::_updateInTurn(Profile profile, bool onlyWhileDue, UpdateProfileOptions options)
{
    const Scope scope{weak_from_this(), &_container};
    const qint64 id = profile.id;
    std::shared_ptr<ProfileUpdateLine> &slot = _updateLines[id];
    if (!slot)
        slot = std::make_shared<ProfileUpdateLine>();
    // `slot` refers into the hash and may dangle once another update adds or removes an entry. The
    // shared pointer is copied out before the first await and used from here on.
    const std::shared_ptr<ProfileUpdateLine> line = slot;
    std::unique_ptr<SerialQueue::Turn> turn = line->turns.take();
    ++line->holders;

    const QString key = profile.updatingKey();
    std::optional<qint64> token;
    // Marked before the wait for the turn, so a waiting update already shows as updating and
    // autoUpdateProfiles passes the profile over. The token is given back at the stop, to end the
    // mark made here.
    if (options.showLoading)
        token = _container.notifier(updatingKeysProvider).start(key, UpdatingScope::local);
    std::exception_ptr failure;
    // Failures of the wait, the store and the refresh are all caught, so that the turn, the count
    // and the mark below are given back before the failure goes to the caller.
    try {
        co_await turn->ready();
        // An automatic update reads the profile again, since the one passed in may be outdated
        // after the wait. A requested update keeps the caller's version, which can hold edits that
        // are not stored yet.
        std::optional<Profile> chosen =
            onlyWhileDue ? stillListed(scope, id) : std::optional<Profile>(std::move(profile));
        // The update that held the turn before may have renewed the profile. If its update time is
        // now recent, nothing is left to do here.
        if (chosen && onlyWhileDue && !isDue(*chosen, QDateTime::currentDateTime()))
            chosen.reset();
        if (chosen && scope.alive()) {
            // Stored before the download, so the caller's edits are kept even when the download
            // fails.
            _container.notifier(profilesProvider).put(*chosen);
            co_await refresh(scope, std::move(*chosen));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The next update in the line can go on from here. Without this release ahead of the rethrow,
    // it would wait until this frame is destroyed.
    turn.reset();
    // The count is lowered first and in all cases, as `line` is held by this frame. The map
    // belongs to the action, so it is read only after the alive test; the comparison keeps a newer
    // line under the same id from being removed.
    if (--line->holders == 0 && scope.alive() && _updateLines.value(id) == line)
        _updateLines.remove(id);
    if (token && scope.alive())
        _container.notifier(updatingKeysProvider).stop(key, *token);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ProfilesAction::autoUpdateProfiles()
{
    const Scope scope{weak_from_this(), &_container};
    for (const qint64 id : idsOf(_container.read(profilesProvider))) {
        const std::optional<Profile> profile = stillListed(scope, id);
        // A cheap first test, so that profiles that are not due take no place in a queue.
        // _updateInTurn tests again once it has its turn.
        if (!profile || !isDue(*profile, QDateTime::currentDateTime()))
            continue;
        // One that the user is updating now is left to that update.
        if (_container.read(updatingKeysProvider).contains(profile->updatingKey()))
            continue;
        // An update of it that runs meanwhile may leave it no longer due.
        const UpdateProfileOptions unmarked;
        // Caught inside the loop, so one unreachable subscription does not keep the later profiles
        // from being updated.
        try {
            co_await _updateInTurn(*profile, true, unmarked);
        } catch (...) {
            logWarning(QStringLiteral("Automatic update of profile ") + QString::number(id)
                       + QStringLiteral(" failed: ") + compactError(std::current_exception()));
        }
    }
}

QCoro::Task<> ProfilesAction::updateProfiles()
{
    const Scope scope{weak_from_this(), &_container};
    // Goes by type alone: a profile with automatic updates switched off, or updated a moment ago,
    // is downloaded too. Nothing is caught here, so a failure leaves the loop.
    for (const qint64 id : idsOf(_container.read(profilesProvider))) {
        const std::optional<Profile> profile = stillListed(scope, id);
        if (!profile || profile->type != ProfileType::url)
            continue;
        const UpdateProfileOptions marked{.showLoading = true};
        co_await updateProfile(*profile, marked);
    }
}

QCoro::Task<> ProfilesAction::deleteProfile(qint64 id)
{
    const Scope scope{weak_from_this(), &_container};
    // The row goes first. A refresh that is still downloading this profile then finds it missing
    // and removes its own file.
    co_await _container.notifier(profilesProvider).del(id);
    if (!scope.alive())
        co_return;
    co_await clearEffect(id);
    // The current id is read after the awaits, as the user may have chosen another profile by
    // then; that choice is kept. With profiles 1, 2, 3 and 2 current, deleting 2 makes 1 current.
    if (!scope.alive() || _container.read(currentProfileIdProvider) != id)
        co_return;
    const QList<Profile> left = _container.read(profilesProvider);
    if (!left.isEmpty()) {
        _container.notifier(currentProfileIdProvider).setValue(left.front().id);
        co_return;
    }
    // With no profile left there is nothing to run, so the choice is cleared before the stop is
    // asked for. The shared pointer keeps the run control alive during that await.
    _container.notifier(currentProfileIdProvider).setValue(std::nullopt);
    const std::shared_ptr<RunControl> setup = _container.read(runControlProvider);
    static_cast<void>(co_await setup->setRunning(false));
}

QCoro::Task<> ProfilesAction::clearEffect(qint64 id)
{
    const Scope scope{weak_from_this(), &_container};
    // The file and the core's state are cleared in separate try blocks, so a file that cannot be
    // removed still lets the core forget the profile.
    try {
        const QString path = co_await appPath().getProfilePath(id);
        co_await safeDelete(path);
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("Cannot remove the file of profile ") + QString::number(id) + QStringLiteral(": ")
                   + compactError(e));
    }
    if (!scope.alive())
        co_return;
    CoreController *core = _container.read(coreHandlerProvider);
    if (!core)
        co_return;
    try {
        // The core can report trouble in two ways, as a returned text or as an exception. Both end
        // in the log, and an empty text means success.
        const QString message = co_await core->clearEffect(id);
        if (!message.isEmpty())
            logWarning(message);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        commonPrint().log(QStringLiteral("clearEffect(") + QString::number(id) + QStringLiteral(") failed: ")
                              + compactError(failure),
                          coreFailureLogLevel(failure));
    }
}

void ProfilesAction::reorderProfiles(const QList<Profile> &profiles)
{
    _container.notifier(profilesProvider).reorder(profiles);
}

void ProfilesAction::selectProfile(qint64 id)
{
    _container.notifier(currentProfileIdProvider).setValue(std::optional<qint64>(id));
}

void ProfilesAction::updateCurrentSelectedMap(const QString &groupName, const QString &proxyName)
{
    const std::optional<Profile> current = _container.read(currentProfileProvider);
    if (!current)
        return;
    // The contains test is needed beside the comparison, since value() gives a default string for
    // a missing group, which would equal an empty proxy name.
    if (current->selectedMap.contains(groupName) && current->selectedMap.value(groupName) == proxyName)
        return;
    _container.notifier(profilesProvider).put(
        current->copyWith([&](Profile &p) { p.selectedMap.insert(groupName, proxyName); }));
}

// Moves the start of the automatic update interval to now, so isDue counts from this moment;
// nothing is downloaded.
void ProfilesAction::touchProfile(qint64 id)
{
    const std::optional<Profile> profile = getProfile(_container.read(profilesProvider), id);
    if (!profile)
        return;
    _container.notifier(profilesProvider).put(
        profile->copyWith([](Profile &p) { p.lastUpdateDate = QDateTime::currentDateTime(); }));
}

QCoro::Task<QString> ProfilesAction::validateConfigWithData(QString text)
{
    // Without a core this raises, so a missing core is not mistaken for a message about the
    // configuration.
    CoreController &core = coreOf(_container);
    co_return co_await core.validateConfigWithData(std::move(text));
}

void setCloseScreensAboveRoot(std::function<void()> close)
{
    // Replaces the hook installed before; one hook exists at a time.
    profiles_action_detail::closeScreensAboveRoot() = std::move(close);
}

QCoro::Task<Profile> ProfilesAction::saveProfileFile(Profile profile, QByteArray bytes)
{
    CoreController &core = coreOf(_container);
    // Goes straight to saveChecked: no key is asked for and a refusal keeps the core's wording,
    // unlike the path for a newly picked file.
    co_return co_await saveChecked(core, std::move(profile), std::move(bytes));
}

#include "app/actions/lm_account.h"

#include "app/common/net/http_client.h"
#include "app/common/net/lm_api.h"
#include "app/common/settings/credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/core/errors/user_facing_error.h"
#include "app/foundation/text/common_print.h"
#include "app/providers/dialogs.h"
#include "app/models/profile.h"
#include "app/actions/profiles_action.h"
#include "app/actions/run_control.h"
#include "app/actions/store_action.h"
#include "app/providers/profiles.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/navigation_state.h"
#include "app/providers/state/run_state.h"
#include "app/state/global_state.h"

#include "platform/cells/cells.h"
#include "platform/cells/task.h"

#include <nlohmann/json.hpp>

#include <QCoroFuture>
#include <QDesktopServices>
#include <QUrl>

#include <cmath>
#include <utility>

namespace lm_account_detail {

const QString defaultLabel = QStringLiteral("Larkmoor");
const QString importFailed = QStringLiteral("订阅导入失败，请点击刷新重试");
const QString syncFailed = QStringLiteral("订阅同步失败，请稍后重试");

// Starts a profile update without holding the action across it (a plain
// function, so the lock ends when the update first waits): an action whose
// container goes meanwhile stops its own update.
QCoro::Task<> updateThrough(const std::weak_ptr<ProfilesAction> &action, Profile profile)
{
    if (const std::shared_ptr<ProfilesAction> alive = action.lock())
        return alive->updateProfile(std::move(profile));
    return []() -> QCoro::Task<> { co_return; }();
}

std::optional<QString> textAt(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    QString text = QString::fromStdString(it->get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An integral id, or a non-integral number truncated; anything else none.
std::optional<qint64> idAt(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                   ? std::nullopt
                   : std::optional<qint64>(it->get<qint64>());
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(std::trunc(value));
    }
    return std::nullopt;
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json();
}

LmAccountState startState(const AccountPortalInUse &service)
{
    LmAccountState state;
    state.setUp = accountPortalBase(service.endpoints).has_value();
    state.userService = state.setUp && service.source == AccountPortalSource::user;
    state.links = LmLinks::defaults(service.endpoints);
    return state;
}

// The client of a service, telling the log once when the user's address is
// refused (the build's was checked when it was built).
std::shared_ptr<LmApi> makeApi(const AccountPortalEndpoints &user, const AccountPortalInUse &service)
{
    if (accountPortalBaseRefused(user)) {
        commonPrint().log(QStringLiteral("The account portal's address is not a secure address and is not used: ")
                              + maskedUrl(QUrl(user.apiBase.trimmed())),
                          LogLevel::warning);
    }
    const QString version =
        globalState().hasPackageInfo() ? globalState().packageInfo().version : QStringLiteral("1.0.1");
    return std::make_shared<LmApi>(accountPortalBase(service.endpoints), version);
}

// The stored session of the service with this API root: the token only
// beside the root it was issued by.
Json sessionRecord(const std::optional<QString> &service)
{
    Json record = Json::object();
    record["service"] = textOrNull(service);
    return record;
}

} // namespace lm_account_detail

using namespace lm_account_detail;

LmServiceRefused::LmServiceRefused(PortalAddressFault fault)
    : std::runtime_error("the account service address is refused")
    , _fault(fault)
{
}

const cells::Provider<AccountPortalEndpoints> builtAccountPortalProvider{
    "builtAccountPortalProvider", [](cells::Ref &) { return builtAccountPortal(); }};

const cells::Provider<AccountPortalInUse> accountPortalInUseProvider{
    "accountPortalInUseProvider", [](cells::Ref &ref) {
        return accountPortalInUse(
            ref.watch(lookupEndpointsProvider.select([](const LookupEndpoints &e) { return e.accountPortal; })),
            ref.watch(builtAccountPortalProvider));
    }};

LmAccountState LmAccountStateNotifier::build(cells::Ref &ref)
{
    return startState(ref.read(accountPortalInUseProvider));
}

const cells::NotifierProvider<LmAccountStateNotifier> lmAccountStateProvider{"lmAccountStateProvider",
                                                                             cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<LmApi>> lmApiProvider{
    "lmApiProvider",
    [](cells::Ref &ref) {
        return makeApi(ref.read(lookupEndpointsProvider).accountPortal, ref.read(accountPortalInUseProvider));
    },
    cells::Lifetime::keepAlive};

const cells::Provider<std::shared_ptr<LmAccount>> lmAccountProvider{
    "lmAccountProvider",
    [](cells::Ref &ref) { return std::make_shared<LmAccount>(ref.container(), ref.read(lmApiProvider)); },
    cells::Lifetime::keepAlive};

const cells::Provider<LmUrlOpener> lmUrlOpenerProvider{
    "lmUrlOpenerProvider", [](cells::Ref &) -> LmUrlOpener { return [](const QUrl &url) { QDesktopServices::openUrl(url); }; },
    cells::Lifetime::keepAlive};

void openLmUrl(cells::ProviderContainer &container, const QString &url)
{
    try {
        const QUrl parsed(url.trimmed(), QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
            return;
        if (const LmUrlOpener opener = container.read(lmUrlOpenerProvider))
            opener(parsed);
    } catch (...) {
        // A link that cannot be opened is dropped without a word.
    }
}

LmAccount::LmAccount(cells::ProviderContainer &container, std::shared_ptr<LmApi> api, TimerSource &timers)
    : _container(container)
    , _api(std::move(api))
    , _timers(timers)
    , _state(startState(container.read(accountPortalInUseProvider)))
{
    _serviceChanges = container.listen(accountPortalInUseProvider, [this](const AccountPortalInUse &next) {
        cells::spawn(_switchService(next), QStringLiteral("LmAccount switching the service"));
    });
}

LmAccount::~LmAccount() = default;

bool LmAccount::_current(const std::weak_ptr<LmAccount> &weak, Session session)
{
    const std::shared_ptr<LmAccount> self = weak.lock();
    return self && self->_session == session;
}

void LmAccount::_publish()
{
    _container.notifier(lmAccountStateProvider).setValue(_state);
}

QCoro::Task<> LmAccount::init()
{
    if (_state.stage != LmAuthStage::initializing)
        co_return;
    if (!_state.setUp) {
        // The stored record stays as it is, for a later start with the
        // address set.
        _state.stage = LmAuthStage::loggedOut;
        _publish();
        co_return;
    }
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const Session session = _session;
    const std::shared_ptr<Preferences> preferences = _container.read(preferencesStoreProvider);
    Json record = Json::object();
    try {
        record = co_await preferences->getLmAccount();
    } catch (...) {
        // The gateway logs and gives {} itself; a failure beyond it still
        // must leave `initializing`.
    }
    if (!_current(weak, session) || _state.stage != LmAuthStage::initializing)
        co_return;
    if (!record.is_object())
        record = Json::object();
    // A session of another service, or one that does not say whose it is,
    // is never sent here: the start is signed out, and the stored token goes.
    if (textAt(record, "service") != _api->base()) {
        const bool held = record.contains("token") || record.contains("email");
        record = Json::object();
        if (held)
            cells::spawn(_save(sessionRecord(_api->base())), QStringLiteral("LmAccount dropping another session"));
    }
    _state.email = textAt(record, "email");
    _state.subscriptionId = textAt(record, "subscriptionId");
    _state.profileId = idAt(record, "profileId");
    _token = textAt(record, "token");
    _state.stage = _token ? LmAuthStage::loggedIn : LmAuthStage::loggedOut;
    _publish();
    cells::spawn(_loadLinks(), QStringLiteral("LmAccount._loadLinks"));
    if (_token) {
        _startTimer();
        _startSync();
    }
}

QCoro::Task<> LmAccount::_loadLinks()
{
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const Session session = _session;
    const std::shared_ptr<LmApi> api = _api;
    const LmLinks fallback = _state.links;
    std::optional<LmLinks> links;
    try {
        links = co_await api->links(fallback);
    } catch (...) {
        // The built-in links stay.
    }
    if (!links || !_current(weak, session))
        co_return;
    _state.links = *links;
    _publish();
}

QCoro::Task<> LmAccount::login(QString email, QString password)
{
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const Session session = _session;
    const std::shared_ptr<LmApi> api = _api;
    const LmLoginResult result = co_await api->login(email, password);
    if (!_current(weak, session))
        co_return;
    if (!result.token && result.challengeToken) {
        _state.email = email;
        _challengeToken = result.challengeToken;
        _state.stage = LmAuthStage::twoFactor;
        _publish();
        co_return;
    }
    if (!result.token)
        throw LmApiException(QStringLiteral("登录返回异常，请稍后重试"));
    QString signedIn = result.user && !result.user->email.isEmpty() ? result.user->email : email;
    co_await _onAuthenticated(*result.token, std::move(signedIn));
}

QCoro::Task<> LmAccount::submitTwoFactor(QString code)
{
    if (!_challengeToken)
        throw LmApiException(QStringLiteral("验证已超时，请重新登录"));
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const Session session = _session;
    const std::shared_ptr<LmApi> api = _api;
    const QString challenge = *_challengeToken;
    const LmLoginResult result = co_await api->loginTwoFactor(challenge, code);
    if (!_current(weak, session) || _state.stage != LmAuthStage::twoFactor)
        co_return;
    if (!result.token)
        throw LmApiException(QStringLiteral("验证返回异常，请重新登录"));
    QString signedIn = result.user && !result.user->email.isEmpty() ? result.user->email
                                                                     : _state.email.value_or(QString());
    co_await _onAuthenticated(*result.token, std::move(signedIn));
}

QCoro::Task<> LmAccount::cancelTwoFactor()
{
    _challengeToken.reset();
    _state.stage = LmAuthStage::loggedOut;
    _publish();
    co_return;
}

QCoro::Task<> LmAccount::_onAuthenticated(QString token, QString email)
{
    const Session session = ++_session;
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    _token = token;
    _toldNotStored = false;
    _state.email = email;
    _challengeToken.reset();
    _state.lastError.reset();
    _state.stage = LmAuthStage::loggedIn;
    _publish();
    co_await _persist();
    if (!_current(weak, session))
        co_return;
    _startTimer();
    _startSync();
}

void LmAccount::_startTimer()
{
    _stopTimer();
    _scheduleTick();
}

void LmAccount::_stopTimer()
{
    _syncTimer.reset();
}

void LmAccount::_scheduleTick()
{
    // A one-shot timer started again at each tick: a periodic timer on any
    // timer source, the stepped one of the tests included.
    _syncTimer = _timers.start(std::chrono::duration_cast<std::chrono::milliseconds>(syncInterval),
                               [weak = weak_from_this()] {
                                   const std::shared_ptr<LmAccount> self = weak.lock();
                                   if (!self)
                                       return;
                                   self->_scheduleTick();
                                   self->_startSync();
                               });
}

void LmAccount::_startSync()
{
    cells::spawn(sync(), QStringLiteral("LmAccount.sync"));
}

QCoro::Task<> LmAccount::sync(LmSyncOptions options)
{
    if (!_token || _state.busy)
        co_return;
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const Session session = _session;
    const std::shared_ptr<LmApi> api = _api;
    const QString token = *_token;
    _state.busy = true;
    _state.lastError.reset();
    _publish();

    bool refused = false;
    std::optional<QString> failure;
    try {
        QList<LmSubscription> list = co_await api->subscriptions(token);
        if (!_current(weak, session))
            co_return;
        _state.subscriptions = list;
        std::optional<LmSubscription> chosen;
        for (const LmSubscription &s : list) {
            if (_state.subscriptionId == s.id && s.isUsable())
                chosen = s;
        }
        if (!chosen)
            chosen = pickSubscription(list);
        if (chosen) {
            _state.subscriptionId = chosen->id;
            co_await _persist();
            if (!_current(weak, session))
                co_return;
            co_await _applyToProfile(*chosen, options.forceUpdate, session);
            if (!_current(weak, session))
                co_return;
        }
    } catch (const LmApiException &e) {
        if (e.status() == 401)
            refused = true;
        else
            failure = e.message();
    } catch (...) {
        failure = syncFailed;
    }
    if (!_current(weak, session))
        co_return;
    if (refused) {
        // The token is void already: sign out without revoking it.
        _state.busy = false;
        co_await logout(LmLogoutOptions{.revoke = false});
        co_return;
    }
    if (failure)
        _state.lastError = failure;
    _state.busy = false;
    _publish();
}

QCoro::Task<> LmAccount::selectSubscription(QString id)
{
    if (_state.subscriptionId == id)
        co_return;
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const Session session = _session;
    _state.subscriptionId = id;
    _publish();
    co_await _persist();
    if (!_current(weak, session))
        co_return;
    for (const LmSubscription &s : _state.subscriptions) {
        if (s.id == id) {
            const LmSubscription chosen = s;
            co_await _applyToProfile(chosen, true, session);
            co_return;
        }
    }
}

QCoro::Task<> LmAccount::_applyToProfile(LmSubscription subscription, bool forceUpdate, Session session)
{
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    // Applies run one after another, so two of them never both make a
    // managed profile; one whose subscription is no longer the chosen one
    // when its turn comes is skipped.
    const std::unique_ptr<SerialQueue::Turn> turn = _applies.take();
    co_await turn->ready();
    if (!_current(weak, session) || _state.subscriptionId != subscription.id || !subscription.clashUrl)
        co_return;
    const QString url = *subscription.clashUrl;
    const QString label = subscription.planName.isEmpty() ? defaultLabel : subscription.planName;
    bool failed = false;
    try {
        // Held weakly across the awaits: the profiles action goes with its
        // container, and its own commands stop once it has gone; a strong
        // hold here would keep it running over a container that is gone.
        const std::weak_ptr<ProfilesAction> profilesAction = _container.read(profilesActionProvider);
        const QList<Profile> profiles = _container.read(profilesProvider);
        std::optional<Profile> managed;
        for (const Profile &p : profiles) {
            if (_state.profileId == p.id)
                managed = p;
        }
        if (!managed) {
            for (const Profile &p : profiles) {
                if (!managed && p.url == url)
                    managed = p;
            }
        }
        if (!managed) {
            const Profile made = Profile::normal(label, url);
            _state.profileId = made.id;
            co_await _persist();
            if (!_current(weak, session))
                co_return;
            // Downloaded before it becomes current: the apply that the change
            // of the current profile starts fetches a missing file itself,
            // which would fetch the plan twice. The row is stored by the
            // update without becoming current, so that apply finds it.
            std::exception_ptr downloadFailure;
            try {
                co_await updateThrough(profilesAction, made);
            } catch (...) {
                downloadFailure = std::current_exception();
            }
            if (!_current(weak, session))
                co_return;
            if (const std::shared_ptr<ProfilesAction> action = profilesAction.lock())
                action->selectProfile(made.id);
            if (downloadFailure)
                std::rethrow_exception(downloadFailure);
        } else {
            _state.profileId = managed->id;
            co_await _persist();
            if (!_current(weak, session))
                co_return;
            _selectProfile(managed->id, _container.read(profilesProvider));
            if (managed->url != url || managed->label != label || forceUpdate) {
                const Profile changed = managed->copyWith([&](Profile &p) {
                    p.label = label;
                    p.url = url;
                });
                co_await updateThrough(profilesAction, changed);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!_current(weak, session))
        co_return;
    if (failed)
        _state.lastError = importFailed;
    _publish();
}

void LmAccount::_selectProfile(qint64 id, const QList<Profile> &profiles)
{
    // The managed profile takes over only where no profile the user chose
    // is current.
    const std::optional<qint64> current = _container.read(currentProfileIdProvider);
    const bool currentExists =
        current && std::any_of(profiles.begin(), profiles.end(), [&](const Profile &p) { return p.id == *current; });
    if (!currentExists)
        _container.read(profilesActionProvider)->selectProfile(id);
}

QCoro::Task<> LmAccount::logout(LmLogoutOptions options)
{
    const std::optional<QString> token = _token;
    const std::shared_ptr<LmApi> api = _api;
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const std::optional<qint64> managedId = _state.profileId;
    ++_session;
    _stopTimer();
    _token.reset();
    _challengeToken.reset();
    _state.subscriptionId.reset();
    _state.profileId.reset();
    _state.lastError.reset();
    _state.subscriptions.clear();
    _state.busy = false;
    _state.stage = LmAuthStage::loggedOut;
    _publish();
    // The record keeps only the e-mail.
    Json record = sessionRecord(api->base());
    record["email"] = textOrNull(_state.email);
    co_await _save(std::move(record));
    if (!weak.lock())
        co_return;
    if (managedId)
        co_await _detachProfile(*managedId);
    if (options.revoke && token && weak.lock()) {
        try {
            co_await api->logout(*token);
        } catch (...) {
            // A token the service cannot revoke now expires there by itself.
        }
    }
}

void LmAccount::setUserService(const AccountPortalEndpoints &endpoints)
{
    AccountPortalEndpoints stored;
    if (!endpoints.apiBase.trimmed().isEmpty()) {
        if (const std::optional<PortalAddressFault> fault = checkAccountPortalAddress(endpoints.apiBase))
            throw LmServiceRefused(*fault);
        stored = AccountPortalEndpoints{.apiBase = endpoints.apiBase.trimmed(),
                                        .site = isAccountPortalLink(endpoints.site) ? endpoints.site.trimmed() : QString(),
                                        .support = isAccountPortalLink(endpoints.support) ? endpoints.support.trimmed()
                                                                                          : QString()};
    }
    _container.notifier(lookupEndpointsProvider).update([&](LookupEndpoints e) {
        e.accountPortal = stored;
        return e;
    });
}

QCoro::Task<> LmAccount::_switchService(AccountPortalInUse next)
{
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const LmAccountState fresh = startState(next);
    if (accountPortalBase(next.endpoints) == _api->base()) {
        // The same service: only its links, or whose setting it is, changed.
        _state.userService = fresh.userService;
        _state.links = fresh.links;
        _publish();
        if (_state.setUp)
            co_await _loadLinks();
        co_return;
    }
    const std::optional<QString> token = _token;
    const std::shared_ptr<LmApi> old = _api;
    const std::optional<qint64> managedId = _state.profileId;
    ++_session;
    _stopTimer();
    _token.reset();
    _challengeToken.reset();
    _api = makeApi(_container.read(lookupEndpointsProvider).accountPortal, next);
    _state = fresh;
    _state.stage = LmAuthStage::loggedOut;
    _publish();
    // The page table follows: the simple mode takes effect only with a
    // service.
    try {
        _container.invalidate(navigationItemsStateProvider);
    } catch (...) {
        // No page table in this container: nothing to compute again.
    }
    if (_state.setUp)
        cells::spawn(_loadLinks(), QStringLiteral("LmAccount._loadLinks"));
    // Nothing of the old session stays stored: its token, e-mail, plan and
    // profile belong to the old service.
    co_await _save(sessionRecord(_api->base()));
    if (!weak.lock())
        co_return;
    if (managedId)
        co_await _detachProfile(*managedId);
    if (token && weak.lock()) {
        try {
            co_await old->logout(*token);
        } catch (...) {
            // A token the old service cannot revoke now expires there by
            // itself.
        }
    }
}

QCoro::Task<> LmAccount::_detachProfile(qint64 id)
{
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    // After any apply that is running, so a download that ends late cannot
    // store the profile again once it is deleted.
    const std::unique_ptr<SerialQueue::Turn> turn = _applies.take();
    co_await turn->ready();
    // A sign-in that came in between adopts the profile again.
    if (!weak.lock() || _state.stage == LmAuthStage::loggedIn)
        co_return;
    try {
        // Stopped and awaited before the delete: a stop that ran later could
        // start the proxy again on another profile.
        if (_container.read(isStartProvider)) {
            const std::shared_ptr<RunControl> run = _container.read(runControlProvider);
            (void)co_await run->setRunning(false);
        }
        if (!weak.lock())
            co_return;
        QCoro::Task<> deleting = _container.read(profilesActionProvider)->deleteProfile(id);
        co_await std::move(deleting);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("The account's managed profile was not removed: ") + compactError(e),
                          LogLevel::warning);
    }
}

QCoro::Task<> LmAccount::_persist()
{
    Json record = sessionRecord(_api->base());
    record["token"] = textOrNull(_token);
    record["email"] = textOrNull(_state.email);
    record["subscriptionId"] = textOrNull(_state.subscriptionId);
    record["profileId"] = _state.profileId ? Json(*_state.profileId) : Json();
    co_await _save(std::move(record));
}

QCoro::Task<> LmAccount::_save(Json record)
{
    // The record is taken when the save is asked, and saves keep that order,
    // so a later sign-out's record is the one that stays.
    const std::weak_ptr<LmAccount> weak = weak_from_this();
    const std::unique_ptr<SerialQueue::Turn> turn = _saves.take();
    const std::shared_ptr<Preferences> preferences = _container.read(preferencesStoreProvider);
    co_await turn->ready();
    try {
        co_await preferences->saveLmAccount(std::move(record));
    } catch (const CredentialStoreUnavailable &) {
        // Never in plain text instead: the session goes on in memory, and
        // the next start finds none. The line names no token or e-mail; the
        // user reads, once a session, why and how to retry (not once the
        // account has gone with its container).
        commonPrint().log(QStringLiteral("The account session was not stored: the credential store is unavailable"),
                          LogLevel::warning);
        const std::shared_ptr<LmAccount> self = weak.lock();
        if (self && !std::exchange(self->_toldNotStored, true))
            dialogs().showNotifier(userFacingErrorMessage(std::current_exception()), MessageLevel::error);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("The account session was not stored: ") + compactError(e),
                          LogLevel::warning);
    }
}

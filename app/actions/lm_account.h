#pragma once

// The session with the maker's account portal: the two-step sign-in, the
// account's subscriptions, the one managed profile made from the chosen
// subscription, the half-hourly sync and the sign-out.
//
// The screens read `lmAccountStateProvider`, which holds no token; the
// bearer token and the two-step challenge stay private members of
// `LmAccount`. The session is stored through `Preferences::saveLmAccount`,
// which keeps the whole record, token included, in the desktop's credential
// store; when that store cannot be written the session lives on in memory
// only, never in plain text.
//
// Every sign-in and sign-out starts a new session number. A step that
// resumes after an await goes on only while the number is unchanged, so a
// sync still waiting for the service when the user signs out is dropped
// whole: nothing is stored, no profile written, no change published.
//
// The service is the one of `accountPortalInUseProvider`: the address the
// user set (on the Developer page, by hand or by a restore), else the
// build's. A change of address signs out of the old service (the token is
// revoked there, the managed profile removed) and starts signed out at the
// new one with a client of its own. The stored session names its service,
// and a start never sends a stored token to another one.

#include "app/common/tasks/serial_queue.h"
#include "app/common/tasks/timer_source.h"
#include "app/models/account_portal.h"
#include "platform/cells/container.h"
#include "platform/cells/notifier.h"
#include "platform/cells/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class LmApi;
class QUrl;
struct Profile;

// The state the screens read. It starts at `initializing` with `setUp`
// already known from the settings, so the gate can tell "not set up" from
// the first frame. Only `LmAccount` changes it.
class LmAccountStateNotifier : public cells::Notifier<LmAccountState>
{
public:
    LmAccountState build(cells::Ref &ref) override;
};

struct LmLogoutOptions
{
    // Revoke the token at the service (not when the service refused it).
    bool revoke = true;
};

struct LmSyncOptions
{
    // Download the managed profile again even when nothing changed.
    bool forceUpdate = false;
};

class LmAccount : public std::enable_shared_from_this<LmAccount>
{
public:
    static constexpr std::chrono::seconds syncInterval{1800};

    LmAccount(cells::ProviderContainer &container, std::shared_ptr<LmApi> api,
              TimerSource &timers = appTimerSource());
    ~LmAccount();
    LmAccount(const LmAccount &) = delete;
    LmAccount &operator=(const LmAccount &) = delete;

    // Reads the stored session; signed in at once when it holds a token (the
    // token is confirmed by the first sync). Not set up: signed out, with
    // nothing read, sent or started.
    [[nodiscard]] QCoro::Task<> init();
    // The first sign-in step; raises `LmApiException` with the text to show.
    [[nodiscard]] QCoro::Task<> login(QString email, QString password);
    // The two-step code; raises, and stays at the code, on a refusal.
    [[nodiscard]] QCoro::Task<> submitTwoFactor(QString code);
    [[nodiscard]] QCoro::Task<> cancelTwoFactor();
    // Signs out, stops the proxy when it runs, deletes the managed profile
    // and (unless told not to) revokes the token. The e-mail is kept.
    [[nodiscard]] QCoro::Task<> logout(LmLogoutOptions options = {});
    // Fetches the subscriptions, chooses one and applies it to the managed
    // profile. Never raises for the service's failures (they land in
    // `lastError`); one sync at a time, others asked meanwhile are dropped.
    [[nodiscard]] QCoro::Task<> sync(LmSyncOptions options = {});
    // The user's own choice of plan, downloaded again at once.
    [[nodiscard]] QCoro::Task<> selectSubscription(QString id);

    // Stores the user's own service in the settings document (its address
    // checked as `accountPortalBase` checks it; a refused one raises
    // `LmServiceRefused` and stores nothing); the change of service follows
    // from the setting. An empty address clears the user's service, site
    // and support link: the build's service, or none, is used again.
    void setUserService(const AccountPortalEndpoints &endpoints);

    [[nodiscard]] const LmAccountState &state() const { return _state; }

private:
    using Session = quint64;

    // Signs out of the old service and starts at `next` (see the top).
    [[nodiscard]] QCoro::Task<> _switchService(AccountPortalInUse next);

    [[nodiscard]] QCoro::Task<> _loadLinks();
    [[nodiscard]] QCoro::Task<> _onAuthenticated(QString token, QString email);
    void _startTimer();
    void _stopTimer();
    void _scheduleTick();
    void _startSync();
    // Stores the session as it is now; saves run in the order they are asked.
    [[nodiscard]] QCoro::Task<> _persist();
    [[nodiscard]] QCoro::Task<> _save(Json record);
    [[nodiscard]] QCoro::Task<> _applyToProfile(LmSubscription subscription, bool forceUpdate, Session session);
    void _selectProfile(qint64 id, const QList<Profile> &profiles);
    [[nodiscard]] QCoro::Task<> _detachProfile(qint64 id);
    void _publish();
    // Whether a step that resumed may go on: the object lives and no sign-in
    // or sign-out came in between.
    [[nodiscard]] static bool _current(const std::weak_ptr<LmAccount> &weak, Session session);

    cells::ProviderContainer &_container;
    std::shared_ptr<LmApi> _api;
    TimerSource &_timers;
    LmAccountState _state;
    std::optional<QString> _token;
    std::optional<QString> _challengeToken;
    Session _session = 0;
    std::unique_ptr<TimerSource::Timer> _syncTimer;
    // The applies to the managed profile (and its removal) run one at a time.
    SerialQueue _applies;
    SerialQueue _saves;
    // The user was told that this session could not be stored.
    bool _toldNotStored = false;
    // Last: ended before the members it calls into.
    cells::Subscription _serviceChanges;
};

// A service address the account refuses to store.
class LmServiceRefused : public std::runtime_error
{
public:
    explicit LmServiceRefused(PortalAddressFault fault);
    [[nodiscard]] PortalAddressFault fault() const { return _fault; }

private:
    PortalAddressFault _fault;
};

// The service the build ships with (`builtAccountPortal`); tests put
// another one here.
extern const cells::Provider<AccountPortalEndpoints> builtAccountPortalProvider;
// The service in use: the settings document's, else the build's.
extern const cells::Provider<AccountPortalInUse> accountPortalInUseProvider;

// The portal's client for the service in use when it is first read, with
// the program's version. `LmAccount` makes a client of its own for each
// later service.
extern const cells::Provider<std::shared_ptr<LmApi>> lmApiProvider;
// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<LmAccount>> lmAccountProvider;
extern const cells::NotifierProvider<LmAccountStateNotifier> lmAccountStateProvider;

// Opens a link in the default browser. Tests put a recorder here.
using LmUrlOpener = std::function<void(const QUrl &)>;
extern const cells::Provider<LmUrlOpener> lmUrlOpenerProvider;

// Opens one of the service's links. Only http and https links are opened:
// the links come from the service's answer, and another scheme would launch
// whatever handler the desktop has for it. A link that does not parse, or
// any other failure, opens nothing and says nothing.
void openLmUrl(cells::ProviderContainer &container, const QString &url);

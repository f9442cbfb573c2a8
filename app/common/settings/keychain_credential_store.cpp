#include "app/common/settings/keychain_credential_store.h"

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFuture>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace keychain_store_detail {

// The entry that lists the names of the other entries.
const QString namesEntry = QStringLiteral(".entries");

struct Outcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// The connection `loadBackendAhead` makes: finished once it is made or has
// failed; none when it was not started.
std::optional<QFuture<void>> &connectionAhead()
{
    static std::optional<QFuture<void>> future;
    return future;
}

// A job started while that connection is still being made would make a
// second one beside it: it waits for that one first, at most `timeout`.
QCoro::Task<> awaitConnectionAhead(std::chrono::milliseconds timeout)
{
    const std::optional<QFuture<void>> ahead = connectionAhead();
    if (!ahead || ahead->isFinished())
        co_return;
    QFutureWatcher<void> watcher;
    watcher.setFuture(*ahead);
    if (!ahead->isFinished())
        (void)co_await qCoro(&watcher, &QFutureWatcherBase::finished, timeout);
}

// Runs one job and waits for it at most `timeout`. A job that does not finish
// in time is left to finish (and delete itself) on its own: the keychain may
// still call back into it.
QCoro::Task<Outcome> runJob(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    co_await awaitConnectionAhead(timeout);
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    if (!finished) {
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        co_return Outcome{QKeychain::OtherError, QStringLiteral("the credential store did not answer in time"), {}};
    }
    Outcome out{job->error(), job->errorString(), {}};
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && out.error == QKeychain::NoError)
        out.text = read->textData();
    job->deleteLater();
    co_return out;
}

// A locked keyring hides its items: the keychain then reports "no entry"
// for an entry that exists. The Secret Service still lists locked items by
// their attributes without asking to unlock, so "no entry" is checked there.
// Gives true when a locked item of that name exists; a service that cannot
// be asked counts as locked, except when there is no Secret Service at all
// (another keychain answered).
QCoro::Task<bool> lockedItemExists(const QString &service, const QString &key, std::chrono::milliseconds timeout)
{
    using Attributes = QMap<QString, QString>;
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage search = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{{QStringLiteral("user"), key}, {QStringLiteral("server"), service}});
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(search, int(timeout.count())));
    const std::unique_ptr<QDBusPendingCallWatcher, void (*)(QDBusPendingCallWatcher *)> owner(
        watcher, [](QDBusPendingCallWatcher *w) { w->deleteLater(); });
    if (!watcher->isFinished())
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *watcher;
    if (reply.isError()) {
        const QString name = reply.error().name();
        co_return name != QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") &&
            name != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
    co_return !reply.argumentAt<1>().isEmpty();
}

// Runs one job on the entry `key`; "no entry" from a locked keyring becomes
// the failure it is.
QCoro::Task<Outcome> runEntryJob(
    QKeychain::Job *job, const QString &service, const QString &key, std::chrono::milliseconds timeout)
{
    job->setKey(key);
    Outcome outcome = co_await runJob(job, timeout);
    if (outcome.error == QKeychain::EntryNotFound && co_await lockedItemExists(service, key, timeout))
        outcome = Outcome{QKeychain::AccessDenied, QStringLiteral("the keyring is locked"), {}};
    co_return outcome;
}

// No Secret Service on the bus (nothing owns or activates its name) is a
// missing keyring; any other refusal is a keyring that was not unlocked.
CredentialStoreUnavailable::Cause causeOf(const Outcome &outcome)
{
    const bool noService = outcome.error == QKeychain::NoBackendAvailable
                           || outcome.errorText.contains(QLatin1String("ServiceUnknown"))
                           || outcome.errorText.contains(QLatin1String("was not provided by any .service files"));
    return noService ? CredentialStoreUnavailable::Cause::missing : CredentialStoreUnavailable::Cause::locked;
}

[[noreturn]] void fail(const char *what, const QString &key, const Outcome &outcome)
{
    throw CredentialStoreUnavailable(
        QStringLiteral("Cannot %1 the credential %2: %3").arg(QLatin1String(what), key, outcome.errorText),
        causeOf(outcome));
}

// The keychain opens the library by this name itself; opened here first,
// that finds it loaded. Never closed.
//
// The library then connects to the keyring and opens a session with it
// (a key exchange, a few milliseconds of work on each side): it keeps
// that connection for every lookup that follows, so the first credential
// read at start-up asks the keyring only for the entry. Connecting also
// sets up the GLib I/O library on first use, and on X with no bus
// address set it starts a bus. The thread then goes on serving the
// connection's signals for as long as the program runs; when nothing
// can be reached it ends, and the reads meet the failure themselves and
// report it. Detached: a keyring that does not answer must not hold up
// the program's exit.
void connectAhead(QPromise<void> promise)
{
    void *library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    // GLib's functions come from the library's own dependencies.
    using Callback = void (*)(void *source, void *result, void *data);
    struct Calls
    {
        void *(*contextNew)();
        void (*pushThreadDefault)(void *context);
        void *(*loopNew)(void *context, int running);
        void (*loopRun)(void *loop);
        void (*loopQuit)(void *loop);
        void (*errorFree)(void *error);
        void (*backendGet)(int flags, void *cancellable, Callback done, void *data);
        void *(*backendGetFinish)(void *result, void **error);
        void *loop = nullptr;
        QPromise<void> promise;
    };
    const auto find = [library](auto &call, const char *name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
        return call != nullptr;
    };
    static Calls calls{};
    if (!find(calls.contextNew, "g_main_context_new") ||
        !find(calls.pushThreadDefault, "g_main_context_push_thread_default") ||
        !find(calls.loopNew, "g_main_loop_new") || !find(calls.loopRun, "g_main_loop_run") ||
        !find(calls.loopQuit, "g_main_loop_quit") || !find(calls.errorFree, "g_error_free") ||
        !find(calls.backendGet, "secret_backend_get") ||
        !find(calls.backendGetFinish, "secret_backend_get_finish"))
        return;
    calls.promise = std::move(promise);
    void *context = calls.contextNew();
    calls.pushThreadDefault(context);
    calls.loop = calls.loopNew(context, 0);
    constexpr int openSession = 1 << 1; // SECRET_BACKEND_OPEN_SESSION
    calls.backendGet(
        openSession, nullptr,
        [](void *, void *result, void *) {
            void *error = nullptr;
            // The reference is never given back: the library keeps the
            // connection only while someone holds it.
            const bool connected = calls.backendGetFinish(result, &error) != nullptr;
            calls.promise.finish();
            if (connected)
                return;
            calls.errorFree(error);
            calls.loopQuit(calls.loop);
        },
        nullptr);
    calls.loopRun(calls.loop);
}

} // namespace keychain_store_detail

void KeychainCredentialStore::loadBackendAhead()
{
    static std::once_flag started;
    std::call_once(started, [] {
        QPromise<void> promise;
        promise.start();
        keychain_store_detail::connectionAhead() = promise.future();
        // A promise dropped unfinished (nothing could be loaded) finishes
        // as it goes.
        std::thread(&keychain_store_detail::connectAhead, std::move(promise)).detach();
    });
}

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeout)
    : _service(std::move(service))
    , _timeout(timeout)
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    const auto turn = _queue.take();
    co_await turn->ready();
    // Every entry is listed before it is written, so one the list lacks was
    // never written and is not asked for: each question to the keyring is
    // a few round trips over the session bus, at start-up too. No list at
    // all means nothing was written yet.
    if (key != keychain_store_detail::namesEntry) {
        const QStringList names = co_await entryNames(key);
        if (_namesComplete && !names.contains(key))
            co_return std::nullopt;
    }
    co_return co_await readEntry(key);
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    const auto turn = _queue.take();
    co_await turn->ready();
    // Listed before it is written, so that `removeAll` finds every entry
    // that may exist.
    QStringList names = co_await entryNames();
    if (!names.contains(key)) {
        names.append(key);
        co_await saveEntryNames(names);
    }
    co_await writeEntry(key, value);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    const auto turn = _queue.take();
    co_await turn->ready();
    co_await removeEntry(key);
    QStringList names = co_await entryNames();
    if (names.removeAll(key) > 0)
        co_await saveEntryNames(names);
}

QCoro::Task<> KeychainCredentialStore::removeAll()
{
    const auto turn = _queue.take();
    co_await turn->ready();
    const QStringList names = co_await entryNames();
    for (const QString &name : names)
        co_await removeEntry(name);
    co_await saveEntryNames({});
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::readEntry(const QString &key, const QString &shownKey)
{
    using namespace keychain_store_detail;
    const Outcome outcome = co_await runEntryJob(new QKeychain::ReadPasswordJob(_service), _service, key, _timeout);
    if (outcome.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (outcome.error != QKeychain::NoError)
        fail("read", shownKey.isEmpty() ? key : shownKey, outcome);
    co_return outcome.text;
}

QCoro::Task<> KeychainCredentialStore::writeEntry(const QString &key, const QString &value)
{
    using namespace keychain_store_detail;
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setTextData(value);
    const Outcome outcome = co_await runEntryJob(job, _service, key, _timeout);
    if (outcome.error != QKeychain::NoError)
        fail("store", key, outcome);
}

QCoro::Task<> KeychainCredentialStore::removeEntry(const QString &key)
{
    using namespace keychain_store_detail;
    const Outcome outcome =
        co_await runEntryJob(new QKeychain::DeletePasswordJob(_service), _service, key, _timeout);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        fail("remove", key, outcome);
}

QCoro::Task<QStringList> KeychainCredentialStore::entryNames(const QString &askedFor)
{
    if (!_names) {
        const std::optional<QString> stored = co_await readEntry(keychain_store_detail::namesEntry, askedFor);
        QStringList names;
        const QJsonDocument document = stored ? QJsonDocument::fromJson(stored->toUtf8()) : QJsonDocument();
        // A stored list that does not read as one is not trusted to be
        // complete: then every entry is asked for.
        _namesComplete = !stored || document.isArray();
        if (stored) {
            const QJsonArray list = document.array();
            for (const auto &item : list) {
                if (item.isString())
                    names.append(item.toString());
            }
        }
        _names = names;
    }
    // Through a const reference: co_return moves from a non-const lvalue,
    // which would empty the list kept here.
    const QStringList &names = *_names;
    co_return names;
}

QCoro::Task<> KeychainCredentialStore::saveEntryNames(QStringList names)
{
    if (names.isEmpty()) {
        co_await removeEntry(keychain_store_detail::namesEntry);
    } else {
        const QByteArray text = QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
        co_await writeEntry(keychain_store_detail::namesEntry, QString::fromUtf8(text));
    }
    _namesComplete = true;
    _names = std::move(names);
}

/*
 * Loads and saves the application's settings, split between a preferences store that opens
 * asynchronously and a credential store that holds the secrets. The constructor starts the
 * opening, and whatever needs the preferences awaits that one result, which is null when the
 * opening failed. Config saves take turns, bring the credential entries up to date and only then
 * write the config document. A map of the passwords last read or written spares needless
 * credential changes, and a record of the secret that failed lets a caller put the stored one back
 * and save the document alone.
 */
#include "app/common/settings/preferences.h"

#include "app/common/files/app_path.h"
#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/text/common_print.h"
#include "app/common/settings/credential_store.h"
#include "app/common/settings/keychain_credential_store.h"
#include "app/common/settings/preferences_file.h"
#include "app/models/config.h"
#include "app/foundation/records/record_json.h"

#include <QPromise>

#include <QCoro/QCoroFuture>

#include <nlohmann/json.hpp>

namespace preferences_detail {

const QString configKey = QStringLiteral("config");
const QString versionKey = QStringLiteral("version");
const QString clashConfigKey = QStringLiteral("clash_config");
const QString systemDnsRecordKey = QStringLiteral("system_dns_record");
const QString simpleModeKey = QStringLiteral("lmSimpleMode");
const QString systemProxyOwnedKey = QStringLiteral("system_proxy_owned");
const QString accountKey = QStringLiteral("lmAccount");

// Names in the credential store, a separate space from the keys above: `accountEntry` and
// `accountKey` have the same text but name different places.
const QString accountEntry = QStringLiteral("lmAccount");
const QString davPasswordEntry = QStringLiteral("davPassword");
const QString proxyPasswordEntry = QStringLiteral("proxyPassword");
const QString controllerSecretEntry = QStringLiteral("controllerSecret");

constexpr int currentVersion = 1;

// Gives each profile an entry of its own: profile 42 maps to `ageSecretKey.42`.
QString ageSecretKeyEntry(qint64 profileId)
{
    return QStringLiteral("ageSecretKey.") + QString::number(profileId);
}

using Store = std::shared_ptr<PreferencesFile>;

[[noreturn]] void wrongType(const QString &key, const char *expected)
{
    throw std::runtime_error(
        QStringLiteral("The preference %1 is not %2").arg(key, QLatin1String(expected)).toStdString());
}

// A null store and an absent key both give nullopt, while a value of another type throws, so
// callers can tell a bad entry from a missing one.
std::optional<QString> textAt(const Store &store, const QString &key)
{
    const auto value = store ? store->value(key) : std::nullopt;
    if (!value)
        return std::nullopt;
    if (!value->isString())
        wrongType(key, "a text");
    return value->toString();
}

// Stored texts may hold secrets: the bounded parser's failures quote none
// of the text, and so the logged warnings do not either.
Json parseObject(const QString &text)
{
    Json json = parseBoundedJson(text.toUtf8());
    if (!json.is_object())
        throw std::runtime_error("Expected a JSON object but found " + std::string(json.type_name()));
    return json;
}

// The compact JSON text of `value`: a JSON value, or a record written
// straight from its fields.
template <class T>
QString jsonText(const T &value)
{
    return QString::fromStdString(rec::writeText(value));
}

void logWarning(const QString &message, const std::exception &error)
{
    commonPrint().log(message + compactError(error), LogLevel::warning);
}

// Fulfils the one pending result of the store's opening. A store that cannot
// be opened gives none; the run goes on without it.
QCoro::Task<> openInto(QPromise<Store> promise, Preferences::StoreOpener open)
{
    Store store;
    try {
        store = co_await open();
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("openPreferences error "), e);
    }
    // Reached after a failed opening too, with a null store, so those awaiting the future are
    // released either way.
    promise.addResult(store);
    promise.finish();
}

} // namespace preferences_detail

using preferences_detail::Store;

Preferences::Preferences(StoreOpener open, std::shared_ptr<CredentialStore> credentials)
    : _credentials(std::move(credentials))
{
    QPromise<Store> promise;
    // The future has to be taken before the promise is moved into the coroutine below.
    _opening = promise.future();
    promise.start();
    // The returned task is not kept: the coroutine starts at once and runs on detached. It owns
    // the promise and the opener as parameters and does not use `this`.
    preferences_detail::openInto(std::move(promise), std::move(open));
}

Preferences::~Preferences() = default;

QCoro::Task<Store> Preferences::store()
{
    // The future stays a member, so repeated calls share one opening: early callers wait for it
    // and later ones get the same store.
    co_return co_await _opening;
}

QCoro::Task<bool> Preferences::isInit()
{
    co_return (co_await store()) != nullptr;
}

// Records what the entry holds, with nullopt for an absent one, as the baseline `syncPassword`
// compares against. A read that throws records nothing, so an entry never read before stays
// unknown.
QCoro::Task<std::optional<QString>> Preferences::readPassword(QString entry)
{
    const std::optional<QString> value = co_await _credentials->read(entry);
    _knownPasswords.insert(entry, value);
    co_return value;
}

// Changes the credential store only when the value differs from the known one. With "abc" known,
// "abc" does nothing, "xyz" writes and an empty value removes the entry. A known absent entry
// counts as empty, so an empty value does nothing there either.
QCoro::Task<> Preferences::syncPassword(QString entry, QString value)
{
    const auto known = _knownPasswords.constFind(entry);
    if (known == _knownPasswords.cend()) {
        // Never read in this run: an empty value may only mean that the read
        // failed, so what is stored stays.
        if (value.isEmpty())
            co_return;
    } else if (known->value_or(QString()) == value) {
        co_return;
    }
    if (value.isEmpty())
        co_await _credentials->remove(entry);
    else
        co_await _credentials->write(entry, value);
    // Updated only once the store has taken the change: if it throws, the old value stays known
    // and the next save tries again.
    _knownPasswords.insert(entry, value.isEmpty() ? std::nullopt : std::optional<QString>(value));
}

QCoro::Task<bool> Preferences::saveConfig(Config config)
{
    using namespace preferences_detail;
    // Taken before the first suspension, so the place in the queue follows the order of the calls.
    // The local lives until the coroutine returns.
    const auto turn = _saves.take();
    co_await turn->ready();
    const Store prefs = co_await store();
    // Cleared before the null check, so when this save returns false with no `_lastSaveError`,
    // there was no preferences store to write to.
    _failedSecret.reset();
    _lastSaveError = nullptr;
    if (!prefs)
        co_return false;
    // Locals, not temporaries of the co_await expressions: GCC 12 destroys
    // those twice.
    const QString davPassword = config.davProps ? config.davProps->password : QString();
    const QString proxyPassword = config.networkProps.authentication.password;
    const QString controllerSecret = config.patchClashConfig.secret;
    const std::pair<QString, QString> secrets[] = {
        {davPasswordEntry, davPassword}, {proxyPasswordEntry, proxyPassword}, {controllerSecretEntry, controllerSecret}};
    // Declared outside the try block so that the handler can tell which secret was being stored.
    QString entry;
    try {
        // Secrets go before the document, so a refused secret leaves the stored document as it
        // was. Entries earlier in the list are already stored by then: if the proxy password
        // fails, a new DAV password has been written, but the controller secret has not been
        // tried.
        for (const auto &[name, value] : secrets) {
            entry = name;
            co_await syncPassword(name, value);
        }
        entry.clear();
        prefs->setValue(configKey, jsonText(config));
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("saveConfig error "), e);
        _lastSaveFailure = compactError(e);
        _lastSaveError = std::current_exception();
        // Only a credential store failure names a secret. After any other error `_failedSecret`
        // stays unset and `withStoredSecret` returns its config unchanged.
        if (dynamic_cast<const CredentialStoreUnavailable *>(&e))
            _failedSecret = entry;
        co_return false;
    }
    _lastSaveFailure.clear();
    co_return true;
}

// Puts the secret that the last `saveConfig` could not store, and the settings tied to it, back to
// their stored state and keeps the rest of `config`. The result can go to `saveConfigDocument`,
// which does not touch the credential store.
QCoro::Task<Config> Preferences::withStoredSecret(Config config)
{
    using namespace preferences_detail;
    if (!_failedSecret)
        co_return config;
    const Store prefs = co_await store();
    Config stored;
    try {
        const std::optional<QString> text = textAt(prefs, configKey);
        stored = Config::realFromJson(text ? std::optional<Json>(parseObject(*text)) : std::nullopt);
    } catch (const std::exception &e) {
        // Unreadable: the defaults are what a start would read.
        logWarning(QStringLiteral("getConfigMap error "), e);
        stored = Config::realFromJson(std::nullopt);
    }
    // What this run knows the entry to hold; never read: what the document
    // says (nothing).
    const auto known = _knownPasswords.constFind(*_failedSecret);
    const QString secret = known == _knownPasswords.cend() ? QString() : known->value_or(QString());
    const QString &entry = *_failedSecret;
    co_return config.copyWith([&](Config &c) {
        // A secret goes back together with the settings it belongs to. If the controller secret
        // failed, for example, a newly chosen `externalController` is not paired with the old
        // secret but returns to the stored address.
        if (entry == controllerSecretEntry) {
            c.patchClashConfig.secret = secret;
            c.patchClashConfig.externalController = stored.patchClashConfig.externalController;
        } else if (entry == proxyPasswordEntry) {
            c.networkProps.authentication = stored.networkProps.authentication;
            c.networkProps.authentication.password = secret;
        } else if (entry == davPasswordEntry) {
            c.davProps = stored.davProps;
            // The stored config may have no DAV settings; then the result has none either and
            // there is no password to set.
            if (c.davProps)
                c.davProps->password = secret;
        }
    });
}

// Takes its turn in the same queue as `saveConfig`, so the two do not overlap. Credentials,
// `_failedSecret` and `_lastSaveError` are left alone; only the failure text is updated.
QCoro::Task<bool> Preferences::saveConfigDocument(Config config)
{
    using namespace preferences_detail;
    const auto turn = _saves.take();
    co_await turn->ready();
    const Store prefs = co_await store();
    if (!prefs)
        co_return false;
    try {
        prefs->setValue(configKey, jsonText(config));
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("saveConfig error "), e);
        _lastSaveFailure = compactError(e);
        co_return false;
    }
    _lastSaveFailure.clear();
    co_return true;
}

// Gives nullopt for a missing store or key without a word, and also for a value that is not text,
// does not parse or is not an object, but then with a warning that starts with `errorMessage`.
QCoro::Task<std::optional<Json>> Preferences::readJsonObject(QString key, QString errorMessage)
{
    const Store prefs = co_await store();
    try {
        const std::optional<QString> text = preferences_detail::textAt(prefs, key);
        if (!text)
            co_return std::nullopt;
        co_return preferences_detail::parseObject(*text);
    } catch (const std::exception &e) {
        preferences_detail::logWarning(errorMessage, e);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> Preferences::getConfigMap()
{
    co_return co_await readJsonObject(preferences_detail::configKey, QStringLiteral("getConfigMap error "));
}

// An absent entry reads as an empty text, while a failing credential store throws to the caller.
QCoro::Task<QString> Preferences::getDavPassword()
{
    co_return (co_await readPassword(preferences_detail::davPasswordEntry)).value_or(QString());
}

QCoro::Task<QString> Preferences::getProxyPassword()
{
    co_return (co_await readPassword(preferences_detail::proxyPasswordEntry)).value_or(QString());
}

// Keeps two cases apart: an empty text means the entry is absent, nullopt that it could not be
// read. After a failed first read the entry stays unknown, so a later save with an empty password
// does not delete what is stored.
QCoro::Task<std::optional<QString>> Preferences::readPasswordLogged(QString entry)
{
    try {
        co_return (co_await readPassword(entry)).value_or(QString());
    } catch (const std::exception &e) {
        preferences_detail::logWarning(QStringLiteral("getConfigSecrets error "), e);
    }
    co_return std::nullopt;
}

QCoro::Task<StoredSecrets> Preferences::getConfigSecrets()
{
    // Each entry is read and caught by itself, so one failure does not cost the others. The
    // successful reads also fill `_knownPasswords` for later saves.
    StoredSecrets out;
    out.davPassword = co_await readPasswordLogged(preferences_detail::davPasswordEntry);
    out.proxyPassword = co_await readPasswordLogged(preferences_detail::proxyPasswordEntry);
    out.controllerSecret = co_await readPasswordLogged(preferences_detail::controllerSecretEntry);
    co_return out;
}

// Version 0 stands for no stored version or no store; a value of the wrong type throws instead.
QCoro::Task<int> Preferences::getVersion()
{
    using namespace preferences_detail;
    const Store prefs = co_await store();
    const auto value = prefs ? prefs->value(versionKey) : std::nullopt;
    if (!value)
        co_return 0;
    // The comparison rejects fractions and numbers beyond the range of int: 1.0 passes as 1, but
    // 1.5 equals no int and throws.
    if (!value->isDouble() || value->toDouble() != double(value->toInt()))
        wrongType(versionKey, "an integer");
    co_return value->toInt();
}

QCoro::Task<> Preferences::setVersion()
{
    if (const Store prefs = co_await store())
        prefs->setValue(preferences_detail::versionKey, preferences_detail::currentVersion);
}

QCoro::Task<std::optional<Json>> Preferences::getClashConfigMap()
{
    co_return co_await readJsonObject(preferences_detail::clashConfigKey, QStringLiteral("getClashConfigMap error "));
}

QCoro::Task<> Preferences::clearClashConfig()
{
    const Store prefs = co_await store();
    // A failed removal is logged and goes no further, unlike in `clearSystemDnsRecord`, where it
    // reaches the caller.
    try {
        if (prefs)
            prefs->remove(preferences_detail::clashConfigKey);
    } catch (const std::exception &e) {
        preferences_detail::logWarning(QStringLiteral("clearClashConfig error "), e);
    }
}

QCoro::Task<> Preferences::saveSystemDnsRecord(SystemDnsRecord record)
{
    if (const Store prefs = co_await store())
        prefs->setValue(preferences_detail::systemDnsRecordKey, preferences_detail::jsonText(record));
}

QCoro::Task<std::optional<SystemDnsRecord>> Preferences::getSystemDnsRecord()
{
    const Store prefs = co_await store();
    try {
        const std::optional<QString> text = preferences_detail::textAt(prefs, preferences_detail::systemDnsRecordKey);
        if (!text)
            co_return std::nullopt;
        // There is no check for an object here: any parsed JSON goes to `fromJson`, and a throw
        // from either step ends in the handler below.
        co_return SystemDnsRecord::fromJson(parseBoundedJson(text->toUtf8()));
    } catch (const std::exception &e) {
        preferences_detail::logWarning(QStringLiteral("getSystemDnsRecord error "), e);
    }
    co_return std::nullopt;
}

QCoro::Task<> Preferences::clearSystemDnsRecord()
{
    if (const Store prefs = co_await store())
        prefs->remove(preferences_detail::systemDnsRecordKey);
}

QCoro::Task<bool> Preferences::getSystemProxyOwned()
{
    const Store prefs = co_await store();
    const auto value = prefs ? prefs->value(preferences_detail::systemProxyOwnedKey) : std::nullopt;
    // An absent key, a missing store and a value that is not a boolean all read as not owned,
    // without a warning.
    co_return value && value->isBool() && value->toBool();
}

QCoro::Task<> Preferences::saveSystemProxyOwned(bool owned)
{
    const Store prefs = co_await store();
    if (!prefs)
        co_return;
    // Not owned is stored as the absence of the key, which `getSystemProxyOwned` reads as false.
    if (owned)
        prefs->setValue(preferences_detail::systemProxyOwnedKey, true);
    else
        prefs->remove(preferences_detail::systemProxyOwnedKey);
}

QCoro::Task<> Preferences::saveLmAccount(Json record)
{
    using namespace preferences_detail;
    const Store prefs = co_await store();
    // The entry is written before the old key is dropped: if the write throws, the record among
    // the preferences is still there.
    co_await _credentials->write(accountEntry, jsonText(record));
    if (prefs)
        prefs->remove(accountKey);
}

QCoro::Task<Json> Preferences::getLmAccount()
{
    using namespace preferences_detail;
    const Store prefs = co_await store();
    try {
        std::optional<QString> text = co_await _credentials->read(accountEntry);
        if (!text) {
            // An older installation kept the record among the preferences:
            // move it, dropping the old key only once the entry holds it.
            text = textAt(prefs, accountKey);
            if (!text)
                co_return Json::object();
            // If this write throws, the old key stays, this call returns an empty object and the
            // next call tries the move again.
            co_await _credentials->write(accountEntry, *text);
            // `prefs` cannot be null here, because `textAt` finds no text without a store.
            prefs->remove(accountKey);
        }
        Json record = parseBoundedJson(text->toUtf8());
        // JSON that parses but is not an object gives an empty object, just as an absent record
        // does.
        co_return record.is_object() ? record : Json::object();
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("getLmAccount error "), e);
    }
    co_return Json::object();
}

// Simple mode is the default: a missing store, an absent key and a value of the wrong type all
// give true, the last with a warning.
QCoro::Task<bool> Preferences::getLmSimpleMode()
{
    using namespace preferences_detail;
    const Store prefs = co_await store();
    const auto value = prefs ? prefs->value(simpleModeKey) : std::nullopt;
    if (!value)
        co_return true;
    if (!value->isBool()) {
        logWarning(QStringLiteral("getLmSimpleMode error "),
            std::runtime_error(QStringLiteral("The preference %1 is not a boolean").arg(simpleModeKey).toStdString()));
        co_return true;
    }
    co_return value->toBool();
}

QCoro::Task<> Preferences::saveLmSimpleMode(bool value)
{
    if (const Store prefs = co_await store())
        prefs->setValue(preferences_detail::simpleModeKey, value);
}

QCoro::Task<QString> Preferences::getAgeSecretKey(qint64 profileId)
{
    // Only waits for the opening to end; the key itself comes from the credential store, so a
    // failed opening does not prevent the read.
    co_await store();
    co_return (co_await _credentials->read(preferences_detail::ageSecretKeyEntry(profileId))).value_or(QString());
}

QCoro::Task<> Preferences::saveAgeSecretKey(qint64 profileId, QString key)
{
    co_await store();
    const QString entry = preferences_detail::ageSecretKeyEntry(profileId);
    // An empty key removes the entry, which `getAgeSecretKey` then reads as empty. These keys
    // bypass `_knownPasswords`, so each call reaches the credential store even when nothing
    // changed.
    if (key.isEmpty())
        co_await _credentials->remove(entry);
    else
        co_await _credentials->write(entry, key);
}

QCoro::Task<> Preferences::clearPreferences()
{
    const Store prefs = co_await store();
    // Credentials go first: if this throws, the preferences and the known passwords stay as they
    // were.
    co_await _credentials->removeAll();
    _knownPasswords.clear();
    // The three config passwords are now known to be absent rather than merely unread, so a later
    // save writes a non-empty one and has nothing to remove for an empty one.
    _knownPasswords.insert(preferences_detail::davPasswordEntry, std::nullopt);
    _knownPasswords.insert(preferences_detail::proxyPasswordEntry, std::nullopt);
    _knownPasswords.insert(preferences_detail::controllerSecretEntry, std::nullopt);
    if (prefs)
        prefs->clear();
}

// The reference stays valid after the temporary pointer is gone, because the static in
// `sharedPreferences` keeps its own share.
Preferences &preferences()
{
    return *sharedPreferences();
}

std::shared_ptr<Preferences> sharedPreferences()
{
    // Built on the first call, which also starts the opening. The path is awaited inside the
    // opener, so an exception while finding it counts as a failed opening: it is logged and the
    // store is null.
    static const auto instance = std::make_shared<Preferences>(
        []() -> QCoro::Task<Store> { co_return PreferencesFile::open(co_await appPath().sharedPreferencesPath()); },
        std::make_shared<KeychainCredentialStore>(QStringLiteral("app.larkmoor")));
    return instance;
}

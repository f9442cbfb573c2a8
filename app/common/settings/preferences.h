#pragma once

// The one gateway to the preferences store and the credential store: key
// names, stored forms, defaults and failure logging live here.
//
// Preference keys: "config" (the settings document as JSON text, its
// passwords always empty), "version", "clash_config" (read once by the
// start-up migration), "system_dns_record", "system_proxy_owned",
// "lmSimpleMode", and "lmAccount",
// which older installations wrote and which is moved into the credential
// store on first read. Credential entries: "lmAccount", "davPassword",
// "proxyPassword", "controllerSecret" and one "ageSecretKey.<profile id>"
// per profile.
//
// The preferences store opens once; when it cannot, the run goes on without
// it: `isInit` is false, reads give their missing values, writes do nothing
// and `saveConfig` gives false. A credential store that cannot be read is a
// failure, never an empty value: nothing is removed because a read failed.

#include "app/common/tasks/serial_queue.h"
#include "app/common/settings/system_dns_record.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CredentialStore;
class PreferencesFile;
struct Config;

// The stored passwords and the controller secret; nothing where the
// credential store could not be read.
struct StoredSecrets
{
    std::optional<QString> davPassword;
    std::optional<QString> proxyPassword;
    std::optional<QString> controllerSecret;
};

class Preferences
{
public:
    using StoreOpener = std::function<QCoro::Task<std::shared_ptr<PreferencesFile>>()>;

    // Starts opening the preferences store at once; every operation waits
    // for that one result.
    Preferences(StoreOpener open, std::shared_ptr<CredentialStore> credentials);
    ~Preferences();
    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;

    QCoro::Task<bool> isInit();

    // Stores the two passwords and the controller secret of `config` in the
    // credential store first, then its JSON form (which carries them as
    // empty texts) under "config".
    // An empty value removes its entry, but only when this run has read
    // or written that entry: an empty value may just mean that reading it
    // failed. False, with nothing of the document written, when there is no
    // preferences store or a credential write failed; false when the store
    // refused the document.
    QCoro::Task<bool> saveConfig(Config config);
    // The settings document alone, as `saveConfig` writes it: the credential
    // store keeps the passwords it holds (a restore keeps the current ones).
    QCoro::Task<bool> saveConfigDocument(Config config);
    // Why the last save that gave false failed (the store's error,
    // e.g. a full disk); empty after one that worked.
    [[nodiscard]] const QString &lastSaveFailure() const { return _lastSaveFailure; }
    // The failure itself; null after a save that worked or had no store.
    [[nodiscard]] std::exception_ptr lastSaveError() const { return _lastSaveError; }
    // After a `saveConfig` that failed on writing a secret: `config` with
    // the settings that secret belongs to as they are stored (the
    // controller's secret and whether it is open, the proxy authentication,
    // the WebDAV account), so that no control shows what was not stored;
    // after any other outcome `config` as it is.
    QCoro::Task<Config> withStoredSecret(Config config);
    // The stored settings document; nothing when missing or unreadable.
    QCoro::Task<std::optional<Json>> getConfigMap();
    // The stored passwords; the empty text when there is none. Raise
    // `CredentialStoreUnavailable` when the store cannot be read.
    QCoro::Task<QString> getDavPassword();
    QCoro::Task<QString> getProxyPassword();
    // The passwords and the secret for the settings reader; logs what
    // cannot be read.
    QCoro::Task<StoredSecrets> getConfigSecrets();

    QCoro::Task<int> getVersion();
    QCoro::Task<> setVersion();

    QCoro::Task<std::optional<Json>> getClashConfigMap();
    QCoro::Task<> clearClashConfig();

    QCoro::Task<> saveSystemDnsRecord(SystemDnsRecord record);
    QCoro::Task<std::optional<SystemDnsRecord>> getSystemDnsRecord();
    QCoro::Task<> clearSystemDnsRecord();

    // Whether the system proxy in force was set by this app and not cleared
    // since; false when unknown.
    QCoro::Task<bool> getSystemProxyOwned();
    QCoro::Task<> saveSystemProxyOwned(bool owned);

    // The account record of the account portal (a JSON object).
    QCoro::Task<> saveLmAccount(Json record);
    QCoro::Task<Json> getLmAccount();

    QCoro::Task<bool> getLmSimpleMode();
    QCoro::Task<> saveLmSimpleMode(bool value);

    // Raise `CredentialStoreUnavailable` when the store cannot be used.
    QCoro::Task<QString> getAgeSecretKey(qint64 profileId);
    // An empty key removes the entry.
    QCoro::Task<> saveAgeSecretKey(qint64 profileId, QString key);

    // Removes every preference key and every credential entry.
    QCoro::Task<> clearPreferences();

private:
    QString _lastSaveFailure;
    std::exception_ptr _lastSaveError;
    // The credential entry whose write failed the last save.
    std::optional<QString> _failedSecret;
    QCoro::Task<std::shared_ptr<PreferencesFile>> store();
    QCoro::Task<std::optional<QString>> readPassword(QString entry);
    QCoro::Task<std::optional<QString>> readPasswordLogged(QString entry);
    QCoro::Task<> syncPassword(QString entry, QString value);
    QCoro::Task<std::optional<Json>> readJsonObject(QString key, QString errorMessage);

    QFuture<std::shared_ptr<PreferencesFile>> _opening;
    std::shared_ptr<CredentialStore> _credentials;
    // Saves of the settings document run one at a time, in order.
    SerialQueue _saves;
    // What this run knows each password entry to hold (nothing: no entry).
    QHash<QString, std::optional<QString>> _knownPasswords;
};

// The process-wide preferences over the app's preferences file and the
// desktop's credential store, made on first use.
Preferences &preferences();
// The same, for holders whose tasks must keep it alive.
std::shared_ptr<Preferences> sharedPreferences();

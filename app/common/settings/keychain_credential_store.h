#pragma once

#include "app/common/settings/credential_store.h"
#include "app/common/tasks/serial_queue.h"

#include <QStringList>

#include <chrono>

// The credential store of the desktop session (the Secret Service on Linux)
// through QtKeychain. Nothing ever falls back to a plain file. Operations run
// one after another in the order they were issued, and every wait is bounded:
// a store that does not answer in time (for example a locked keyring whose
// unlock prompt nobody answers) counts as unavailable.
//
// Secret stores cannot list what they hold, so the store keeps its own list of
// the entry names it has written, for `removeAll`.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service, std::chrono::milliseconds timeout = std::chrono::minutes(2));

    // Loads the Secret Service's client library and connects it to the
    // keyring on a thread of its own, so that the first credential read at
    // start-up finds both done.
    static void loadBackendAhead();

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

private:
    // A failure names `shownKey` when given (the entry a caller asked for,
    // when the list of names was read on its behalf).
    QCoro::Task<std::optional<QString>> readEntry(const QString &key, const QString &shownKey = {});
    QCoro::Task<> writeEntry(const QString &key, const QString &value);
    QCoro::Task<> removeEntry(const QString &key);
    QCoro::Task<QStringList> entryNames(const QString &askedFor = {});
    QCoro::Task<> saveEntryNames(QStringList names);

    QString _service;
    std::chrono::milliseconds _timeout;
    std::optional<QStringList> _names;
    // Whether `_names` holds every entry written (false when the stored list
    // does not read as a list).
    bool _namesComplete = false;
    SerialQueue _queue;
};

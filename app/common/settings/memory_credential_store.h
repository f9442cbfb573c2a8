#pragma once

#include "app/common/settings/credential_store.h"

#include <QHash>

// A credential store in memory, for tests: it can be made unavailable (every
// operation fails) or read-only (changes fail, reads work).
class MemoryCredentialStore : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<> removeAll() override;

    void setAvailable(bool available) { _available = available; }
    // Changes fail as a keyring that was not unlocked; reads work.
    void setWritable(bool writable) { _writable = writable; }
    // Every operation fails as where no keyring can be reached.
    void setMissing(bool missing) { _missing = missing; }

    [[nodiscard]] const QHash<QString, QString> &entries() const { return _entries; }
    // How many changes (writes and removals) reached the store.
    [[nodiscard]] int changeCount() const { return _changes; }

private:
    void checkAvailable() const;
    void checkWritable() const;

    QHash<QString, QString> _entries;
    bool _available = true;
    bool _writable = true;
    bool _missing = false;
    int _changes = 0;
};

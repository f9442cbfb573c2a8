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
    void setWritable(bool writable) { _writable = writable; }

    [[nodiscard]] const QHash<QString, QString> &entries() const { return _entries; }
    // How many changes (writes and removals) reached the store.
    [[nodiscard]] int changeCount() const { return _changes; }

private:
    void checkAvailable() const;
    void checkWritable() const;

    QHash<QString, QString> _entries;
    bool _available = true;
    bool _writable = true;
    int _changes = 0;
};

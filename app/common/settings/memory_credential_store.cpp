/*
 * Keeps credentials in a hash while three switches decide which operations throw. Reads pass one
 * check; changes pass that one and then a second, so a read-only store still answers reads. The
 * checks come before the hash and the change counter are touched, so a refused change alters
 * neither.
 */
#include "app/common/settings/memory_credential_store.h"

void MemoryCredentialStore::checkAvailable() const
{
    // Tested first, so a store that is both missing and locked reports the cause `missing`.
    if (_missing)
        throw CredentialStoreUnavailable(QStringLiteral("No credential store"),
                                         CredentialStoreUnavailable::Cause::missing);
    if (!_available)
        throw CredentialStoreUnavailable(QStringLiteral("The credential store is locked"));
}

void MemoryCredentialStore::checkWritable() const
{
    checkAvailable();
    if (!_writable)
        throw CredentialStoreUnavailable(QStringLiteral("The credential store refused the change"));
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    checkAvailable();
    const auto it = _entries.constFind(key);
    co_return it == _entries.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value)
{
    checkWritable();
    _entries.insert(key, value);
    ++_changes;
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key)
{
    checkWritable();
    _entries.remove(key);
    // Counts even when no such key was there.
    ++_changes;
    co_return;
}

QCoro::Task<> MemoryCredentialStore::removeAll()
{
    checkWritable();
    _entries.clear();
    ++_changes;
    co_return;
}

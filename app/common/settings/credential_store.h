#pragma once

// The platform's credential store: named text entries under the application's
// identifier. The store can be unavailable (no service, locked, access
// refused); that is a failure, never the same as an entry that is not there,
// so a caller never deletes or overwrites a secret because a read failed.

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

// The credential store could not be read or refused a change.
class CredentialStoreUnavailable : public std::runtime_error
{
public:
    enum class Cause {
        // The keyring is there but was not unlocked (or made): its prompt
        // was dismissed or not answered. Unlocking it and trying again works.
        locked,
        // No keyring can be reached on this desktop.
        missing,
    };

    explicit CredentialStoreUnavailable(const QString &reason, Cause cause = Cause::locked);

    [[nodiscard]] Cause cause() const { return _cause; }

private:
    Cause _cause;
};

class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The entry's text; nothing when there is no such entry. Raises
    // `CredentialStoreUnavailable` when the store cannot tell.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Raises `CredentialStoreUnavailable` when the entry was not stored.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removes the entry; a missing entry is no error.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Removes every entry this store holds for the application.
    virtual QCoro::Task<> removeAll() = 0;
};

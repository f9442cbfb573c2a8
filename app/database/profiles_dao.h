#pragma once

// Access to the profiles, and to the age secret keys that belong to them.
//
// A profile's age secret key is a credential: it lives in the credential
// store, one entry per profile id, never in the database. Rows always hold
// NULL in `age_secret_key`; a row written by an earlier build that still
// holds a key there is read with that key, the key is moved into the
// credential store and the column cleared.
//
//   ProfilesDao profiles(appDatabase(), appAgeSecretKeys());
//   co_await profiles.put(profile);                   // row and key
//   QList<Profile> all = co_await profiles.query().get();
//
// Batches (`...WithBatch`) only add statements; after the caller's batch has
// committed, it stores the keys with `saveAgeSecretKeys`.

#include "app/database/model_mapping.h"
#include "app/database/tables.h"

#include <QHash>
#include <QSet>

#include <memory>

class Database;
class Preferences;

// The age secret keys of the profiles, read from the credential store once
// per profile and then held at hand. A handle: copies share the keys at hand
// and the preferences, and each task keeps them alive until it ends, so a
// task may outlive the handle it came from.
class AgeSecretKeys
{
public:
    // `preferences` is not null.
    explicit AgeSecretKeys(std::shared_ptr<Preferences> preferences);

    // The stored key, the empty text when there is none. When the store
    // cannot be read, logs and gives the empty text without holding it.
    [[nodiscard]] QCoro::Task<QString> get(qint64 profileId) const;
    // An empty key removes the entry, but only when this run has read or
    // written it: after a failed read the empty text may hide a stored key.
    [[nodiscard]] QCoro::Task<> save(qint64 profileId, QString key) const;
    // Removes the entry (the profile is gone).
    [[nodiscard]] QCoro::Task<> remove(qint64 profileId) const;

private:
    struct State;
    static QCoro::Task<QString> getFrom(std::shared_ptr<State> state, qint64 profileId);
    static QCoro::Task<> saveInto(std::shared_ptr<State> state, qint64 profileId, QString key);
    static QCoro::Task<> removeFrom(std::shared_ptr<State> state, qint64 profileId);

    std::shared_ptr<State> _state;
};

// The keys over the application's preferences and so the desktop's
// credential store; for the application's own wiring only.
[[nodiscard]] AgeSecretKeys appAgeSecretKeys();

// A query of profiles that carry their age secret keys: run once or
// watched, like every query. Its tasks and deliveries hold what they use
// (the database weakly), so none of them depends on the query, the data
// access object or the executor living on.
class ProfilesQuery
{
public:
    ProfilesQuery(const SqlExecutor &db, AgeSecretKeys keys, NonNullSelectable<RawProfile> rows);

    [[nodiscard]] QCoro::Task<QList<Profile>> get() const;
    [[nodiscard]] QCoro::Task<std::optional<Profile>> getSingleOrNull() const;
    // As `Query::watch`; a result overtaken by a newer one, or finished
    // after the watch has ended, is not delivered.
    QueryWatch *watch(QObject *context, std::function<void(QList<Profile>)> onData,
                      std::function<void(std::exception_ptr)> onError = {}) const;

private:
    // What turning rows into profiles needs.
    struct Source
    {
        std::weak_ptr<dbcore::DatabaseCore> core;
        int lane = 0;
        AgeSecretKeys keys;
    };

    // The profiles of the rows, keys filled in and moved out of the rows.
    [[nodiscard]] static QCoro::Task<QList<Profile>> complete(Source source, QList<RawProfile> rows);
    [[nodiscard]] static QCoro::Task<QList<Profile>> getAll(Source source, NonNullSelectable<RawProfile> rows);
    [[nodiscard]] static QCoro::Task<std::optional<Profile>> getOne(Source source,
                                                                    NonNullSelectable<RawProfile> rows);
    static QCoro::Task<> deliver(Source source, QList<RawProfile> rows, std::function<bool(quint64)> isCurrent,
                                 quint64 mine, std::function<void(QList<Profile>)> onData,
                                 std::function<void(std::exception_ptr)> onError);

    Source _source;
    NonNullSelectable<RawProfile> _rows;
};

class ProfilesDao
{
public:
    // `db` is a database or one of its transactions; `keys` is where the
    // profiles' keys go (the application's: `appAgeSecretKeys()`).
    ProfilesDao(const SqlExecutor &db, AgeSecretKeys keys);

    // All profiles: ascending `order`, NULL last, then ascending id.
    [[nodiscard]] ProfilesQuery query() const;
    [[nodiscard]] ProfilesQuery get(qint64 id) const;
    [[nodiscard]] Query<qint64> ids() const;
    [[nodiscard]] Query<qint64> customIds() const;

    // Stores the key, then upserts the whole row (NULL key column).
    [[nodiscard]] QCoro::Task<qint64> put(const Profile &profile) const;
    // Deletes the profile with its dependent rows and its key.
    [[nodiscard]] QCoro::Task<qint64> remove(qint64 id) const;

    void putAllWithBatch(Batch &batch, const QList<ProfilesCompanion> &rows) const;
    // Upserts every profile with its list position as `order`, then deletes
    // the profiles not in the list (their rules, marks, groups and dialer
    // links go with them).
    void setAllWithBatch(Batch &batch, const QList<Profile> &profiles) const;
    // `setAllWithBatch` committed, followed by the keys: those of the list
    // stored, those of the deleted profiles removed.
    [[nodiscard]] QCoro::Task<> setAll(const QList<Profile> &profiles) const;

    // Stores each profile's key (an empty key removes the entry).
    [[nodiscard]] QCoro::Task<> saveAgeSecretKeys(const QList<Profile> &profiles) const;
    [[nodiscard]] QCoro::Task<> removeAgeSecretKeys(const QList<qint64> &ids) const;

    [[nodiscard]] const ProfilesTable &profiles() const { return _profiles; }

private:
    const SqlExecutor *_db;
    AgeSecretKeys _keys;
    ProfilesTable _profiles;
};

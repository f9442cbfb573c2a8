/*
 * Reads and writes profiles whose age secret keys live in the preferences and not in the database.
 * ProfilesQuery runs a row query and then passes its rows through complete(), which adds each key
 * and moves a key still found in the column out to the store. ProfilesDao writes rows and keys as
 * separate steps, so no transaction covers both, and the order of the two decides what a failure
 * leaves behind. Copies of AgeSecretKeys share one State, whose cache spares repeated reads. The
 * coroutines behind queries and keys take what they need by value, since they may outlive the
 * object that started them.
 */
#include "app/database/profiles_dao.h"

#include "app/foundation/text/common_print.h"
#include "app/common/settings/preferences.h"
#include "app/database/sql_codec.h"

#include <QPointer>

// An id absent from `known` has not been read yet; an id with an empty text is known to have no
// key. saveInto() depends on the difference.
struct AgeSecretKeys::State
{
    std::shared_ptr<Preferences> preferences;
    QHash<qint64, QString> known;
};

namespace profiles_dao_detail {

// Profiles without an order come last, and the id settles ties, so the sequence is the same on
// each read.
QList<ProfilesTable::OrderBy> profileOrder()
{
    return {[](const ProfilesTable &t) { return t.order.asc(NullsOrder::last); },
            [](const ProfilesTable &t) { return t.id.asc(); }};
}

// Runs on the lane of the query that found the key, so inside a transaction the update belongs to
// that transaction.
QCoro::Task<> clearKeyColumn(std::weak_ptr<dbcore::DatabaseCore> core, int lane, qint64 id)
{
    SqlStatement statement{QStringLiteral(R"(UPDATE "profiles" SET "age_secret_key" = NULL WHERE "id" = ?)"),
                           {SqlValue(id)},
                           {QStringLiteral("profiles")}};
    QFuture<std::exception_ptr> done = dbcore::postRows(std::move(core), lane, std::move(statement), {});
    co_await dbcore::awaitOutcome(std::move(done));
}

Query<qint64> idQuery(const SqlExecutor &db, const QString &sql, QList<SqlValue> args)
{
    return db.select<qint64>(SqlStatement{sql, std::move(args), {}}, {QStringLiteral("profiles")},
                             [](const SqlRow &row) { return dbschema::readNamed<qint64>(row, QStringLiteral("id")); });
}

} // namespace profiles_dao_detail

AgeSecretKeys::AgeSecretKeys(std::shared_ptr<Preferences> preferences)
    : _state(std::make_shared<State>(State{std::move(preferences), {}}))
{
}

// A plain function, not a coroutine: the task holds the shared state and not `this`, so a
// temporary AgeSecretKeys may go away before it finishes.
QCoro::Task<QString> AgeSecretKeys::get(qint64 profileId) const
{
    return getFrom(_state, profileId);
}

QCoro::Task<> AgeSecretKeys::save(qint64 profileId, QString key) const
{
    return saveInto(_state, profileId, std::move(key));
}

QCoro::Task<> AgeSecretKeys::remove(qint64 profileId) const
{
    return removeFrom(_state, profileId);
}

QCoro::Task<QString> AgeSecretKeys::getFrom(std::shared_ptr<State> state, qint64 profileId)
{
    if (const auto it = state->known.constFind(profileId); it != state->known.cend())
        co_return *it;
    QString key;
    try {
        key = co_await state->preferences->getAgeSecretKey(profileId);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Age secret key of profile %1 unreadable: %2").arg(profileId).arg(compactError(e)),
                          LogLevel::warning);
        // The failure is not cached, so the next call tries the store again. The caller sees an
        // unreadable key as an empty one.
        co_return QString();
    }
    state->known.insert(profileId, key);
    co_return key;
}

QCoro::Task<> AgeSecretKeys::saveInto(std::shared_ptr<State> state, qint64 profileId, QString key)
{
    const auto it = state->known.constFind(profileId);
    // Skips writes that change nothing. For an id not read yet, an empty key counts as no change,
    // so a stored key that was never read, or could not be, is not wiped by a profile that carries
    // none. With "a" known, saving "a" is skipped and saving the empty text is written.
    if (it == state->known.cend() ? key.isEmpty() : *it == key)
        co_return;
    // Forgotten first: a failed write must not leave a stale key at hand.
    state->known.remove(profileId);
    co_await state->preferences->saveAgeSecretKey(profileId, key);
    state->known.insert(profileId, key);
}

// Writes the empty key in any case, where saveInto() would skip it for an id not read yet.
// Afterwards the id is known to have no key, and get() answers without the store.
QCoro::Task<> AgeSecretKeys::removeFrom(std::shared_ptr<State> state, qint64 profileId)
{
    state->known.remove(profileId);
    co_await state->preferences->saveAgeSecretKey(profileId, QString());
    state->known.insert(profileId, QString());
}

AgeSecretKeys appAgeSecretKeys()
{
    static const AgeSecretKeys keys(sharedPreferences());
    return keys;
}

ProfilesQuery::ProfilesQuery(const SqlExecutor &db, AgeSecretKeys keys, NonNullSelectable<RawProfile> rows)
    : _source{db.core(), db.lane(), std::move(keys)}
    , _rows(std::move(rows))
{
}

// Gives one profile per row, in the same order. A key that cannot be read only leaves its profile
// without one, but a failure to save or clear a key fails the whole list.
QCoro::Task<QList<Profile>> ProfilesQuery::complete(Source source, QList<RawProfile> rows)
{
    QList<Profile> out;
    out.reserve(rows.size());
    for (const RawProfile &row : rows) {
        Profile profile = toProfile(row);
        if (row.ageSecretKey) {
            // The key leaves the database only once the store holds it.
            co_await source.keys.save(row.id, *row.ageSecretKey);
            // If this fails, the key is in both places and the next read repeats the move. Once it
            // succeeds, the column is NULL and later reads take the other branch.
            co_await profiles_dao_detail::clearKeyColumn(source.core, source.lane, row.id);
        } else {
            profile.ageSecretKey = co_await source.keys.get(row.id);
        }
        out.append(std::move(profile));
    }
    co_return out;
}

QCoro::Task<QList<Profile>> ProfilesQuery::getAll(Source source, NonNullSelectable<RawProfile> rows)
{
    QList<RawProfile> raw = co_await rows.get();
    co_return co_await complete(std::move(source), std::move(raw));
}

QCoro::Task<std::optional<Profile>> ProfilesQuery::getOne(Source source, NonNullSelectable<RawProfile> rows)
{
    std::optional<RawProfile> row = co_await rows.getSingleOrNull();
    if (!row)
        co_return std::nullopt;
    QList<RawProfile> raw{*row};
    QList<Profile> out = co_await complete(std::move(source), std::move(raw));
    // There is exactly one element, because complete() returns a profile for the single row passed
    // in.
    co_return out.first();
}

QCoro::Task<QList<Profile>> ProfilesQuery::get() const
{
    return getAll(_source, _rows);
}

QCoro::Task<std::optional<Profile>> ProfilesQuery::getSingleOrNull() const
{
    return getOne(_source, _rows);
}

QCoro::Task<> ProfilesQuery::deliver(Source source, QList<RawProfile> rows, std::function<bool(quint64)> isCurrent,
                                     quint64 mine, std::function<void(QList<Profile>)> onData,
                                     std::function<void(std::exception_ptr)> onError)
{
    std::optional<QList<Profile>> profiles;
    std::exception_ptr failure;
    try {
        profiles = co_await complete(std::move(source), std::move(rows));
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked after the wait for the keys, when newer rows may have come in or the watch may have
    // ended. Failures of an outdated delivery are dropped as well.
    if (!isCurrent(mine))
        co_return;
    // Nobody awaits a delivery: nothing may escape it.
    try {
        if (profiles)
            onData(std::move(*profiles));
        else if (onError)
            onError(failure);
        else
            commonPrint().log(QStringLiteral("Watched query failed: ") + compactError(failure), LogLevel::warning);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("A database watcher failed: ") + compactError(e), LogLevel::error);
    } catch (...) {
        commonPrint().log(QStringLiteral("A database watcher failed."), LogLevel::error);
    }
}

QueryWatch *ProfilesQuery::watch(QObject *context, std::function<void(QList<Profile>)> onData,
                                 std::function<void(std::exception_ptr)> onError) const
{
    // A delivery may still be under way when the watch ends (with its
    // context, or deleted on its own); it then delivers nothing.
    auto watching = std::make_shared<QPointer<QObject>>();
    auto latest = std::make_shared<quint64>(0);
    auto isCurrent = [watching, latest](quint64 mine) { return !watching->isNull() && *latest == mine; };
    // `onError` is copied into the callback, not moved like `onData`, because it is also passed on
    // as an argument of its own.
    QueryWatch *watch = _rows.watch(
        context,
        [source = _source, latest, isCurrent, onData = std::move(onData), onError](QList<RawProfile> rows) {
            // Each set of rows gets the next number. If delivery 1 still waits for its keys when
            // delivery 2 starts, `latest` is 2 and delivery 1 gives out nothing when it finishes,
            // so old data cannot arrive after new.
            const quint64 mine = ++*latest;
            // Not awaited: it holds everything it uses, so it is safe to let
            // it finish on its own.
            (void)deliver(source, std::move(rows), isCurrent, mine, onData, onError);
        },
        onError);
    *watching = watch;
    return watch;
}

// Keeps only the address of `db`, so the executor has to outlive the dao.
ProfilesDao::ProfilesDao(const SqlExecutor &db, AgeSecretKeys keys)
    : _db(&db)
    , _keys(std::move(keys))
    , _profiles(db)
{
}

ProfilesQuery ProfilesDao::query() const
{
    return ProfilesQuery(*_db, _keys, _profiles.readableRows({}, profiles_dao_detail::profileOrder()));
}

ProfilesQuery ProfilesDao::get(qint64 id) const
{
    return ProfilesQuery(*_db, _keys,
                         _profiles.readableRows([id](const ProfilesTable &t) { return t.id.equals(id); }));
}

// Reads the id alone, so no key is fetched or moved as it would be with query().
Query<qint64> ProfilesDao::ids() const
{
    return profiles_dao_detail::idQuery(*_db, QStringLiteral(R"(SELECT "id" FROM "profiles")"), {});
}

Query<qint64> ProfilesDao::customIds() const
{
    return profiles_dao_detail::idQuery(*_db, QStringLiteral(R"(SELECT "id" FROM "profiles" WHERE "type" = ?)"),
                                        {SqlValue(enumName(ProfileType::custom))});
}

QCoro::Task<qint64> ProfilesDao::put(const Profile &profile) const
{
    const ProfilesCompanion row = toCompanion(profile);
    // The key goes first: if saving it fails, the row is not written. `profile` is not read after
    // this wait, only the finished row.
    co_await _keys.save(profile.id, profile.ageSecretKey);
    co_return co_await _profiles.put(row);
}

QCoro::Task<qint64> ProfilesDao::remove(qint64 id) const
{
    const ProfilesTable::Filter filter = [id](const ProfilesTable &t) { return t.id.equals(id); };
    const qint64 removed = co_await _profiles.remove(filter);
    // The key goes last, so a row that could not be deleted keeps its key.
    co_await _keys.remove(id);
    co_return removed;
}

void ProfilesDao::putAllWithBatch(Batch &batch, const QList<ProfilesCompanion> &rows) const
{
    _profiles.putAll(batch, rows);
}

void ProfilesDao::setAllWithBatch(Batch &batch, const QList<Profile> &profiles) const
{
    QList<ProfilesCompanion> rows;
    QList<qint64> ids;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        // The place in the list becomes the order, whatever order the profile carried: the third
        // profile gets 2.
        rows.append(toCompanion(profiles.at(i), qint64(i)));
        ids.append(profiles.at(i).id);
    }
    // The filter matches stored rows whose id is not in the list. It holds its own copy of the
    // ids, so it does not depend on this function's locals. Keys are not touched here; the caller
    // has to see to them, as setAll() does.
    _profiles.setAll(batch, rows, [ids](const ProfilesTable &t) { return t.id.isNotIn(ids); });
}

QCoro::Task<> ProfilesDao::setAll(const QList<Profile> &profiles) const
{
    // Read before the batch runs, since afterwards the removed ids could no longer be found. With
    // 1, 2 and 3 stored and 1 and 3 given, `gone` is 2. `profiles` is used again after the waits,
    // so the caller has to keep the list alive until the task is done.
    const QList<qint64> before = co_await ids().get();
    Batch batch;
    setAllWithBatch(batch, profiles);
    co_await _db->runBatch(std::move(batch));
    // Keys follow only after the batch succeeded, so a failed batch leaves them all as they were.
    co_await saveAgeSecretKeys(profiles);
    QSet<qint64> kept;
    for (const Profile &p : profiles)
        kept.insert(p.id);
    QList<qint64> gone;
    for (qint64 id : before) {
        if (!kept.contains(id))
            gone.append(id);
    }
    co_await removeAgeSecretKeys(gone);
}

QCoro::Task<> ProfilesDao::saveAgeSecretKeys(const QList<Profile> &profiles) const
{
    // One after another; the first failure ends the loop and leaves the remaining keys unsaved.
    for (const Profile &p : profiles)
        co_await _keys.save(p.id, p.ageSecretKey);
}

QCoro::Task<> ProfilesDao::removeAgeSecretKeys(const QList<qint64> &ids) const
{
    for (qint64 id : ids)
        co_await _keys.remove(id);
}

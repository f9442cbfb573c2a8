#include "app/database/profiles_dao.h"

#include "app/common/foundation/common_print.h"
#include "app/common/settings/preferences.h"
#include "app/database/sql_codec.h"

#include <QPointer>

namespace profiles_dao_detail {

QList<ProfilesTable::OrderBy> profileOrder()
{
    return {[](const ProfilesTable &t) { return t.order.asc(NullsOrder::last); },
            [](const ProfilesTable &t) { return t.id.asc(); }};
}

Query<qint64> idQuery(const SqlExecutor &db, const QString &sql, QList<SqlValue> args)
{
    return db.select<qint64>(SqlStatement{sql, std::move(args), {}}, {QStringLiteral("profiles")},
                             [](const SqlRow &row) { return dbschema::readNamed<qint64>(row, QStringLiteral("id")); });
}

} // namespace profiles_dao_detail

AgeSecretKeys::AgeSecretKeys(Preferences &preferences)
    : _preferences(&preferences)
{
}

QCoro::Task<QString> AgeSecretKeys::get(qint64 profileId)
{
    if (const auto it = _known.constFind(profileId); it != _known.cend())
        co_return *it;
    QString key;
    try {
        key = co_await _preferences->getAgeSecretKey(profileId);
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Age secret key of profile %1 unreadable: %2").arg(profileId).arg(compactError(e)),
                          LogLevel::warning);
        co_return QString();
    }
    _known.insert(profileId, key);
    co_return key;
}

QCoro::Task<> AgeSecretKeys::save(qint64 profileId, QString key)
{
    const auto it = _known.constFind(profileId);
    if (it == _known.cend() ? key.isEmpty() : *it == key)
        co_return;
    // Forgotten first: a failed write must not leave a stale key at hand.
    _known.remove(profileId);
    co_await _preferences->saveAgeSecretKey(profileId, key);
    _known.insert(profileId, key);
}

QCoro::Task<> AgeSecretKeys::remove(qint64 profileId)
{
    _known.remove(profileId);
    co_await _preferences->saveAgeSecretKey(profileId, QString());
    _known.insert(profileId, QString());
}

AgeSecretKeys &appAgeSecretKeys()
{
    static AgeSecretKeys keys(preferences());
    return keys;
}

ProfilesQuery::ProfilesQuery(const SqlExecutor &db, AgeSecretKeys &keys, NonNullSelectable<RawProfile> rows)
    : _db(&db)
    , _keys(&keys)
    , _rows(std::move(rows))
{
}

QCoro::Task<QList<Profile>> ProfilesQuery::complete(const SqlExecutor *db, AgeSecretKeys *keys,
                                                    QList<RawProfile> rows)
{
    QList<Profile> out;
    out.reserve(rows.size());
    for (const RawProfile &row : rows) {
        Profile profile = toProfile(row);
        if (row.ageSecretKey) {
            // The key leaves the database only once the store holds it.
            co_await keys->save(row.id, *row.ageSecretKey);
            QString sql = QStringLiteral(R"(UPDATE "profiles" SET "age_secret_key" = NULL WHERE "id" = ?)");
            QList<SqlValue> args{SqlValue(row.id)};
            QStringList writes{QStringLiteral("profiles")};
            co_await db->customStatement(std::move(sql), std::move(args), std::move(writes));
        } else {
            profile.ageSecretKey = co_await keys->get(row.id);
        }
        out.append(std::move(profile));
    }
    co_return out;
}

QCoro::Task<QList<Profile>> ProfilesQuery::get() const
{
    QList<RawProfile> rows = co_await _rows.get();
    co_return co_await complete(_db, _keys, std::move(rows));
}

QCoro::Task<std::optional<Profile>> ProfilesQuery::getSingleOrNull() const
{
    std::optional<RawProfile> row = co_await _rows.getSingleOrNull();
    if (!row)
        co_return std::nullopt;
    QList<RawProfile> rows{*row};
    QList<Profile> out = co_await complete(_db, _keys, std::move(rows));
    co_return out.first();
}

QCoro::Task<> ProfilesQuery::deliver(const SqlExecutor *db, AgeSecretKeys *keys, QList<RawProfile> rows,
                                     std::shared_ptr<quint64> latest, quint64 mine,
                                     std::function<void(QList<Profile>)> onData,
                                     std::function<void(std::exception_ptr)> onError)
{
    std::exception_ptr failure;
    try {
        QList<Profile> out = co_await complete(db, keys, std::move(rows));
        if (*latest == mine)
            onData(std::move(out));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*latest == mine && onError)
        onError(failure);
}

QueryWatch *ProfilesQuery::watch(QObject *context, std::function<void(QList<Profile>)> onData,
                                 std::function<void(std::exception_ptr)> onError) const
{
    auto latest = std::make_shared<quint64>(0);
    QPointer<QObject> guard(context);
    const SqlExecutor *db = _db;
    AgeSecretKeys *keys = _keys;
    auto delivered = [guard, onData = std::move(onData)](QList<Profile> profiles) {
        if (guard)
            onData(std::move(profiles));
    };
    auto failed = [guard, onError](std::exception_ptr e) {
        if (guard && onError)
            onError(e);
    };
    return _rows.watch(
        context,
        [=](QList<RawProfile> rows) {
            const quint64 mine = ++*latest;
            (void)deliver(db, keys, std::move(rows), latest, mine, delivered, failed);
        },
        onError);
}

ProfilesDao::ProfilesDao(const SqlExecutor &db, AgeSecretKeys &keys)
    : _db(&db)
    , _keys(&keys)
    , _profiles(db)
{
}

ProfilesQuery ProfilesDao::query() const
{
    return ProfilesQuery(*_db, *_keys, _profiles.readableRows({}, profiles_dao_detail::profileOrder()));
}

ProfilesQuery ProfilesDao::get(qint64 id) const
{
    return ProfilesQuery(*_db, *_keys,
                         _profiles.readableRows([id](const ProfilesTable &t) { return t.id.equals(id); }));
}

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
    co_await _keys->save(profile.id, profile.ageSecretKey);
    co_return co_await _profiles.put(row);
}

QCoro::Task<qint64> ProfilesDao::remove(qint64 id) const
{
    const ProfilesTable::Filter filter = [id](const ProfilesTable &t) { return t.id.equals(id); };
    const qint64 removed = co_await _profiles.remove(filter);
    co_await _keys->remove(id);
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
        rows.append(toCompanion(profiles.at(i), qint64(i)));
        ids.append(profiles.at(i).id);
    }
    _profiles.setAll(batch, rows, [ids](const ProfilesTable &t) { return t.id.isNotIn(ids); });
}

QCoro::Task<> ProfilesDao::setAll(const QList<Profile> &profiles) const
{
    const QList<qint64> before = co_await ids().get();
    Batch batch;
    setAllWithBatch(batch, profiles);
    co_await _db->runBatch(std::move(batch));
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
    for (const Profile &p : profiles)
        co_await _keys->save(p.id, p.ageSecretKey);
}

QCoro::Task<> ProfilesDao::removeAgeSecretKeys(const QList<qint64> &ids) const
{
    for (qint64 id : ids)
        co_await _keys->remove(id);
}

#pragma once

// Access to the scripts, the icon sets and the icon-usage records.
//
// Lists with an integer `order` read in ascending `order`, NULL last, then
// ascending id. The callers reorder by passing `putAll` only the rows whose
// position changed, each built with `toCompanion(model, newPosition)`.

#include "app/database/model_mapping.h"
#include "app/database/tables.h"

#include <functional>

class Database;

class ScriptsDao
{
public:
    explicit ScriptsDao(const SqlExecutor &db);

    [[nodiscard]] NonNullSelectable<Script> query() const;
    [[nodiscard]] NonNullSelectable<Script> get(qint64 id) const;
    [[nodiscard]] Query<qint64> ids() const;
    // One batch of upserts.
    [[nodiscard]] QCoro::Task<> putAll(const QList<ScriptsCompanion> &rows) const;
    // Each script keeps its own `order`.
    void putAllWithBatch(Batch &batch, const QList<Script> &scripts) const;
    // Upserts the scripts, then deletes every other script.
    void setAllWithBatch(Batch &batch, const QList<Script> &scripts) const;

private:
    const SqlExecutor *_db;
    ScriptsTable _scripts;
};

class IconSetsDao
{
public:
    explicit IconSetsDao(const SqlExecutor &db);

    [[nodiscard]] NonNullSelectable<IconSet> query() const;
    [[nodiscard]] QCoro::Task<> putAll(const QList<IconSetsCompanion> &rows) const;

private:
    const SqlExecutor *_db;
    IconSetsTable _iconSets;
};

// The icons that proxy groups used, each with the time of its last use;
// at most `capacity` of them, the least recently used going first.
class IconRecordsDao
{
public:
    static constexpr qint64 capacity = 1000;
    // Milliseconds since 1970 UTC.
    using Clock = std::function<qint64()>;

    // `db` must be the database itself: `put` opens a transaction.
    explicit IconRecordsDao(const Database &db, Clock clock = {});

    // Records the URL as used now and trims the table to `capacity`, in one
    // transaction.
    [[nodiscard]] QCoro::Task<> put(QString url) const;
    // The same inside the caller's transaction `tx` (of this database).
    [[nodiscard]] QCoro::Task<> putWithin(const SqlExecutor &tx, QString url) const;
    // Most recently used first.
    [[nodiscard]] QCoro::Task<QList<IconRecord>> query() const;
    // 0 or 1.
    [[nodiscard]] QCoro::Task<qint64> del(QString url) const;

private:
    const Database *_db;
    Clock _clock;
};

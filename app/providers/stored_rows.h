#pragma once

// Database work shared by the list cells: for their .cpp files only (it
// brings in the database).

#include "app/database/model_mapping.h"
#include "app/database/profiles_dao.h"
#include "app/database/tables.h"

namespace storedrows {

// The ids of the custom profiles, read through `tx`, in the database's order.
inline QCoro::Task<QList<qint64>> customIds(const SqlExecutor *tx, AgeSecretKeys keys)
{
    const ProfilesDao profiles(*tx, std::move(keys));
    const Query<qint64> ids = profiles.customIds();
    co_return co_await ids.get();
}

// One batch that upserts each item's row, at the item's own position.
template <class Dao, class T>
QCoro::Task<> upsert(const SqlExecutor *db, QList<T> items)
{
    QList<decltype(toCompanion(std::declval<const T &>()))> rows;
    for (const T &item : std::as_const(items))
        rows.append(toCompanion(item));
    const Dao dao(*db);
    co_await dao.putAll(rows);
}

template <class Table>
QCoro::Task<> removeById(const SqlExecutor *db, qint64 id)
{
    const Table table(*db);
    const typename Table::Filter byId = [id](const Table &t) { return t.id.equals(id); };
    co_await table.remove(byId);
}

} // namespace storedrows

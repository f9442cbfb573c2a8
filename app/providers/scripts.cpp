/*
 * Ties the list of override scripts to the database: the build keeps the database for later and
 * reads the stored rows, and the two write factories return deferred writes holding their own
 * copies of what they need.
 */
#include "app/providers/scripts.h"

#include "app/database/scripts_dao.h"
#include "app/providers/stored_rows.h"

const cells::AsyncNotifierProvider<Scripts> scriptsProvider{"scriptsProvider"};

QCoro::Task<QList<Script>> Scripts::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, ScriptsDao(*_db).query());
}

optimistic::Write Scripts::upserting(QList<Script> items) const
{
    return [db = _db, items] { return storedrows::upsert<ScriptsDao>(db, items); };
}

optimistic::Write Scripts::removing(qint64 id) const
{
    return [db = _db, id] { return storedrows::removeById<ScriptsTable>(db, id); };
}

/*
 * Loads the icon sets from a database query and supplies the writes behind the inherited list
 * edits. `build` sets the `_db` that both write closures copy, so it has to run before an edit.
 */
#include "app/providers/icon_sets.h"

#include "app/database/scripts_dao.h"
#include "app/providers/stored_rows.h"

const cells::AsyncNotifierProvider<IconSets> iconSetsProvider{"iconSetsProvider", cells::Lifetime::keepAlive};

QCoro::Task<QList<IconSet>> IconSets::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, IconSetsDao(*_db).query());
}

optimistic::Write IconSets::upserting(QList<IconSet> items) const
{
    return [db = _db, items] { return storedrows::upsert<IconSetsDao>(db, items); };
}

optimistic::Write IconSets::removing(qint64 id) const
{
    return [db = _db, id] { return storedrows::removeById<IconSetsTable>(db, id); };
}

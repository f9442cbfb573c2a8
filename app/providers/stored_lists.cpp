/*
 * Checks list moves, and reaches the database and the profile list cell through a container
 * reference.
 */
#include "app/providers/stored_lists.h"

#include "app/providers/optimistic_store.h"
#include "app/providers/profiles.h"

#include <stdexcept>

namespace storedlists {

void requireMove(qsizetype from, qsizetype to, qsizetype size)
{
    // `to` is an index in the finished list, so `size` itself is out of range and an empty list
    // permits no move.
    if (from >= 0 && from < size && to >= 0 && to < size)
        return;
    throw std::out_of_range(QStringLiteral("Cannot move the item at %1 to %2 in a list of %3")
                                .arg(QString::number(from), QString::number(to), QString::number(size))
                                .toStdString());
}

const Database *databaseOf(cells::Ref ref)
{
    return ref.read(optimisticStoreProvider).database;
}

std::shared_ptr<Profiles> profileListOf(cells::Ref ref)
{
    Profiles &profiles = ref.notifier(profilesProvider);
    // The returned pointer shares ownership with the retained one.
    return std::static_pointer_cast<Profiles>(profiles.retain());
}

} // namespace storedlists

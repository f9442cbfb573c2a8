/*
 * Fills the store with a non-owning pointer to the application's database and its keys.
 */
#include "app/providers/optimistic_store.h"

#include "app/database/database.h"

const cells::Provider<OptimisticStore> optimisticStoreProvider{
    "optimisticStoreProvider", [](cells::Ref &) { return OptimisticStore{&appDatabase(), appAgeSecretKeys()}; },
    cells::Lifetime::keepAlive};

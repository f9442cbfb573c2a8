#pragma once

// Where the database-backed cells read and write: the application's
// database and the age secret keys of its profiles. Start-up keeps the
// default; tests override it with a database of their own.

#include "app/database/profiles_dao.h"
#include "platform/cells/provider.h"

class Database;

struct OptimisticStore
{
    const Database *database = nullptr;
    AgeSecretKeys keys;
};

extern const cells::Provider<OptimisticStore> optimisticStoreProvider;

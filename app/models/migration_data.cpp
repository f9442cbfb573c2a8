/*
 * Instantiates the record code for the user data being migrated.
 */
#include "app/models/migration_data.h"

REC_INSTANTIATE(MigrationData);

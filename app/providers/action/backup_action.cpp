/*
 * Supplies the shared backup object, while its three operations throw std::logic_error from the
 * call itself: none has a co_await or co_return, so no task is made and there is nothing to await.
 */
#include "app/providers/action/backup_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/migration_data.h"

const cells::Provider<std::shared_ptr<BackupAction>> backupActionProvider{
    "backupActionProvider", [](cells::Ref &ref) { return std::make_shared<BackupAction>(ref.container()); }, cells::Lifetime::keepAlive};

QCoro::Task<bool> BackupAction::backup(Deliver)
{
    actionNotBuilt("BackupAction::backup");
}

QCoro::Task<bool> BackupAction::restore(RestoreOption, Obtain)
{
    actionNotBuilt("BackupAction::restore");
}

QCoro::Task<> BackupAction::applyRestore(MigrationData, RestoreOption, QString)
{
    actionNotBuilt("BackupAction::applyRestore");
}

/*
 * Holds the import and usage lookups of ProfilesAction apart from its other commands; they throw
 * std::logic_error when called.
 */
#include "app/providers/action/profiles_action.h"

#include "app/providers/action/action_stub.h"
#include "app/models/profile.h"
#include "app/providers/state/custom_import.h"

QCoro::Task<CustomProfileImport> ProfilesAction::readCustomImport(qint64, QByteArray)
{
    actionNotBuilt("ProfilesAction::readCustomImport");
}

QCoro::Task<> ProfilesAction::importCustomProfile(qint64, CustomProfileImport)
{
    actionNotBuilt("ProfilesAction::importCustomProfile");
}

QCoro::Task<QList<Profile>> ProfilesAction::providerUsers(Profile)
{
    actionNotBuilt("ProfilesAction::providerUsers");
}

// CustomProxiesAction::deleteMessage calls this inside its own coroutine, so the exception is kept
// in that task and reaches whoever awaits it.
QCoro::Task<QList<Profile>> ProfilesAction::proxyUsers(QSet<QString>)
{
    actionNotBuilt("ProfilesAction::proxyUsers");
}

QCoro::Task<QSet<QString>> ProfilesAction::groupsInUse(qint64, QSet<qint64>)
{
    actionNotBuilt("ProfilesAction::groupsInUse");
}

#include "app/common/settings/credential_store.h"

CredentialStoreUnavailable::CredentialStoreUnavailable(const QString &reason)
    : std::runtime_error(reason.toStdString())
{
}

/*
 * Builds the exception that carries the store's failure text and cause.
 */
#include "app/common/settings/credential_store.h"

CredentialStoreUnavailable::CredentialStoreUnavailable(const QString &reason, Cause cause)
    : std::runtime_error(reason.toStdString())
    , _cause(cause)
{
}

/*
 * Builds the account portal's endpoints from the constants of the values header, decoding each as
 * UTF-8 on every call.
 */
#include "app/models/lookup_endpoints.h"

#include "app/models/built_account_portal_values.h"

AccountPortalEndpoints builtAccountPortal()
{
    return AccountPortalEndpoints{.apiBase = QString::fromUtf8(builtportal::apiBase),
                                  .site = QString::fromUtf8(builtportal::site),
                                  .support = QString::fromUtf8(builtportal::support)};
}

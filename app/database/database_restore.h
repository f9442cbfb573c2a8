#pragma once

// Restoring a whole data set into the store: the rows of a backup archive
// or of converted legacy data.
//
//   co_await db.restore(data.profiles, data.scripts, data.rules, data.disabledRules, data.proxyGroups,
//                       data.clashProviders, keys,
//                       {.customProxies = data.customProxies, .isOverride = true, .proxyDialers = data.proxyDialers});
//
// Override replaces the stored content table by table; merge writes the
// given rows over the stored ones and keeps the rest. Either way, rows left
// without their owner are deleted before the commit, and a failure keeps
// nothing of the restore.

#include "app/database/database.h"
#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_dialer.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/rule.h"
#include "app/models/profile.h"
#include "app/models/rule_provider.h"
#include "app/models/script.h"

#include <functional>

struct RestoreOptions
{
    QList<CustomProxy> customProxies;
    bool isOverride = false;
    QList<ProxyDialer> proxyDialers;
    // The caller's own statements, run after the rows in the same
    // transaction: they commit or fail with them.
    std::function<QCoro::Task<>(const SqlExecutor &tx)> alongside;
};

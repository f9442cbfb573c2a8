/*
 * Defines the editor cells, each constructed with the name it is known by in errors.
 */
#include "app/providers/editor_cells.h"

const ProxyGroupProviderProvider proxyGroupProvider{"proxyGroupProvider"};
const CustomProxyProviderProvider customProxyProvider{"customProxyProvider"};
const ProxyProviderOptionsProviderProvider proxyProviderOptionsProvider{"proxyProviderOptionsProvider"};
const RuleProviderProvider ruleProvider{"ruleProvider"};

#pragma once

// The item under edit in one editor sheet of the custom-profile editor: a
// proxy group, a custom proxy, a proxy provider's options or a rule. None
// has a value of its own: the opener of a sheet overrides the cell in the
// sheet's scope with the starting item and reads the final one from that
// scope when the sheet closes, so two open sheets never see each other's
// edits. Read anywhere else, each raises "<name> must be overridden before
// it is read".

#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/proxy_provider_options.h"
#include "app/models/clash_config/rule.h"
#include "app/providers/notifier_mixin.h"

template <class T>
class ScopedEdit : public AutoDisposeNotifierMixin<T>
{
public:
    T build(cells::Ref &ref) override { cells::mustBeOverridden(ref); }
};

class ProxyGroupProvider : public ScopedEdit<ProxyGroup>
{
};
class CustomProxyProvider : public ScopedEdit<CustomProxy>
{
};
class ProxyProviderOptionsProvider : public ScopedEdit<ProxyProviderOptions>
{
};
class RuleProvider : public ScopedEdit<Rule>
{
};

using ProxyGroupProviderProvider = cells::NotifierProvider<ProxyGroupProvider>;
using CustomProxyProviderProvider = cells::NotifierProvider<CustomProxyProvider>;
using ProxyProviderOptionsProviderProvider = cells::NotifierProvider<ProxyProviderOptionsProvider>;
using RuleProviderProvider = cells::NotifierProvider<RuleProvider>;

extern const ProxyGroupProviderProvider proxyGroupProvider;
extern const CustomProxyProviderProvider customProxyProvider;
extern const ProxyProviderOptionsProviderProvider proxyProviderOptionsProvider;
extern const RuleProviderProvider ruleProvider;

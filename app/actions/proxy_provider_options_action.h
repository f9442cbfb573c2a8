#pragma once

// The one writer of a proxy provider's options under edit in a form sheet:
// every control and sub-page of the options form changes the sheet's
// working copy (`proxyProviderOptionsProvider` of the sheet's scope)
// through it; nothing is stored before `save`.
//
// The opener scopes it with the working copy:
//
//   co_await showNestedFormSheet<ProxyProviderOptions>(page, valueOf, builder,
//                                                      proxyProviderOptionsScope(options), profileId);
//   …
//   action(proxyProviderOptionsActionProvider)->setIpVersion(IpVersion::ipv4);

#include "app/enum/core_enums.h"
#include "app/models/clash_config/proxy_provider_options.h"

#include "platform/cells/provider.h"

#include <QString>

#include <functional>
#include <memory>

namespace provideroptions {
enum class ProviderOption;
} // namespace provideroptions

class ProxyProviderOptionsAction
{
public:
    explicit ProxyProviderOptionsAction(cells::ProviderContainer &scope)
        : _scope(scope)
    {
    }
    virtual ~ProxyProviderOptionsAction() = default;
    ProxyProviderOptionsAction(const ProxyProviderOptionsAction &) = delete;
    ProxyProviderOptionsAction &operator=(const ProxyProviderOptionsAction &) = delete;

    // The working copy becomes `change(copy)`.
    virtual void update(const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &change);
    // The option at its value when added.
    virtual void addOption(provideroptions::ProviderOption option);
    // The option's field absent.
    virtual void removeOption(provideroptions::ProviderOption option);
    virtual void setIpVersion(IpVersion version);

    // Stores the working copy as the options of provider `name` of the
    // custom profile: every other entry kept in its order, this one last,
    // none when it equals the empty options. Answers true.
    virtual bool save(qint64 profileId, const QString &name);

private:
    cells::ProviderContainer &_scope;
};

// Lives in the form sheet's scope (see proxyProviderOptionsScope).
extern const cells::Provider<std::shared_ptr<ProxyProviderOptionsAction>> proxyProviderOptionsActionProvider;

// The overrides of an options form sheet: the working copy starting at
// `options`, and its writer in the same scope.
[[nodiscard]] QList<cells::Override> proxyProviderOptionsScope(const ProxyProviderOptions &options);

#pragma once

// The one writer of the custom proxy under edit in a form sheet: every
// control and sub-page of the proxy form changes the sheet's working copy
// (`customProxyProvider` of the sheet's scope) through it. Nothing is
// stored before the form's save.
//
// The sheet's opener scopes it with the working copy:
//
//   co_await showNestedFormSheet<CustomProxy>(page, valueOf, builder, customProxyFormScope(proxy));
//   …
//   action(customProxyFormActionProvider)->setStrings(u"peers"_s, values);

#include "platform/cells/provider.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct CustomProxy;

class CustomProxyFormAction
{
public:
    explicit CustomProxyFormAction(cells::ProviderContainer &scope)
        : _scope(scope)
    {
    }
    virtual ~CustomProxyFormAction() = default;
    CustomProxyFormAction(const CustomProxyFormAction &) = delete;
    CustomProxyFormAction &operator=(const CustomProxyFormAction &) = delete;

    // The texts under a top-level key of the definition; an empty list
    // removes the key.
    virtual void setStrings(const QString &key, const QStringList &values);

private:
    cells::ProviderContainer &_scope;
};

// Lives in the form sheet's scope (see customProxyFormScope).
extern const cells::Provider<std::shared_ptr<CustomProxyFormAction>> customProxyFormActionProvider;

// The overrides of a proxy form sheet: the working copy starting at
// `proxy`, and its writer in the same scope.
[[nodiscard]] QList<cells::Override> customProxyFormScope(const CustomProxy &proxy);

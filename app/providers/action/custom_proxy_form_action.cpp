/*
 * Edits the working copy of a custom proxy inside one form sheet: customProxyFormScope seeds the
 * sheet's scope with the proxy, and setStrings then changes one key of that copy through the same
 * scope.
 */
#include "app/providers/action/custom_proxy_form_action.h"

#include "app/models/clash_config/custom_proxy.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/providers/editor_cells.h"

const cells::Provider<std::shared_ptr<CustomProxyFormAction>> customProxyFormActionProvider{
    "customProxyFormActionProvider",
    [](cells::Ref &ref) { return std::make_shared<CustomProxyFormAction>(ref.container()); },
    cells::Lifetime::keepAlive};

QList<cells::Override> customProxyFormScope(const CustomProxy &proxy)
{
    // The action writes to the container it is built with, so it is scoped along with the copy it
    // edits.
    return {customProxyProvider.overrideWithValue(proxy), customProxyFormActionProvider.inScope()};
}

void CustomProxyFormAction::setStrings(const QString &key, const QStringList &values)
{
    // Stays null for an empty list; a single text such as h2 still becomes an array, ["h2"].
    Json value;
    if (!values.isEmpty()) {
        value = Json::array();
        for (const QString &text : values)
            value.push_back(text.toStdString());
    }
    _scope.notifier(customProxyProvider).update([&](const CustomProxy &proxy) { return CustomProxyExt::withValue(proxy, key, value); });
}

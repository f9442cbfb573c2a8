/*
 * Defines the cell for the shared GeoResourceAction, whose three methods throw std::logic_error
 * before they touch a resource, a mark or a URL.
 */
#include "app/providers/action/geo_resource_action.h"

#include "app/providers/action/action_stub.h"

const cells::Provider<std::shared_ptr<GeoResourceAction>> geoResourceActionProvider{
    "geoResourceActionProvider", [](cells::Ref &ref) { return std::make_shared<GeoResourceAction>(ref.container()); }, cells::Lifetime::keepAlive};

QCoro::Task<> GeoResourceAction::updateGeoResource(GeoResource, UpdateGeoResourceOptions)
{
    actionNotBuilt("GeoResourceAction::updateGeoResource");
}

// No argument is read, so the exception is the same for a known type, an unknown one or a reported
// error.
void GeoResourceAction::handleCoreUpdate(const QString &, bool, bool, const std::optional<QString> &)
{
    actionNotBuilt("GeoResourceAction::handleCoreUpdate");
}

void GeoResourceAction::updateGeoResourceUrl(GeoResource, const QString &)
{
    actionNotBuilt("GeoResourceAction::updateGeoResourceUrl");
}

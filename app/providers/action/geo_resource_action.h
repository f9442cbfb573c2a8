#pragma once

// The core's four geodata files: asking the core to update one, following
// its `geoUpdate` events (each update is marked while it runs, also the ones
// the core starts by itself), announcing the outcome of the updates asked
// for here, and changing a file's download URL. A core that is no longer
// connected forgets every update in progress.

#include "app/enum/core_enums.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

struct UpdateGeoResourceOptions
{
    // Announce a success; errors are always shown.
    bool announceSuccess = true;
};

class GeoResourceAction
{
public:
    explicit GeoResourceAction(cells::ProviderContainer &container)
        : _container(container)
    {
    }
    virtual ~GeoResourceAction() = default;
    GeoResourceAction(const GeoResourceAction &) = delete;
    GeoResourceAction &operator=(const GeoResourceAction &) = delete;

    // Ends when the core has accepted the request; the outcome arrives as
    // an event. Raises when the core refuses, after undoing its marks.
    [[nodiscard]] virtual QCoro::Task<> updateGeoResource(GeoResource resource, UpdateGeoResourceOptions options = {});
    // One `geoUpdate` event of the core. An unknown type raises an argument
    // error ("Invalid geo resource") and changes nothing.
    virtual void handleCoreUpdate(const QString &type, bool updating, bool skipped, const std::optional<QString> &error);
    // Raises an argument error ("newUrl", "Not a valid URL", the text) unless
    // the text is an http, https or ftp URL with a host.
    virtual void updateGeoResourceUrl(GeoResource resource, const QString &newUrl);

private:
    cells::ProviderContainer &_container;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<GeoResourceAction>> geoResourceActionProvider;

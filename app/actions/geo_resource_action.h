#pragma once

// The core's four geodata files: asking the core to update one, following
// its `geoUpdate` events (each update is marked while it runs, also the ones
// the core starts by itself), announcing the outcome of the updates asked
// for here, and changing a file's download URL. A core that is no longer
// connected forgets every update in progress.

#include "app/enum/core_enums.h"
#include "platform/cells/provider.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

struct UpdateGeoResourceOptions
{
    // Announce a success; errors are always shown.
    bool announceSuccess = true;
};

// An argument that the operation cannot take: its name, what is wrong and
// the value given.
class InvalidArgumentError : public std::invalid_argument
{
public:
    InvalidArgumentError(QString name, QString message, QString value);

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const QString &message() const { return _message; }
    [[nodiscard]] const QString &value() const { return _value; }

private:
    QString _name;
    QString _message;
    QString _value;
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
    virtual void handleCoreUpdate(const QString &type, bool updating, bool skipped,
                                  const std::optional<QString> &error);
    // Raises an InvalidArgumentError ("newUrl", "Not a valid URL", the text)
    // unless the text is an http, https or ftp URL with a host.
    virtual void updateGeoResourceUrl(GeoResource resource, const QString &newUrl);

    // Called by the cell's build: the core leaving `connected` forgets every
    // update, and a marker dropped from the updating set without this
    // object (the stale sweep) lets go of its token, so that the resource
    // can be marked again.
    void watch(cells::Ref &ref);

private:
    void _mark(GeoResource resource);
    void _unmark(GeoResource resource);

    cells::ProviderContainer &_container;
    // An update asked for here waits for its end event; whether its success
    // is announced.
    QMap<GeoResource, bool> _announce;
    // The token of each resource's marker.
    QMap<GeoResource, qint64> _tokens;
};

// Kept alive for the container's life.
extern const cells::Provider<std::shared_ptr<GeoResourceAction>> geoResourceActionProvider;

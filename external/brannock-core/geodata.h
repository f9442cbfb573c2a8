#pragma once

// Geodata files (MMDB, ASN, GEOIP, GEOSITE) downloaded from the configured
// `geox-url` into the home folder, reported as `geoUpdate` events.

#include <QObject>
#include <QSet>
#include <QString>

namespace brannock {

class Core;

class GeoData : public QObject
{
    Q_OBJECT
public:
    explicit GeoData(Core &core, QObject *parent = nullptr);

    // Starts an update; the empty text when started, else why not.
    [[nodiscard]] QString update(const QString &name);

private:
    Core &_core;
    QSet<QString> _running;
};

} // namespace brannock

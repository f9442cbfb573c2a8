/*
 * Downloads one named geodata file, checks it and replaces the copy in the home folder only when
 * the content differs. `update` returns a text just for requests it refuses to start; whatever
 * goes wrong later is reported in an event. A started update pushes one event with `updating`
 * true, and its completion pushes one with `updating` false, which may also carry `skipped` or
 * `error`.
 */
#include "external/brannock-core/geodata.h"

#include "external/brannock-core/core.h"
#include "external/brannock-core/downloader.h"
#include "external/brannock-core/logger.h"
#include "external/brannock-core/rpc.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

namespace brannock {

namespace {

struct Resource
{
    const char *name;
    const char *key;
    const char *file;
    bool maxmind; // an MMDB file, which ends with a marker that can be checked
};

// `name` is what callers ask for, in any letter case, and `key` finds the URL in `geoxUrl`. MMDB
// and GEOIP are separate entries: asking for `mmdb` writes GEOIP.metadb, asking for `geoip` writes
// GEOIP.dat.
constexpr Resource resources[] = {
    {"MMDB", "mmdb", "GEOIP.metadb", true},
    {"ASN", "asn", "ASN.mmdb", true},
    {"GEOIP", "geoip", "GEOIP.dat", false},
    {"GEOSITE", "geosite", "GEOSITE.dat", false},
};

constexpr qint64 maxGeoSize = 256 * 1024 * 1024;
constexpr int geoTimeoutMs = 5 * 60 * 1000;

} // namespace

GeoData::GeoData(Core &core, QObject *parent)
    : QObject(parent)
    , _core(core)
{
}

QString GeoData::update(const QString &rawName)
{
    const QString name = rawName.toUpper();
    const Resource *resource = nullptr;
    for (const Resource &r : resources) {
        if (name == QLatin1String(r.name))
            resource = &r;
    }
    if (!resource)
        return QStringLiteral("unknown geodata resource %1").arg(rawName);
    if (!_core.initialised)
        return QStringLiteral("the core is not initialised");
    const QString url = _core.geoxUrl.value(QString::fromLatin1(resource->key));
    if (url.isEmpty())
        return QStringLiteral("geox-url has no URL for %1").arg(name);
    if (_running.contains(name))
        return QStringLiteral("%1 is already updating").arg(name);
    // Marked before the download starts, so a second request for the same name is refused until
    // the callback clears it; other names may update in parallel.
    _running.insert(name);
    _core.events().push("geoUpdate", {{"type", name.toStdString()}, {"updating", true}});
    const QString path = QDir(_core.homeDir).filePath(QString::fromLatin1(resource->file));
    const bool maxmind = resource->maxmind;
    _core.downloader().get(
        QUrl(url), _core.config.globalUa, geoTimeoutMs, maxGeoSize, this,
        [this, name, path, maxmind](const Download &result) {
            _running.remove(name);
            Json event = {{"type", name.toStdString()}, {"updating", false}};
            QString error = result.error;
            if (error.isEmpty() && result.body.isEmpty())
                error = QStringLiteral("the download is empty");
            // The marker precedes the metadata near the end of an MMDB file, so finding it also
            // rules out an error page or a file missing its tail.
            if (error.isEmpty() && maxmind && !result.body.contains("\xAB\xCD\xEFMaxMind.com"))
                error = QStringLiteral("the download is not an MMDB file");
            if (error.isEmpty()) {
                // Identical content is not rewritten, which leaves the file untouched and lets the
                // event say `skipped`.
                QFile existing(path);
                if (existing.open(QIODevice::ReadOnly) && existing.readAll() == result.body) {
                    event["skipped"] = true;
                    _core.log().info(QStringLiteral("[Geo] %1 is up to date").arg(name));
                    _core.events().push("geoUpdate", event);
                    return;
                }
                error = writeFileAtomically(path, result.body);
            }
            if (!error.isEmpty()) {
                event["error"] = error.toStdString();
                _core.log().warning(QStringLiteral("[Geo] update of %1 failed: %2").arg(name, error));
            } else {
                _core.log().info(QStringLiteral("[Geo] %1 updated").arg(name));
            }
            _core.events().push("geoUpdate", event);
        });
    return {};
}

} // namespace brannock

#include "app/startup_data/migration/migration.h"

#include "app/startup_data/migration/legacy_conversion.h"
#include "app/startup_data/migration/migration_store.h"
#include "app/database/database.h"
#include "app/models/config.h"
#include "app/models/migration_data.h"

#include <QCryptographicHash>

#include <nlohmann/json.hpp>

namespace migration_detail {

const Json *presentAt(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Version 0 wrote its proxies-page section under "proxiesStyle".
bool hasLegacyShape(const Json &document)
{
    return presentAt(document, "proxiesStyle") != nullptr;
}

bool holdsPassword(const Json *section)
{
    const Json *password = section ? presentAt(*section, "password") : nullptr;
    return password && password->is_string() && !password->get<std::string>().empty();
}

// Older versions wrote the WebDAV section under "dav".
bool storesDavPassword(const Json &document)
{
    const Json *section = presentAt(document, "davProps");
    return holdsPassword(section ? section : presentAt(document, "dav"));
}

bool storesProxyPassword(const Json &document)
{
    const Json *network = presentAt(document, "networkProps");
    return holdsPassword(network ? presentAt(*network, "authentication") : nullptr);
}

// The settings of a version-1 document; nothing when a document of the
// version-0 shape does not read as a current one, which is then converted.
std::optional<Config> decodeCurrent(const std::optional<Json> &document)
{
    if (!document || !hasLegacyShape(*document))
        return Config::realFromJson(document);
    try {
        return Config::strictFromJson(*document);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Names a legacy document, overlay included: the same document converted
// again has the same fingerprint.
QString fingerprintOf(const Json &legacy)
{
    const std::string text = legacy.dump();
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())), QCryptographicHash::Sha256)
            .toHex());
}

QString passwordsNotMovedText(bool dav, bool proxy)
{
    const QString what = dav && proxy ? QStringLiteral("WebDAV and proxy passwords")
        : dav                         ? QStringLiteral("WebDAV password")
                                      : QStringLiteral("proxy password");
    return QStringLiteral("The stored %1 could not be moved to the credential store.").arg(what);
}

} // namespace migration_detail

Migration::Migration(std::shared_ptr<MigrationStore> store, LegacyConversion convert)
    : _store(std::move(store))
    , _convert(std::move(convert))
{
}

void Migration::setStore(std::shared_ptr<MigrationStore> store)
{
    _store = std::move(store);
}

void Migration::setLegacyConversion(LegacyConversion convert)
{
    _convert = std::move(convert);
}

QCoro::Task<Config> Migration::run()
{
    using namespace migration_detail;
    // The collaborators stay as they were when the run began.
    const std::shared_ptr<MigrationStore> store = _store;
    const LegacyConversion conversion = _convert;

    const std::optional<Json> document = co_await store->getConfigMap();
    const int version = co_await store->getVersion();
    if (version > currentVersion)
        throw StateError(QStringLiteral("Local data version %1 is newer than %2.")
                             .arg(QString::number(version), QString::number(currentVersion)));
    if (version == currentVersion) {
        if (std::optional<Config> settings = decodeCurrent(document)) {
            Json stored = document.value_or(Json::object());
            co_return co_await loadCurrent(store, std::move(stored), std::move(*settings));
        }
    }
    // A version below 0 is not one of ours: its document is kept as it is.
    co_return co_await convert(store, conversion, document, version >= 0);
}

QCoro::Task<Config> Migration::loadCurrent(std::shared_ptr<MigrationStore> store, Json document, Config settings)
{
    using namespace migration_detail;
    const bool davInDocument =
        storesDavPassword(document) && settings.davProps && !settings.davProps->password.isEmpty();
    const bool proxyInDocument =
        storesProxyPassword(document) && !settings.networkProps.authentication.password.isEmpty();

    // An older document holds the controller secret itself; a current one
    // leaves it to the credential store.
    const bool secretInDocument = !settings.patchClashConfig.secret.isEmpty();

    const StoredSecrets secrets = co_await store->getConfigSecrets();
    const Config filled = settings.copyWith([&](Config &c) {
        if (c.davProps && !davInDocument && secrets.davPassword)
            c.davProps->password = *secrets.davPassword;
        if (!proxyInDocument && secrets.proxyPassword)
            c.networkProps.authentication.password = *secrets.proxyPassword;
        if (!secretInDocument && secrets.controllerSecret)
            c.patchClashConfig.secret = *secrets.controllerSecret;
    });
    if (davInDocument || proxyInDocument || secretInDocument) {
        // Saving stores the passwords and the secret in the credential store
        // and the document without them. A secret that stays in the document
        // is still read next time, so only lost passwords stop the start.
        if (!co_await store->saveConfig(filled) && (davInDocument || proxyInDocument))
            throw StateError(passwordsNotMovedText(davInDocument, proxyInDocument));
    }
    co_return filled;
}

QCoro::Task<Config> Migration::convert(std::shared_ptr<MigrationStore> store, LegacyConversion conversion,
                                       std::optional<Json> document, bool withOverlay)
{
    using namespace migration_detail;
    std::optional<Json> overlay;
    if (withOverlay)
        overlay = co_await store->getClashConfigMap();

    bool clearOverlay = false;
    MigrationData data;
    // Set for legacy data with rows: the document's fingerprint and the ids
    // its conversion gave.
    std::optional<QString> fingerprint;
    LegacyIdMap ids;
    if (withOverlay && document && hasLegacyShape(*document)) {
        Json legacy = *document;
        if (overlay) {
            legacy["patchClashConfig"] = *overlay;
            clearOverlay = true;
        }
        // Only a document with rows to convert needs its earlier ids, and
        // only then is the database opened.
        LegacyIdMap knownIds;
        if (legacyDocumentHoldsRows(legacy)) {
            fingerprint = fingerprintOf(legacy);
            const std::optional<LegacyIdMap> known = co_await store->convertedIds(*fingerprint);
            if (known)
                knownIds = *known;
        }
        LegacyConversionResult result = co_await conversion(std::move(legacy), std::move(knownIds));
        data = std::move(result.data);
        ids = std::move(result.ids);
    } else if (!overlay) {
        if (document)
            data.configMap = JsonMap(*document);
    } else {
        Json current = document.value_or(Json::object());
        if (!presentAt(current, "patchClashConfig"))
            current["patchClashConfig"] = *overlay;
        data.configMap = JsonMap(std::move(current));
        clearOverlay = true;
    }

    const std::optional<Json> converted = data.configMap ? std::optional<Json>(data.configMap->json()) : std::nullopt;
    const Config settings = Config::realFromJson(converted);
    if (fingerprint)
        co_await store->restoreConverted(data, *fingerprint, std::move(ids));
    else
        co_await store->restore(data);
    if (co_await store->saveConfig(settings)) {
        if (clearOverlay)
            co_await store->clearClashConfig();
        co_await store->setVersion();
    } else if (co_await store->isAvailable()) {
        throw StateError(QStringLiteral("Failed to save migrated preferences"));
    }
    co_return settings;
}

Migration &migration()
{
    static Migration instance(std::make_shared<AppMigrationStore>(sharedPreferences(), appDatabase()), &oldToNowTask);
    return instance;
}

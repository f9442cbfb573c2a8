#pragma once

// The one gateway from application code to the core. Most operations
// forward one core method (the reading and missing-answer rules of
// CoreHandlerInterface apply); a few add file work around the call: the
// core's home folder and its geodata, profile validation with decryption
// and conversion, reading a configuration back, validating a text through a
// temporary file. The list operations send nothing for an empty list.
//
// Failures of the channel and error answers of the core reach the caller,
// except from `resetTraffic`, `startLog` and `stopLog`, which return at once
// and only log. Callers log failures at `coreFailureLogLevel`.
//
// Records and lambdas passed to an operation inside a `co_await` must be
// named first: GCC 12 destroys a braced or closure temporary there twice.

#include "app/core/core_service.h"
#include "app/enum/settings_enums.h"
#include "app/models/delay_state.h"
#include "app/models/group.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CoreController
{
public:
    // An asset of the application bundle by name, as bytes; raises when
    // there is none.
    using AssetReader = std::function<QByteArray(const QString &name)>;
    // Work that runs alongside `setupConfig`.
    using SideJob = std::function<QCoro::Task<>()>;

    // The geodata files the core needs in its home folder, in order. The
    // bundle carries each as the asset "assets/data/" + name.
    [[nodiscard]] static const QStringList &geoDataFileNames();
    // The Qt resource ":/" + name.
    [[nodiscard]] static QByteArray readBundleAsset(const QString &name);

    CoreController(std::shared_ptr<CoreHandlerInterface> methods, std::shared_ptr<CoreLifecycleControl> lifecycle,
                   AssetReader assets = &CoreController::readBundleAsset);
    // Over one service, for both.
    explicit CoreController(std::shared_ptr<CoreService> service);

    // Prepares the home folder and its geodata, then initialises the core
    // with the home folder and `version` (the system's major version).
    // False when the core does not answer. A geodata failure is logged
    // ("Failed to initialize geo data: ...") and raised before any call.
    [[nodiscard]] QCoro::Task<bool> init(qint64 version);
    [[nodiscard]] QCoro::Task<bool> isInit();

    [[nodiscard]] QCoro::Task<CoreLifecycleResult> start();
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> restart();
    // Final: the same operation on every call.
    [[nodiscard]] QCoro::Task<CoreLifecycleResult> close();

    // The core's groups, members sorted, built off the event loop.
    [[nodiscard]] QCoro::Task<QList<Group>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                             OrderedMap<QString, QString> selectedMap,
                                                             ProxiesSortType sortType);
    [[nodiscard]] QCoro::Task<std::optional<Delay>> getDelay(QString testUrl, QString proxyName);
    [[nodiscard]] QCoro::Task<ChangeProxyResult> changeProxy(ChangeProxyParams params);
    [[nodiscard]] QCoro::Task<> resetConnections();
    [[nodiscard]] QCoro::Task<> closeConnections();
    [[nodiscard]] QCoro::Task<> closeConnection(QString id);
    [[nodiscard]] QCoro::Task<Traffic> getTraffic(bool onlyStatisticsProxy);
    [[nodiscard]] QCoro::Task<Traffic> getTotalTraffic(bool onlyStatisticsProxy);
    // Started, not awaited; failures are only logged.
    void resetTraffic();
    void startLog();
    void stopLog();
    [[nodiscard]] QCoro::Task<bool> startListener();
    [[nodiscard]] QCoro::Task<bool> stopListener();

    // "" when the file is a valid configuration, else the core's message.
    [[nodiscard]] QCoro::Task<QString> validateConfig(QString path);
    // Validates a profile file. An age-encrypted one is decrypted into a
    // private temporary file, removed on every path, and validated there;
    // only when that is accepted does the decrypted text (converted as
    // below) replace the file, which otherwise stays encrypted
    // (AgeSecretKeyRequiredException without a key, a MessageException when
    // decryption gives nothing). A text of share links (plain or Base64)
    // that the core rejects is rewritten as a configuration of the proxies
    // the core reads from it and validated again; any other refused file, a
    // YAML configuration above all, is left as it was and the core's
    // message is given. The rewrites replace the file atomically.
    [[nodiscard]] QCoro::Task<QString> validateProfile(QString path, QString ageSecretKey);
    // Validates `text` through a temporary file of the private temporary
    // folder, removed on every path.
    [[nodiscard]] QCoro::Task<QString> validateConfigWithData(QString text);
    [[nodiscard]] QCoro::Task<QList<QString>> validateProxies(QList<JsonMap> proxies);
    [[nodiscard]] QCoro::Task<QList<QString>> validateFilters(QList<QString> filters);
    [[nodiscard]] QCoro::Task<QList<QString>> encodeShareLinks(QList<JsonMap> proxies);
    [[nodiscard]] QCoro::Task<QList<QList<JsonMap>>> decodeShareLinks(QList<QString> links);

    // The core's reading of the profile's file, its rule list under "rules".
    [[nodiscard]] QCoro::Task<JsonMap> getConfig(qint64 profileId);
    // The same of the applied configuration.
    [[nodiscard]] QCoro::Task<JsonMap> getAppliedConfig();
    [[nodiscard]] QCoro::Task<QString> updateConfig(UpdateParams params);
    // Starts the call, then `alongside` when given, and waits for both; a
    // failure of either fails the operation (the call's first). Gives the
    // call's message.
    [[nodiscard]] QCoro::Task<QString> setupConfig(SetupParams params, SideJob alongside = {});

    [[nodiscard]] QCoro::Task<std::pair<RuleProviderBehavior, RuleProviderFormat>> compileRuleSet(QString name,
                                                                                                  QString url = {});
    [[nodiscard]] QCoro::Task<QString> dumpRuleSet(QString path);
    [[nodiscard]] QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    [[nodiscard]] QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    [[nodiscard]] QCoro::Task<QString> updateExternalProvider(QString name);
    [[nodiscard]] QCoro::Task<QString> sideLoadExternalProvider(QString data, QString providerName);
    // Progress then arrives as `geoUpdate` events.
    [[nodiscard]] QCoro::Task<QString> updateGeoData(QString name);

    [[nodiscard]] QCoro::Task<QList<TrackerInfo>> getConnections();
    [[nodiscard]] QCoro::Task<qint64> getConnectionCount();
    [[nodiscard]] QCoro::Task<std::optional<CoreMemoryStats>> getMemoryStats();
    [[nodiscard]] QCoro::Task<> requestGc();
    [[nodiscard]] QCoro::Task<> crash();
    // Drops what the core keeps for the profile.
    [[nodiscard]] QCoro::Task<QString> clearEffect(qint64 profileId);
    [[nodiscard]] QCoro::Task<std::optional<RouteSnapshot>> watchRoute(bool enable);
    [[nodiscard]] QCoro::Task<std::optional<OutboundIpResult>> outboundIp(OutboundIpParams params);
    [[nodiscard]] QCoro::Task<QList<ServiceCheckItem>> serviceCheck(ServiceCheckParams params);

private:
    // `validateProfile` of a file that is not encrypted.
    [[nodiscard]] static QCoro::Task<QString> validatePlainProfile(std::shared_ptr<CoreHandlerInterface> methods,
                                                                   QString path);

    // Creates the home folder when missing and narrows it to its owner.
    [[nodiscard]] QCoro::Task<> ensureHomeDir();
    // Writes each geodata file that the home folder lacks from the bundle.
    [[nodiscard]] QCoro::Task<> initGeo();
    [[nodiscard]] QCoro::Task<JsonMap> _readConfig(QString path);

    std::shared_ptr<CoreHandlerInterface> _interface;
    std::shared_ptr<CoreLifecycleControl> _lifecycle;
    AssetReader _assets;
};

// The process-wide controller over `coreService()`, made on first use.
[[nodiscard]] CoreController &coreController();

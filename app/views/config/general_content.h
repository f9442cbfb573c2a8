#pragma once

// What the general settings page shows: every value its rows show, read
// from the app settings, the core's general settings and the network
// settings, and the pure layout of its six sections. Two values add rows:
// authentication (Account and Password after Authentication) and an open
// external controller (its secret after External controller).

#include "app/foundation/base/log_level.h"
#include "app/foundation/records/collections.h"
#include "app/actions/settings_action.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
namespace cells {
class Ref;
} // namespace cells

enum class GeneralSectionId { startup, requests, inbound, connection, core, logs };

enum class GeneralRowId {
    autoLaunch,
    silentLaunch,
    autoRun,
    onDemand,
    minimizeOnExit,
    userAgent,
    checkCertificate,
    autoCheckUpdate,
    port,
    allowLan,
    externalController,
    controllerSecret,
    authentication,
    account,
    password,
    testUrl,
    unifiedDelay,
    tcpConcurrent,
    findProcess,
    autoCloseConnections,
    onlyStatisticsProxy,
    ipv6,
    hosts,
    appendSystemDns,
    geoLowMemory,
    logLevel,
    logcat,
};

struct GeneralContent
{
    // The app's own switches.
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool minimizeOnExit = true;
    bool checkCertificate = true;
    bool autoCheckUpdate = true;
    bool closeConnections = true;
    bool onlyStatisticsProxy = false;
    bool openLogs = false;
    QString testUrl;

    // The core's general settings, switches as the rows show them.
    bool allowLan = false;
    bool unifiedDelay = true;
    bool tcpConcurrent = true;
    bool findProcess = false;
    bool ipv6 = false;
    bool geoLowMemory = true;
    bool controllerOpen = false;
    QString controllerSecret;
    std::optional<QString> userAgent;
    PortSet ports;
    OrderedMap<QString, QString> hosts;
    LogLevel logLevel = LogLevel::error;

    // The network settings.
    bool appendSystemDns = false;
    bool authentication = false;
    QString account;
    QString password;

    friend bool operator==(const GeneralContent &, const GeneralContent &) = default;
};

[[nodiscard]] GeneralContent generalContent(cells::Ref &ref);

struct GeneralSection
{
    GeneralSectionId id = GeneralSectionId::startup;
    QList<GeneralRowId> rows;

    friend bool operator==(const GeneralSection &, const GeneralSection &) = default;
};

// The six sections in page order, with the rows the two values add.
[[nodiscard]] QList<GeneralSection> generalSections(bool authentication, bool controllerOpen);

[[nodiscard]] QString generalSectionHeader(GeneralSectionId id, const AppLocalizations &texts);
// The section's notes, one line each.
[[nodiscard]] QString generalSectionFooter(GeneralSectionId id, const AppLocalizations &texts);
[[nodiscard]] QString generalRowTitle(GeneralRowId id, const AppLocalizations &texts);
// The second line of a row that shows its value; none for the switches,
// On demand and an empty text. The secret and the password show the mask.
[[nodiscard]] std::optional<QString> generalRowSubtitle(GeneralRowId id, const GeneralContent &content,
                                                        const AppLocalizations &texts);

// The log levels in the order offered, and their names.
[[nodiscard]] QList<LogLevel> logLevelChoices();
[[nodiscard]] QString logLevelName(LogLevel level);

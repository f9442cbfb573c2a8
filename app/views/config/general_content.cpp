/*
 * Gathers the values of the general settings from three settings sources and decides which rows
 * there are, in which order and with what texts. generalContent builds the snapshot,
 * generalSections lays out the row ids by section, and the header, footer, title and subtitle
 * functions turn an id into text. Of these texts only the subtitles depend on the snapshot; the
 * layout takes just the two flags that reveal extra rows. Nothing here writes a setting.
 */
#include "app/views/config/general_content.h"

#include "app/foundation/records/enum_table.h"
#include "app/l10n/l10n.h"
#include "app/providers/settings_cells.h"
#include "app/widgets/core_options/config_item.h"

#include "platform/cells/cells.h"

// Three enums are reduced to on or off: findProcess is true only for always, geoLowMemory only for
// memconservative and controllerOpen only for open; any other value reads as off. The controller's
// secret, the account and the password are filled in even when generalSections leaves out their
// rows.
GeneralContent generalContent(cells::Ref &ref)
{
    const AppSettingProps &app = ref.watch(appSettingProvider);
    const PatchClashConfig &core = ref.watch(patchClashConfigProvider);
    const NetworkProps &network = ref.watch(networkSettingProvider);
    return GeneralContent{
        .autoLaunch = app.autoLaunch,
        .silentLaunch = app.silentLaunch,
        .autoRun = app.autoRun,
        .minimizeOnExit = app.minimizeOnExit,
        .checkCertificate = app.checkCertificate,
        .autoCheckUpdate = app.autoCheckUpdate,
        .closeConnections = app.closeConnections,
        .onlyStatisticsProxy = app.onlyStatisticsProxy,
        .openLogs = app.openLogs,
        .testUrl = app.testUrl,
        .allowLan = core.allowLan,
        .unifiedDelay = core.unifiedDelay,
        .tcpConcurrent = core.tcpConcurrent,
        .findProcess = core.findProcessMode == FindProcessMode::always,
        .ipv6 = core.ipv6,
        .geoLowMemory = core.geodataLoader == GeodataLoader::memconservative,
        .controllerOpen = core.externalController == ExternalControllerStatus::open,
        .controllerSecret = core.secret,
        .userAgent = core.globalUa,
        .ports = PortSet{.mixed = core.mixedPort,
                         .http = core.port,
                         .socks = core.socksPort,
                         .redir = core.redirPort,
                         .tproxy = core.tproxyPort},
        .hosts = core.hosts,
        .logLevel = core.logLevel,
        .appendSystemDns = network.appendSystemDns,
        .authentication = network.authentication.enable,
        .account = network.authentication.username,
        .password = network.authentication.password,
    };
}

// Only the inbound section varies. With both flags off it has four rows: port, allowLan,
// externalController and authentication. With both on it has seven, controllerSecret following
// externalController, and account and password coming last. The append order is the row order, so
// a dependent row must be added right after the switch it belongs to.
QList<GeneralSection> generalSections(bool authentication, bool controllerOpen)
{
    using R = GeneralRowId;
    QList<GeneralRowId> inbound{R::port, R::allowLan, R::externalController};
    if (controllerOpen)
        inbound.append(R::controllerSecret);
    inbound.append(R::authentication);
    if (authentication)
        inbound.append({R::account, R::password});
    return {
        {GeneralSectionId::startup, {R::autoLaunch, R::silentLaunch, R::autoRun, R::onDemand, R::minimizeOnExit}},
        {GeneralSectionId::requests, {R::userAgent, R::checkCertificate, R::autoCheckUpdate}},
        {GeneralSectionId::inbound, inbound},
        {GeneralSectionId::connection,
         {R::testUrl, R::unifiedDelay, R::tcpConcurrent, R::findProcess, R::autoCloseConnections,
          R::onlyStatisticsProxy}},
        {GeneralSectionId::core, {R::ipv6, R::hosts, R::appendSystemDns, R::geoLowMemory}},
        {GeneralSectionId::logs, {R::logLevel, R::logcat}},
    };
}

QString generalSectionHeader(GeneralSectionId id, const AppLocalizations &texts)
{
    switch (id) {
    case GeneralSectionId::startup:
        return texts.startupAndBackground();
    case GeneralSectionId::requests:
        return texts.requestsAndUpdates();
    case GeneralSectionId::inbound:
        return texts.inbound();
    case GeneralSectionId::connection:
        return texts.connection();
    case GeneralSectionId::core:
        return texts.core();
    case GeneralSectionId::logs:
        return texts.logsAndDiagnostics();
    }
    // Reached only by a value outside the listed ids. The switch has no default, so a compiler
    // that checks enum switches can report an id added without a header.
    return {};
}

// Joins one line per explained row in the order of generalSections, so the startup footer has
// three: silentLaunch, autoRun and onDemand. Rows without an explanation, such as autoLaunch, add
// no line. The flags play no part, so the authentication line is there even when its dependent
// rows are not.
QString generalSectionFooter(GeneralSectionId id, const AppLocalizations &texts)
{
    switch (id) {
    case GeneralSectionId::startup:
        return QStringList{texts.silentLaunchDesc(), texts.autoRunDesc(), texts.onDemandDesc()}.join(u'\n');
    case GeneralSectionId::requests:
        return texts.checkCertificateDesc();
    case GeneralSectionId::inbound:
        return QStringList{texts.externalControllerDesc(), texts.authenticationDesc()}.join(u'\n');
    case GeneralSectionId::connection:
        return texts.autoCloseConnectionsDesc();
    case GeneralSectionId::core:
        return texts.ipv6Desc();
    case GeneralSectionId::logs:
        return texts.logcatDesc();
    }
    return {};
}

QString generalRowTitle(GeneralRowId id, const AppLocalizations &texts)
{
    using R = GeneralRowId;
    switch (id) {
    case R::autoLaunch:
        return texts.autoLaunch();
    case R::silentLaunch:
        return texts.silentLaunch();
    case R::autoRun:
        return texts.autoRun();
    case R::onDemand:
        return texts.onDemand();
    case R::minimizeOnExit:
        return texts.minimizeOnExit();
    case R::userAgent:
        return texts.userAgent();
    case R::checkCertificate:
        return texts.checkCertificate();
    case R::autoCheckUpdate:
        return texts.autoCheckUpdate();
    case R::port:
        return texts.port();
    case R::allowLan:
        return texts.allowLan();
    case R::externalController:
        return texts.externalController();
    case R::controllerSecret:
        return texts.externalControllerSecret();
    case R::authentication:
        return texts.authentication();
    case R::account:
        return texts.account();
    case R::password:
        return texts.password();
    case R::testUrl:
        return texts.testUrl();
    case R::unifiedDelay:
        return texts.unifiedDelay();
    case R::tcpConcurrent:
        return texts.tcpConcurrent();
    case R::findProcess:
        return texts.findProcessMode();
    case R::autoCloseConnections:
        return texts.autoCloseConnections();
    case R::onlyStatisticsProxy:
        return texts.onlyStatisticsProxy();
    // Fixed texts in every language.
    case R::ipv6:
        return QStringLiteral("IPv6");
    case R::hosts:
        return QStringLiteral("Hosts");
    case R::appendSystemDns:
        return texts.appendSystemDns();
    case R::geoLowMemory:
        // This row's title is the loader's text, although its value is the on or off state derived
        // from the loader.
        return texts.geodataLoader();
    case R::logLevel:
        return texts.logLevel();
    case R::logcat:
        return texts.logcat();
    }
    return {};
}

std::optional<QString> generalRowSubtitle(GeneralRowId id, const GeneralContent &content,
                                          const AppLocalizations &texts)
{
    // An empty secret gets no subtitle; any other gets the same fixed mask, which gives away
    // neither its text nor its length.
    const auto masked = [](const QString &secret) -> std::optional<QString> {
        if (secret.isEmpty())
            return std::nullopt;
        return ConfigTextItem::kMask.toString();
    };
    const auto shown = [](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    switch (id) {
    case GeneralRowId::userAgent:
        // Only a missing user agent shows the default text; one set to an empty string stays
        // empty.
        return content.userAgent.value_or(texts.defaultText());
    case GeneralRowId::port:
        return QString::number(content.ports.mixed);
    case GeneralRowId::controllerSecret:
        return masked(content.controllerSecret);
    case GeneralRowId::account:
        return shown(content.account);
    case GeneralRowId::password:
        return masked(content.password);
    case GeneralRowId::testUrl:
        return shown(content.testUrl);
    case GeneralRowId::hosts:
        // An empty map reads as none, and one with three entries as itemsCount(3).
        return content.hosts.isEmpty() ? texts.none() : texts.itemsCount(content.hosts.size());
    case GeneralRowId::logLevel:
        return logLevelName(content.logLevel);
    default:
        // Rows without a text value, such as allowLan, end here. A new id that has one needs its
        // own case, and the default keeps the compiler from pointing out that it is absent.
        return std::nullopt;
    }
}

QList<LogLevel> logLevelChoices()
{
    // Ordered from the most detailed level to no output at all.
    return {LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::silent};
}

QString logLevelName(LogLevel level)
{
    // The name comes from the enum and not from the translations, unlike the row's title.
    return enumName(level);
}

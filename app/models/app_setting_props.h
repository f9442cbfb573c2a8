#pragma once

// The general settings of the settings document: language, dashboard cards,
// start-up and exit behaviour, the delay-test URL, subscription user agents,
// named proxy-name filters, editor options and the service-status probes.

#include "app/enum/settings_enums.h"
#include "app/models/defaults.h"
#include "app/foundation/records/record.h"

// A named filter over proxy names, in the pattern syntax of the core's
// proxy-group filters; not checked when read.
struct Filter : Record<Filter>
{
    QString label;
    QString regex;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Filter::label, "label").require(),
            field(&Filter::regex, "regex").require(),
        };
    }
    static constexpr std::string_view typeName = "Filter";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Filter fromJson(const Json &json);
};
REC_EXTERN(Filter);

[[nodiscard]] const QList<DashboardWidget> &defaultDashboardWidgets();
[[nodiscard]] const QList<QString> &defaultUserAgents();
// Seven regions, then four kinds of information entries.
[[nodiscard]] const QList<Filter> &defaultFilters();

// The dashboard cards of a stored list: null gives the default cards; cards
// of older versions are dropped or renamed; an unknown text fails;
// duplicates keep their first place.
[[nodiscard]] QList<DashboardWidget> dashboardWidgetsFromJson(const Json &list);

struct AppSettingProps : Record<AppSettingProps>
{
    // None follows the platform.
    std::optional<QString> locale;
    QList<DashboardWidget> dashboardWidgets = defaultDashboardWidgets();
    bool onlyStatisticsProxy = false;
    bool showNotificationStopAction = true;
    bool autoLaunch = false;
    bool silentLaunch = false;
    bool autoRun = false;
    bool openLogs = false;
    bool closeConnections = true;
    QString testUrl = defaultTestUrl();
    TabAnimation tabAnimation = TabAnimation::slide;
    bool floatingNavigationBar = true;
    bool autoCheckUpdate = true;
    bool sidebarExpanded = true;
    qint64 acceptedDisclaimerVersion = 0;
    bool crashlyticsTip = false;
    bool crashlytics = false;
    bool minimizeOnExit = true;
    bool hidden = false;
    bool developerMode = false;
    RestoreStrategy restoreStrategy = RestoreStrategy::compatible;
    bool showTrayTitle = true;
    bool checkCertificate = true;
    QList<QString> userAgents = defaultUserAgents();
    QList<Filter> filters = defaultFilters();
    bool hideIp = false;
    bool editorLineWrap = false;
    EditorFontSize editorFontSize = EditorFontSize::standard;
    QList<QString> serviceOrder;
    QList<QString> disabledServices;
    std::optional<QString> currentService;

    static QList<DashboardWidget> readDashboardWidgets(const Json &object);
    static TabAnimation readTabAnimation(const Json &object);
    static bool readSidebarExpanded(const Json &object);
    static QList<QString> readUserAgents(const Json &object);

    static auto fields()
    {
        using namespace rec;
        using A = AppSettingProps;
        return rec::FieldList{
            field(&A::locale, "locale"),
            field(&A::dashboardWidgets, "dashboardWidgets").readWith(&A::readDashboardWidgets),
            field(&A::onlyStatisticsProxy, "onlyStatisticsProxy"),
            field(&A::showNotificationStopAction, "showNotificationStopAction"),
            field(&A::autoLaunch, "autoLaunch"),
            field(&A::silentLaunch, "silentLaunch"),
            field(&A::autoRun, "autoRun"),
            field(&A::openLogs, "openLogs"),
            field(&A::closeConnections, "closeConnections"),
            field(&A::testUrl, "testUrl"),
            field(&A::tabAnimation, "tabAnimation").readWith(&A::readTabAnimation),
            field(&A::floatingNavigationBar, "floatingNavigationBar"),
            field(&A::autoCheckUpdate, "autoCheckUpdate"),
            field(&A::sidebarExpanded, "sidebarExpanded").readWith(&A::readSidebarExpanded),
            field(&A::acceptedDisclaimerVersion, "acceptedDisclaimerVersion"),
            field(&A::crashlyticsTip, "crashlyticsTip"),
            field(&A::crashlytics, "crashlytics"),
            field(&A::minimizeOnExit, "minimizeOnExit"),
            field(&A::hidden, "hidden"),
            field(&A::developerMode, "developerMode"),
            field(&A::restoreStrategy, "restoreStrategy"),
            field(&A::showTrayTitle, "showTrayTitle"),
            field(&A::checkCertificate, "checkCertificate"),
            field(&A::userAgents, "userAgents").readWith(&A::readUserAgents),
            field(&A::filters, "filters"),
            field(&A::hideIp, "hideIp"),
            field(&A::editorLineWrap, "editorLineWrap"),
            field(&A::editorFontSize, "editorFontSize"),
            field(&A::serviceOrder, "serviceOrder"),
            field(&A::disabledServices, "disabledServices"),
            field(&A::currentService, "currentService"),
        };
    }
    static constexpr std::string_view typeName = "AppSettingProps";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    // Strict, with the keys older versions wrote: "customUserAgent",
    // "showLabel" and "isAnimateToPage".
    [[nodiscard]] static AppSettingProps fromJson(const Json &json);
    // Salvages damaged entries ("app settings"); null gives the default section.
    [[nodiscard]] static AppSettingProps safeFromJson(const Json &json);
};
REC_EXTERN(AppSettingProps);

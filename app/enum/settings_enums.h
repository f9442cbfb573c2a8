/*
 * Defines the enums behind the user's settings and pairs each with an enumTable overload that
 * lists its values with their text names. The overload is chosen by the type of its unnamed
 * argument, whose value is not used, so one function name serves every enum here. A new enumerator
 * needs a row in its table and a higher row count in the template argument. Two choices carry more
 * than a name: DashboardWidget is tied to platforms through SupportPlatform, and EditorFontSize is
 * turned into pixels by fontSize.
 */
#pragma once

// The choices of the settings document: what the user picks for the pages,
// the dashboard, profiles and restores.

#include "app/enum/enum_support.h"

#include <QList>

// Platforms a dashboard card is offered on.
enum class SupportPlatform { Windows, MacOS, Linux, Android };

constexpr auto enumTable(SupportPlatform)
{
    // The second template argument is the number of rows, here 4, and has to change together with
    // them.
    return EnumTable<SupportPlatform, 4>{"SupportPlatform",
                                         {{{SupportPlatform::Windows, "Windows"},
                                           {SupportPlatform::MacOS, "MacOS"},
                                           {SupportPlatform::Linux, "Linux"},
                                           {SupportPlatform::Android, "Android"}}}};
}

// The platform this build presents itself as to platform-dependent choices.
inline constexpr SupportPlatform currentPlatform = SupportPlatform::MacOS;

// The dashboard cards.
enum class DashboardWidget {
    networkSpeed,
    outboundMode,
    trafficUsage,
    networkDetection,
    // Listed for Linux, MacOS and Windows by platforms, so isOfferedHere is true while
    // currentPlatform is MacOS.
    tunButton,
    // Listed for Android alone, so isOfferedHere is false while currentPlatform is MacOS.
    vpnButton,
    // Shares its case in platforms with tunButton, so the two cards appear on the same systems.
    systemProxyButton,
    intranetIp,
    memoryInfo,
    serviceStatus,
    dnsQueries,
    requests,
    connections,
    runTime,
    proxyGroups,
    // A card added here without a case in platforms counts as available everywhere, so one bound
    // to certain systems needs its case as well.
    profiles
};

constexpr auto enumTable(DashboardWidget)
{
    // Sixteen rows in declared order, one for each card above.
    return EnumTable<DashboardWidget, 16>{"DashboardWidget",
                                          {{{DashboardWidget::networkSpeed, "networkSpeed"},
                                            {DashboardWidget::outboundMode, "outboundMode"},
                                            {DashboardWidget::trafficUsage, "trafficUsage"},
                                            {DashboardWidget::networkDetection, "networkDetection"},
                                            {DashboardWidget::tunButton, "tunButton"},
                                            {DashboardWidget::vpnButton, "vpnButton"},
                                            {DashboardWidget::systemProxyButton, "systemProxyButton"},
                                            {DashboardWidget::intranetIp, "intranetIp"},
                                            {DashboardWidget::memoryInfo, "memoryInfo"},
                                            {DashboardWidget::serviceStatus, "serviceStatus"},
                                            {DashboardWidget::dnsQueries, "dnsQueries"},
                                            {DashboardWidget::requests, "requests"},
                                            {DashboardWidget::connections, "connections"},
                                            {DashboardWidget::runTime, "runTime"},
                                            {DashboardWidget::proxyGroups, "proxyGroups"},
                                            {DashboardWidget::profiles, "profiles"}}}};
}

// The platforms a card is offered on.
[[nodiscard]] QList<SupportPlatform> platforms(DashboardWidget widget);
// A card is offered only where its platforms hold `currentPlatform`.
[[nodiscard]] bool isOfferedHere(DashboardWidget widget);

// Shares the names none and name with AccessSortType, but not the numbers: name is 2 here and 1
// there. Convert between the two by name, not by casting.
enum class ProxiesSortType { none, delay, name };

constexpr auto enumTable(ProxiesSortType)
{
    return EnumTable<ProxiesSortType, 3>{
        "ProxiesSortType",
        {{{ProxiesSortType::none, "none"}, {ProxiesSortType::delay, "delay"}, {ProxiesSortType::name, "name"}}}};
}

// Per-application access control.
enum class AccessControlMode { acceptSelected, rejectSelected };

constexpr auto enumTable(AccessControlMode)
{
    // Both names are spelled exactly like their enumerators, so renaming a value means changing
    // the enumerator and its text together.
    return EnumTable<AccessControlMode, 2>{"AccessControlMode",
                                           {{{AccessControlMode::acceptSelected, "acceptSelected"},
                                             {AccessControlMode::rejectSelected, "rejectSelected"}}}};
}

// Sort order of the access-control list.
enum class AccessSortType { none, name, time };

constexpr auto enumTable(AccessSortType)
{
    // The texts "none" and "name" also occur in the table of ProxiesSortType; the enum type tells
    // them apart, so a text has to be read with the right type.
    return EnumTable<AccessSortType, 3>{
        "AccessSortType",
        {{{AccessSortType::none, "none"}, {AccessSortType::name, "name"}, {AccessSortType::time, "time"}}}};
}

// The enumerators are numbered from zero, so file is the value that a zero-initialised ProfileType
// holds.
enum class ProfileType { file, url, custom };

constexpr auto enumTable(ProfileType)
{
    return EnumTable<ProfileType, 3>{
        "ProfileType", {{{ProfileType::file, "file"}, {ProfileType::url, "url"}, {ProfileType::custom, "custom"}}}};
}

// How a profile is extended.
enum class ExtendType { standard, script };

constexpr auto enumTable(ExtendType)
{
    // The text "standard" is also used by ProxiesLayout and EditorFontSize; scoped enums let the
    // three coexist without a clash.
    return EnumTable<ExtendType, 2>{"ExtendType",
                                    {{{ExtendType::standard, "standard"}, {ExtendType::script, "script"}}}};
}

// What a restore brings back.
enum class RestoreOption { all, onlyProfiles };

constexpr auto enumTable(RestoreOption)
{
    // The value all is the zero value, so a zero-initialised RestoreOption means the full restore
    // and not onlyProfiles.
    return EnumTable<RestoreOption, 2>{"RestoreOption",
                                       {{{RestoreOption::all, "all"}, {RestoreOption::onlyProfiles, "onlyProfiles"}}}};
}

// How a restore treats existing data.
enum class RestoreStrategy { compatible, override };

constexpr auto enumTable(RestoreStrategy)
{
    // The word override is special in C++ only after a member function declarator, so it is a
    // valid enumerator name here.
    return EnumTable<RestoreStrategy, 2>{
        "RestoreStrategy", {{{RestoreStrategy::compatible, "compatible"}, {RestoreStrategy::override, "override"}}}};
}

// Here plain is 0 and filled is 1, while ProxiesIconStyle numbers the same two names the other way
// round, so a cast between them would swap the styles.
enum class CommonCardType { plain, filled };

constexpr auto enumTable(CommonCardType)
{
    return EnumTable<CommonCardType, 2>{"CommonCardType",
                                        {{{CommonCardType::plain, "plain"}, {CommonCardType::filled, "filled"}}}};
}

// Layout of the proxies page.
enum class ProxiesType { tab, list };

constexpr auto enumTable(ProxiesType)
{
    return EnumTable<ProxiesType, 2>{"ProxiesType", {{{ProxiesType::tab, "tab"}, {ProxiesType::list, "list"}}}};
}

// Density of proxy cards.
enum class ProxiesLayout { loose, standard, tight };

constexpr auto enumTable(ProxiesLayout)
{
    // Rows run from the loosest to the tightest layout, following the declaration.
    return EnumTable<ProxiesLayout, 3>{
        "ProxiesLayout",
        {{{ProxiesLayout::loose, "loose"}, {ProxiesLayout::standard, "standard"}, {ProxiesLayout::tight, "tight"}}}};
}

enum class ProxyCardType { expand, shrink, min };

constexpr auto enumTable(ProxyCardType)
{
    return EnumTable<ProxyCardType, 3>{
        "ProxyCardType",
        {{{ProxyCardType::expand, "expand"}, {ProxyCardType::shrink, "shrink"}, {ProxyCardType::min, "min"}}}};
}

// Style of group icons.
enum class ProxiesIconStyle { filled, plain, hidden };

constexpr auto enumTable(ProxiesIconStyle)
{
    // Unlike CommonCardType, this has a third value, hidden, so code that handles only filled and
    // plain does not cover it.
    return EnumTable<ProxiesIconStyle, 3>{"ProxiesIconStyle",
                                          {{{ProxiesIconStyle::filled, "filled"},
                                            {ProxiesIconStyle::plain, "plain"},
                                            {ProxiesIconStyle::hidden, "hidden"}}}};
}

// Font size of the code editor.
enum class EditorFontSize { standard, large, extraLarge };

constexpr auto enumTable(EditorFontSize)
{
    return EnumTable<EditorFontSize, 3>{"EditorFontSize",
                                        {{{EditorFontSize::standard, "standard"},
                                          {EditorFontSize::large, "large"},
                                          {EditorFontSize::extraLarge, "extraLarge"}}}};
}

// In logical pixels: 16, 18, 20.
[[nodiscard]] constexpr int fontSize(EditorFontSize size)
{
    // There is no default label, so compilers that check switches over enums can report a size
    // that was added without a case.
    switch (size) {
    case EditorFontSize::standard:
        return 16;
    case EditorFontSize::large:
        return 18;
    case EditorFontSize::extraLarge:
        return 20;
    }
    // Only a value cast from outside the enum gets here; it receives the size of standard, and the
    // function never ends without a result.
    return 16;
}

// Switch animation of the proxies tabs.
enum class TabAnimation { slide, fade };

constexpr auto enumTable(TabAnimation)
{
    // Two rows: slide is 0 and fade is 1.
    return EnumTable<TabAnimation, 2>{"TabAnimation", {{{TabAnimation::slide, "slide"}, {TabAnimation::fade, "fade"}}}};
}

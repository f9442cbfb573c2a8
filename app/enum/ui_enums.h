#pragma once

// States that screens show: layout classes, tones and levels with their
// colour roles, pages, probe phases and the verdicts of IP-quality checks.

#include "app/enum/enum_support.h"

#include <optional>

// Layout class of the window width.
enum class ViewMode { mobile, laptop, desktop };

constexpr auto enumTable(ViewMode)
{
    return EnumTable<ViewMode, 3>{
        "ViewMode", {{{ViewMode::mobile, "mobile"}, {ViewMode::laptop, "laptop"}, {ViewMode::desktop, "desktop"}}}};
}

// Up to 600 wide: mobile; up to 840: laptop; wider: desktop.
[[nodiscard]] constexpr ViewMode viewModeForWidth(double width)
{
    if (width <= 600)
        return ViewMode::mobile;
    if (width <= 840)
        return ViewMode::laptop;
    return ViewMode::desktop;
}

// Colour roles of the theme's colour scheme that the getters below name.
// The theme turns a `ThemeColor` into a colour; an unset role falls back as
// the scheme defines.
enum class ColorRole {
    surfaceContainerHigh,
    surfaceContainerHighest,
    onSurfaceVariant,
    primary,
    tertiary,
    tertiaryContainer,
    onTertiaryContainer,
    error,
    errorContainer,
    onErrorContainer,
    outline
};

constexpr auto enumTable(ColorRole)
{
    return EnumTable<ColorRole, 11>{"ColorRole",
                                    {{{ColorRole::surfaceContainerHigh, "surfaceContainerHigh"},
                                      {ColorRole::surfaceContainerHighest, "surfaceContainerHighest"},
                                      {ColorRole::onSurfaceVariant, "onSurfaceVariant"},
                                      {ColorRole::primary, "primary"},
                                      {ColorRole::tertiary, "tertiary"},
                                      {ColorRole::tertiaryContainer, "tertiaryContainer"},
                                      {ColorRole::onTertiaryContainer, "onTertiaryContainer"},
                                      {ColorRole::error, "error"},
                                      {ColorRole::errorContainer, "errorContainer"},
                                      {ColorRole::onErrorContainer, "onErrorContainer"},
                                      {ColorRole::outline, "outline"}}}};
}

struct ThemeColor
{
    ColorRole role;
    double opacity = 1.0;

    friend constexpr bool operator==(const ThemeColor &, const ThemeColor &) = default;
};

// Level of a notice.
enum class MessageLevel { info, success, warning, error };

constexpr auto enumTable(MessageLevel)
{
    return EnumTable<MessageLevel, 4>{"MessageLevel",
                                      {{{MessageLevel::info, "info"},
                                        {MessageLevel::success, "success"},
                                        {MessageLevel::warning, "warning"},
                                        {MessageLevel::error, "error"}}}};
}

[[nodiscard]] ThemeColor containerColor(MessageLevel level);
[[nodiscard]] ThemeColor contentColor(MessageLevel level);
[[nodiscard]] ThemeColor iconColor(MessageLevel level);

// Tone of a record row.
enum class RecordTone { muted, neutral, warning, error };

constexpr auto enumTable(RecordTone)
{
    return EnumTable<RecordTone, 4>{"RecordTone",
                                    {{{RecordTone::muted, "muted"},
                                      {RecordTone::neutral, "neutral"},
                                      {RecordTone::warning, "warning"},
                                      {RecordTone::error, "error"}}}};
}

// No accent and no tint for muted and neutral rows.
[[nodiscard]] std::optional<ThemeColor> accentColor(RecordTone tone);
[[nodiscard]] std::optional<ThemeColor> tintColor(RecordTone tone);
[[nodiscard]] ThemeColor labelColor(RecordTone tone);
[[nodiscard]] ThemeColor labelContainerColor(RecordTone tone);

// The light or dark look of the platform.
enum class Brightness { light, dark };

constexpr auto enumTable(Brightness)
{
    return EnumTable<Brightness, 2>{"Brightness", {{{Brightness::light, "light"}, {Brightness::dark, "dark"}}}};
}

// Where a navigation item is shown.
enum class NavigationItemMode { mobile, desktop, more, moreFull };

constexpr auto enumTable(NavigationItemMode)
{
    return EnumTable<NavigationItemMode, 4>{"NavigationItemMode",
                                            {{{NavigationItemMode::mobile, "mobile"},
                                              {NavigationItemMode::desktop, "desktop"},
                                              {NavigationItemMode::more, "more"},
                                              {NavigationItemMode::moreFull, "moreFull"}}}};
}

// The pages of the application.
enum class PageLabel { dashboard, proxies, profiles, tools, logs, requests, resources, connections, dns };

constexpr auto enumTable(PageLabel)
{
    return EnumTable<PageLabel, 9>{"PageLabel",
                                   {{{PageLabel::dashboard, "dashboard"},
                                     {PageLabel::proxies, "proxies"},
                                     {PageLabel::profiles, "profiles"},
                                     {PageLabel::tools, "tools"},
                                     {PageLabel::logs, "logs"},
                                     {PageLabel::requests, "requests"},
                                     {PageLabel::resources, "resources"},
                                     {PageLabel::connections, "connections"},
                                     {PageLabel::dns, "dns"}}}};
}

// Position of a row in a grouped list.
enum class ItemPosition { start, middle, end, startAndEnd };

constexpr auto enumTable(ItemPosition)
{
    return EnumTable<ItemPosition, 4>{"ItemPosition",
                                      {{{ItemPosition::start, "start"},
                                        {ItemPosition::middle, "middle"},
                                        {ItemPosition::end, "end"},
                                        {ItemPosition::startAndEnd, "startAndEnd"}}}};
}

// A single row is startAndEnd; else the first start, the last end, the others middle.
[[nodiscard]] constexpr ItemPosition itemPositionOf(qsizetype index, qsizetype count)
{
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    if (index == count - 1)
        return ItemPosition::end;
    return ItemPosition::middle;
}

// Result of asking for administrator rights.
enum class AuthorizeCode { none, success, error };

constexpr auto enumTable(AuthorizeCode)
{
    return EnumTable<AuthorizeCode, 3>{
        "AuthorizeCode",
        {{{AuthorizeCode::none, "none"}, {AuthorizeCode::success, "success"}, {AuthorizeCode::error, "error"}}}};
}

// Whether the core may open the TUN device.
enum class TunAuthorizationState { none, authorized, unauthorized };

constexpr auto enumTable(TunAuthorizationState)
{
    return EnumTable<TunAuthorizationState, 3>{"TunAuthorizationState",
                                               {{{TunAuthorizationState::none, "none"},
                                                 {TunAuthorizationState::authorized, "authorized"},
                                                 {TunAuthorizationState::unauthorized, "unauthorized"}}}};
}

// Language of an editor document.
enum class Language { yaml, javaScript, json };

constexpr auto enumTable(Language)
{
    return EnumTable<Language, 3>{
        "Language", {{{Language::yaml, "yaml"}, {Language::javaScript, "javaScript"}, {Language::json, "json"}}}};
}

// Phase of a routed probe.
enum class ProbePhase { empty, probing, fresh, failed };

constexpr auto enumTable(ProbePhase)
{
    return EnumTable<ProbePhase, 4>{"ProbePhase",
                                    {{{ProbePhase::empty, "empty"},
                                      {ProbePhase::probing, "probing"},
                                      {ProbePhase::fresh, "fresh"},
                                      {ProbePhase::failed, "failed"}}}};
}

// Kind of network an IP address belongs to.
enum class IpType { residential, mobile, business, hosting };

constexpr auto enumTable(IpType)
{
    return EnumTable<IpType, 4>{"IpType",
                                {{{IpType::residential, "residential"},
                                  {IpType::mobile, "mobile"},
                                  {IpType::business, "business"},
                                  {IpType::hosting, "hosting"}}}};
}

// Verdict of an IP-quality check.
enum class IpQualityLevel { good, normal, risky };

constexpr auto enumTable(IpQualityLevel)
{
    return EnumTable<IpQualityLevel, 3>{
        "IpQualityLevel",
        {{{IpQualityLevel::good, "good"}, {IpQualityLevel::normal, "normal"}, {IpQualityLevel::risky, "risky"}}}};
}

// The IP-quality lookup services; results sort by this order.
enum class IpQualitySource { identMe, ipApiCom, ipQuery, ipLocate, proxyCheck, ipApiIs };

constexpr auto enumTable(IpQualitySource)
{
    return EnumTable<IpQualitySource, 6>{"IpQualitySource",
                                         {{{IpQualitySource::identMe, "identMe"},
                                           {IpQualitySource::ipApiCom, "ipApiCom"},
                                           {IpQualitySource::ipQuery, "ipQuery"},
                                           {IpQualitySource::ipLocate, "ipLocate"},
                                           {IpQualitySource::proxyCheck, "proxyCheck"},
                                           {IpQualitySource::ipApiIs, "ipApiIs"}}}};
}

// The host name of the lookup service.
[[nodiscard]] QString label(IpQualitySource source);

// Why one lookup service gave no verdict.
enum class IpQualitySourceStatus { noType, timeout, rateLimited, failed, ipMismatch };

constexpr auto enumTable(IpQualitySourceStatus)
{
    return EnumTable<IpQualitySourceStatus, 5>{"IpQualitySourceStatus",
                                               {{{IpQualitySourceStatus::noType, "noType"},
                                                 {IpQualitySourceStatus::timeout, "timeout"},
                                                 {IpQualitySourceStatus::rateLimited, "rateLimited"},
                                                 {IpQualitySourceStatus::failed, "failed"},
                                                 {IpQualitySourceStatus::ipMismatch, "ipMismatch"}}}};
}

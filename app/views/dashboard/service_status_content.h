#pragma once

// What the service-status card, its sheet and the service management page
// show, from the cells: plain values tested without widgets. Their writes
// are SettingsAction's (the chosen service, the shown services, their
// order).
//
// - The current service: the saved one when it is enabled, else the first
//   enabled one (the sheet resolves it the same way).
// - A result's label and tone (`_statusOf`), the outbound-IP line, a page of
//   the pager, the aside and the page dots.
// - The sheet row's trailing delay and time.
// - The management rows.

#include "app/core/probes/service_probes.h"
#include "app/enum/ui_enums.h"
#include "app/views/dashboard/ip_quality/ip_quality_content.h"
#include "app/models/outbound_ip.h"
#include "app/providers/routed_probe.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QString>

#include <optional>

// The colour role a status is drawn in.
enum class StatusTone { muted, error, success, warning };

struct ServiceStatusLabel
{
    QString label;
    StatusTone tone = StatusTone::muted;

    friend bool operator==(const ServiceStatusLabel &, const ServiceStatusLabel &) = default;
};

[[nodiscard]] QString _statusLabel(ServiceProbeStatus status);
[[nodiscard]] StatusTone _statusTone(ServiceProbeStatus status);
// "Loading…" while probing; without a check "Check failed" after a failure,
// else "Not checked"; a check by its status.
[[nodiscard]] ServiceStatusLabel _statusOf(const std::optional<ServiceCheck> &check, ProbePhase phase);

// The saved `currentService` when it names an enabled service, else the
// first enabled one; none only for an empty list.
[[nodiscard]] std::optional<ServiceTarget> currentServiceOf(const QList<ServiceTarget> &enabled,
                                                            const std::optional<QString> &saved);
// The page to show after the enabled list moved from `previous` to `next`:
// the current service's new place, else its old place clamped to the new
// length.
[[nodiscard]] int indexAfterTargetsChanged(const std::optional<QList<ServiceTarget>> &previous,
                                           const QList<ServiceTarget> &next, const std::optional<QString> &saved);

// The flag before an address: the emoji flag of a code of two letters A–Z,
// else the code as plain text; nothing for an empty code.
struct FlagText
{
    QString text;
    bool emoji = false;

    friend bool operator==(const FlagText &, const FlagText &) = default;
};
[[nodiscard]] std::optional<FlagText> flagTextOf(const QString &code);

// The outbound-IP line: flag, then the address, a placeholder while its
// lookup runs, or the node name; "—" when nothing is known.
struct OutboundIpLineContent
{
    std::optional<FlagText> flag;
    std::optional<QString> ip;
    bool loading = false;
    std::optional<QString> node;
    // How the address is written (masked, coloured by its reputation).
    IpQualityTextContent ipText;

    [[nodiscard]] bool isEmpty() const { return !flag && !ip && !loading && !node; }
    friend bool operator==(const OutboundIpLineContent &, const OutboundIpLineContent &) = default;
};
[[nodiscard]] OutboundIpLineContent outboundIpLineOf(const std::optional<IpInfo> &ip,
                                                     const std::optional<QString> &region, bool ipLoading,
                                                     const std::optional<QString> &node);

// The node's address is still being looked up: a node is known, its entry
// has no value and has not failed (a held failure still counts).
[[nodiscard]] bool ipLoadingOf(const std::optional<QString> &node, const ProbeEntry<IpInfo> &ipEntry, bool held);

// One page of the card's pager.
struct ServicePageContent
{
    ServiceTarget target = ServiceTarget::google;
    QString label;
    // Placeholders in place of the pill and the IP line.
    bool loading = false;
    ServiceStatusLabel status;
    OutboundIpLineContent ipLine;

    friend bool operator==(const ServicePageContent &, const ServicePageContent &) = default;
};
// `held`: the hold is active, applied on the current page only;
// `scrolling`: the pager is being dragged.
[[nodiscard]] ServicePageContent servicePageOf(ServiceTarget target, const ProbeEntry<ServiceCheck> &entry,
                                               const ProbeEntry<IpInfo> &ipEntry, bool isCurrent, bool held,
                                               bool scrolling);

// The aside of the card: a placeholder while loading, else the delay.
struct ServiceAsideContent
{
    bool loading = false;
    std::optional<qint64> delay;

    friend bool operator==(const ServiceAsideContent &, const ServiceAsideContent &) = default;
};
[[nodiscard]] ServiceAsideContent serviceAsideOf(const ProbeEntry<ServiceCheck> &entry, bool held, bool scrolling);

// One page dot: its index, closeness to the page (0 to 1) and size.
struct PageDot
{
    int index = 0;
    bool edge = false;
    double t = 0;
    double height = 4;
    double width = 4;

    friend bool operator==(const PageDot &, const PageDot &) = default;
};
inline constexpr int kMaxPageDots = 7;
// At most 7 dots around the fractional page `page`; the outer dots of a
// window that does not reach the list's end are small.
[[nodiscard]] QList<PageDot> pageDotsOf(int count, double page);
// (min(count, 7) − 1) × 7 + 12 for more than one service, else 0.
[[nodiscard]] double pageDotsWidth(int count);

// The sheet row's trailing column: the delay and the local time of day of
// the check, with "Checked at " and the full local time as its tooltip.
struct ServiceRowTrailing
{
    std::optional<QString> delay;
    std::optional<QString> time;
    std::optional<QString> tooltip;

    [[nodiscard]] bool isEmpty() const { return !delay && !time; }
    friend bool operator==(const ServiceRowTrailing &, const ServiceRowTrailing &) = default;
};
[[nodiscard]] ServiceRowTrailing serviceRowTrailingOf(const std::optional<ServiceCheck> &check);

// A row of the management page.
struct ServiceManageItem
{
    ServiceTarget target = ServiceTarget::google;
    int index = 0;
    ItemPosition position = ItemPosition::startAndEnd;
    bool enabled = false;
    // The last enabled service: its switch is inactive.
    bool locked = false;

    friend bool operator==(const ServiceManageItem &, const ServiceManageItem &) = default;
};
[[nodiscard]] QList<ServiceManageItem> serviceManageItemsOf(const QList<ServiceTarget> &all,
                                                            const QList<ServiceTarget> &enabled);
[[nodiscard]] ServiceManageItem serviceManageItemAt(const QList<ServiceTarget> &all,
                                                    const QList<ServiceTarget> &enabled, int index);
// The cells the card and the sheet follow.
[[nodiscard]] QList<ServiceTarget> enabledServices(cells::Ref &ref);
[[nodiscard]] std::optional<QString> savedCurrentService(cells::Ref &ref);

// What a page of the card and a row of the sheet follow: the service's last
// check and the outbound address of the node that served it (empty without
// a node).
struct ServiceEntries
{
    ProbeEntry<ServiceCheck> check;
    ProbeEntry<IpInfo> ip;
    // The address's text, once the entry holds one.
    IpQualityTextContent ipText;

    [[nodiscard]] std::optional<QString> node() const { return check.value ? check.value->node() : std::nullopt; }
    friend bool operator==(const ServiceEntries &, const ServiceEntries &) = default;
};
[[nodiscard]] ServiceEntries serviceEntriesOf(cells::Ref &ref, ServiceTarget target);

// The enabled services and the current one, as the card and the sheet
// resolve them; `checking` when any enabled service is being checked.
struct ServiceListContent
{
    QList<ServiceTarget> enabled;
    std::optional<ServiceTarget> current;
    bool checking = false;

    friend bool operator==(const ServiceListContent &, const ServiceListContent &) = default;
};
[[nodiscard]] ServiceListContent serviceListContent(cells::Ref &ref);

// What the page hands the card: the enabled services, the saved current
// service, the current one and its entry.
struct ServiceCardContent
{
    QList<ServiceTarget> enabled;
    std::optional<QString> saved;
    std::optional<ServiceTarget> current;
    ProbeEntry<ServiceCheck> entry;

    friend bool operator==(const ServiceCardContent &, const ServiceCardContent &) = default;
};
[[nodiscard]] ServiceCardContent serviceCardContent(cells::Ref &ref);

// The rows of the management page, from the cells.
[[nodiscard]] QList<ServiceManageItem> serviceManageContent(cells::Ref &ref);

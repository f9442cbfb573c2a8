#pragma once

// What the dashboard's cards show, from the cells: plain values with a
// defaulted `==`, tested without widgets. Each card's watching part reads
// only its own content, so a traffic tick reaches only the cards that
// follow the cell that changed.

#include "app/enum/settings_enums.h"

#include "platform/cells/cells.h"

#include <QList>
#include <QString>

#include <optional>

// The speed card: the newest sample as the speed text (a zero sample while
// there is none) and the chart's samples, up + down, oldest first.
struct NetworkSpeedContent
{
    QString speedText;
    QList<double> values;
    qint64 version = 0;
    int capacity = 30;

    friend bool operator==(const NetworkSpeedContent &, const NetworkSpeedContent &) = default;
};
[[nodiscard]] NetworkSpeedContent networkSpeedContent(cells::Ref &ref);

// The usage card: the totals.
struct TrafficUsageContent
{
    double up = 0;
    double down = 0;

    friend bool operator==(const TrafficUsageContent &, const TrafficUsageContent &) = default;
};
[[nodiscard]] TrafficUsageContent trafficUsageContent(cells::Ref &ref);

// Where the usage card's donut and legend go in a row `width` wide.
struct TrafficChartLayout
{
    bool legend = false;
    // The donut's side.
    double side = 0;

    friend bool operator==(const TrafficChartLayout &, const TrafficChartLayout &) = default;
};
// The legend shows when ap(56) fits in the width left beside it (its
// width and a gap of 8); the donut is then at most that wide, else ap(96).
[[nodiscard]] TrafficChartLayout trafficChartLayoutOf(double width, double legendWidth, double textScale);

// The run-time card: "00:00:00" while stopped.
[[nodiscard]] QString runTimeText(cells::Ref &ref);

// The intranet-IP card: loading until the address is known, "No network"
// for an empty one, else the address.
struct IntranetIpContent
{
    enum class Form { loading, noNetwork, address };
    Form form = Form::loading;
    QString text;

    friend bool operator==(const IntranetIpContent &, const IntranetIpContent &) = default;
};
[[nodiscard]] IntranetIpContent intranetIpContent(cells::Ref &ref);

// The quick switches: whether the setting is on.
[[nodiscard]] bool tunEnabled(cells::Ref &ref);
[[nodiscard]] bool systemProxyEnabled(cells::Ref &ref);
[[nodiscard]] bool vpnEnabled(cells::Ref &ref);

// The counter cells of the requests and DNS-queries cards.
[[nodiscard]] qint64 requestCount(cells::Ref &ref);
[[nodiscard]] qint64 dnsQueryCount(cells::Ref &ref);

// What the connections card shows: the open connections.
struct ConnectionsCardContent
{
    // The connection count cell's last reading (none before the first).
    std::optional<qint64> count;

    friend bool operator==(const ConnectionsCardContent &, const ConnectionsCardContent &) = default;
};
[[nodiscard]] ConnectionsCardContent connectionsCardContent(cells::Ref &ref);

// The page: the stored cards, whether a profile exists.
struct DashboardContent
{
    QList<DashboardWidget> stored;
    bool hasProfile = false;

    friend bool operator==(const DashboardContent &, const DashboardContent &) = default;
};
[[nodiscard]] DashboardContent dashboardContent(cells::Ref &ref);

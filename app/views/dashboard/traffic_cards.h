#pragma once

// The two traffic cards, two grid units high.
//
// - NetworkSpeed: the title with the newest sample's speed text at its
//   end, and below it a line chart of up + down over the samples.
// - TrafficUsage: the totals as a two-slice donut (upload in the darkened
//   primary container colour, download in the darkened secondary container
//   colour) with its legend while there is room, and the two totals
//   written out under it.
//
// Each is given only its own content (its part follows only its own cell),
// so a traffic tick repaints the card whose cell changed and nothing around
// it. A press shows the card's feedback and does nothing else.

#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/dashboard_card.h"

class DonutChart;
class LineChart;
class TooltipText;

namespace trafficcards {
class UsageBody;
} // namespace trafficcards

class NetworkSpeed final : public DashboardCard
{
public:
    explicit NetworkSpeed(QWidget *parent = nullptr);

    void setContent(NetworkSpeedContent content);

    [[nodiscard]] const NetworkSpeedContent &content() const { return _content; }
    [[nodiscard]] LineChart *chart() const { return _chart; }
    [[nodiscard]] TooltipText *speedLabel() const { return _speed; }

protected:
    void lookChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshSpeedText();

    NetworkSpeedContent _content;
    TooltipText *_speed;
    LineChart *_chart;
};

class TrafficUsage final : public DashboardCard
{
public:
    explicit TrafficUsage(QWidget *parent = nullptr);

    void setContent(TrafficUsageContent content);

    [[nodiscard]] const TrafficUsageContent &content() const;
    [[nodiscard]] DonutChart *donut() const;
    // Where the last layout put the donut and whether the legend shows.
    [[nodiscard]] TrafficChartLayout chartLayout() const;

private:
    trafficcards::UsageBody *_body;
};

// The legend's width: the wider of "Upload" and "Download" in the small
// body style, plus 24.
[[nodiscard]] double trafficLegendWidthOf(const ui::Look &look);

class Screen;
struct DashboardCardBinding;

// The cards as the dashboard page shows them.
[[nodiscard]] DashboardCardBinding networkSpeedCard(Screen &page, QWidget *parent);
[[nodiscard]] DashboardCardBinding trafficUsageCard(Screen &page, QWidget *parent);

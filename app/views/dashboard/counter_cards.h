#pragma once

// The one-unit counter cards: run time, intranet IP, live connections,
// recent requests and DNS queries. Each shows its title at the top and
// one value in the value line at the bottom.
//
// - RunTimeCard: the run time as "hh:mm:ss" ("00:00:00" while stopped).
// - IntranetIP: a loading indicator until the address is known, then "No
//   network" or the address, cross-faded.
// - ConnectionsCard: the open connections, the connection count cell's
//   reading (every 2 s while the card wants it: from its first frame, the
//   window in front and its page active; 0 without a call while the core
//   is not connected); a failed count keeps the number.
// - RequestsCard, DnsQueriesCard: the counts they are given, redrawn at
//   most once every 300 ms.
//
// The last three report a press (`onOpen`); the page opens their page in a
// snap sheet (requests and DNS queries at the list's end) when the route
// table has a sheet form of it.

#include "app/enum/ui_enums.h"
#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/dashboard_card.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class FadeBox;
class TooltipText;

class RunTimeCard final : public DashboardCard
{
public:
    explicit RunTimeCard(QWidget *parent = nullptr);

    void setContent(QString text);
    [[nodiscard]] TooltipText *valueText() const { return _text; }

protected:
    void lookChanged() override;

private:
    QString _shown;
    TooltipText *_text;
};

class IntranetIP final : public DashboardCard
{
public:
    explicit IntranetIP(QWidget *parent = nullptr);

    void setContent(IntranetIpContent content);
    [[nodiscard]] const IntranetIpContent &content() const { return _content; }
    [[nodiscard]] FadeBox *valueBox() const { return _box; }

protected:
    void lookChanged() override;

private:
    void apply(IntranetIpContent content, bool force);

    IntranetIpContent _content;
    FadeBox *_box;
};

class ConnectionsCard final : public DashboardCard
{
public:
    explicit ConnectionsCard(QWidget *parent = nullptr);

    // The last count read; none keeps the number shown (0 at first).
    void setContent(ConnectionsCardContent content);
    // A press on the card.
    std::function<void()> onOpen;

    [[nodiscard]] qint64 count() const { return _count; }
    [[nodiscard]] TooltipText *valueText() const { return _text; }

protected:
    void lookChanged() override;

private:
    void showCount(qint64 count);

    qint64 _count = 0;
    TooltipText *_text;
};

class RequestsCard final : public DashboardCard
{
public:
    explicit RequestsCard(QWidget *parent = nullptr);

    void setContent(qint64 count) { _feed->receive(count); }
    // A press on the card.
    std::function<void()> onOpen;

    [[nodiscard]] ThrottledFeedCount *feed() const { return _feed; }

private:
    ThrottledFeedCount *_feed;
};

class DnsQueriesCard final : public DashboardCard
{
public:
    explicit DnsQueriesCard(QWidget *parent = nullptr);

    void setContent(qint64 count) { _feed->receive(count); }
    // A press on the card.
    std::function<void()> onOpen;

    [[nodiscard]] ThrottledFeedCount *feed() const { return _feed; }

private:
    ThrottledFeedCount *_feed;
};

// Opens the sheet form of `label`'s page from the route table in a snap
// sheet, at its end when `atEnd`; false (and nothing opened) while that
// page has no sheet form.
bool openCounterSheet(QWidget *context, PageLabel label, bool atEnd);

class Screen;
struct DashboardCardBinding;

// The cards as the dashboard page shows them: made under `parent`, kept
// current by the binding's update.
[[nodiscard]] DashboardCardBinding runTimeCard(Screen &page, QWidget *parent);
[[nodiscard]] DashboardCardBinding intranetIpCard(Screen &page, QWidget *parent);
[[nodiscard]] DashboardCardBinding connectionsCard(Screen &page, QWidget *parent);
[[nodiscard]] DashboardCardBinding requestsCard(Screen &page, QWidget *parent);
[[nodiscard]] DashboardCardBinding dnsQueriesCard(Screen &page, QWidget *parent);

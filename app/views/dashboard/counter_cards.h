#pragma once

// The one-unit counter cards: run time, intranet IP, live connections,
// recent requests and DNS queries. Each shows its title at the top and
// one value in the value line at the bottom.
//
// - RunTimeCard: the run time as "hh:mm:ss" ("00:00:00" while stopped).
// - IntranetIP: a loading indicator until the address is known, then "No
//   network" or the address, cross-faded.
// - ConnectionsCard: the open connections, polled every 2 s while the card
//   is shown, the window in front and its page active; 0 without a call
//   while the core is not connected; a failed count keeps the number.
// - RequestsCard, DnsQueriesCard: their counter cells, redrawn at most once
//   every 300 ms.
//
// The last three open their page in a snap sheet (requests and DNS queries
// at the list's end) when the page registry has a sheet form of it.

#include "app/enum/ui_enums.h"
#include "app/views/dashboard/card_content.h"
#include "app/views/dashboard/dashboard_card.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class ActivePolling;
class FadeBox;
class TooltipText;

class RunTimeCard final : public DashboardCardScreen
{
public:
    explicit RunTimeCard(QWidget *parent = nullptr);
    ~RunTimeCard() override;

    [[nodiscard]] TooltipText *valueText() const { return _text; }

protected:
    void lookChanged() override;

private:
    void showText(QString text);

    QString _shown;
    TooltipText *_text;
};

class IntranetIP final : public DashboardCardScreen
{
public:
    explicit IntranetIP(QWidget *parent = nullptr);
    ~IntranetIP() override;

    [[nodiscard]] const IntranetIpContent &content() const { return _content; }
    [[nodiscard]] FadeBox *valueBox() const { return _box; }

protected:
    void lookChanged() override;

private:
    void apply(IntranetIpContent content, bool force);

    IntranetIpContent _content;
    FadeBox *_box;
};

class ConnectionsCard final : public DashboardCardScreen
{
public:
    static constexpr std::chrono::milliseconds kInterval{2000};
    // The core's count of open connections.
    using CountReader = std::function<QCoro::Task<qint64>()>;

    // Without a reader the card asks the process's core controller.
    explicit ConnectionsCard(QWidget *parent = nullptr, CountReader reader = {});
    ~ConnectionsCard() override;

    [[nodiscard]] qint64 count() const { return _count; }
    [[nodiscard]] const ActivePolling &polling() const { return *_polling; }
    [[nodiscard]] TooltipText *valueText() const { return _text; }

    // One poll; `isCurrent` tells whether it still counts when it ends.
    QCoro::Task<> poll(std::function<bool()> isCurrent);
    // The count, 0 while the core is not connected, none after a failure
    // (logged).
    QCoro::Task<std::optional<qint64>> _readCount();

protected:
    void lookChanged() override;

private:
    void showCount(qint64 count);

    CountReader _reader;
    qint64 _count = 0;
    TooltipText *_text;
    ActivePolling *_polling;
};

class RequestsCard final : public DashboardCardScreen
{
public:
    explicit RequestsCard(QWidget *parent = nullptr);

    [[nodiscard]] ThrottledFeedCount *feed() const { return _feed; }

private:
    ThrottledFeedCount *_feed;
};

class DnsQueriesCard final : public DashboardCardScreen
{
public:
    explicit DnsQueriesCard(QWidget *parent = nullptr);

    [[nodiscard]] ThrottledFeedCount *feed() const { return _feed; }

private:
    ThrottledFeedCount *_feed;
};

// Opens the sheet form of `label`'s page from the page registry in a snap
// sheet, at its end when `atEnd`; false (and nothing opened) while that
// page has no sheet form.
bool openCounterSheet(QWidget *context, PageLabel label, bool atEnd);

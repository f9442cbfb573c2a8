#pragma once

// The frames the dashboard's cards are built from.
//
// - DashboardCardFrame: a plain CommonCard `units` grid rows high with the
//   grid's corner radius, the card title (label and glyph) at the top with
//   the card padding minus its bottom part, an optional widget at the
//   header's end, and one content widget placed as the card asks: in the
//   value line at the bottom (one body line times the card text scale,
//   plus 2), filling the room below the header, or as a bottom row of a
//   given height centred on the value line. Every size follows the
//   dashboard metrics above the frame.
// - DashboardCard: the base of a card: a plain view filled by its frame,
//   its content in and its intents out.
// - FeedThrottle: the rule of a count redrawn at most once every 300 ms.
// - ThrottledFeedCount: the counts it is given through a FeedThrottle on
//   the app's timer source, stopped while its page is inactive.
//
//   auto *card = new DashboardCardFrame({texts.runTime(), glyph}, 1, this);
//   card->setContent(valueText, DashboardCardFrame::Placement::valueLine);

#include "app/shell/screen.h"
#include "app/views/dashboard/dashboard_metrics.h"
#include "app/widgets/cards/card.h"

#include "app/common/tasks/timer_source.h"

#include <QCoroTask>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class CommonCard;
class InfoHeader;
class TooltipText;

namespace dashboardcard {
class Body;
} // namespace dashboardcard

class DashboardCardFrame final : public ui::View
{
public:
    enum class Placement {
        // A box one body line (times the card text scale) plus 2 high at
        // the bottom, inside the card padding.
        valueLine,
        // Everything below the header, `fillTop` below it and without side
        // or bottom padding when `bleed` is set, else inside the padding.
        fill,
        // A row `rowHeight` high whose middle lies on the value line's
        // middle, inside the side padding; it may reach above the line.
        bottomRow,
    };

    DashboardCardFrame(Info info, int units, QWidget *parent = nullptr);
    ~DashboardCardFrame() override;

    void setOnPressed(std::function<void()> onPressed);
    // A new title text (the glyph stays).
    void setTitle(const QString &title);
    // Placed at the header's end; the title takes the width left of it,
    // with a gap of 8.
    void setHeaderTrailing(QWidget *trailing);
    void setContent(QWidget *content, Placement placement);
    void setFill(double top, bool bleed);
    void setRowHeight(double rowHeight);

    [[nodiscard]] const DashboardMetrics &metrics() const { return _metrics; }
    [[nodiscard]] int units() const { return _units; }
    [[nodiscard]] CommonCard *card() const { return _card; }
    [[nodiscard]] QWidget *content() const { return _content; }
    [[nodiscard]] QWidget *headerTrailing() const { return _trailing; }
    [[nodiscard]] InfoHeader *header() const { return _header; }
    // The value line's height now.
    [[nodiscard]] double valueLineHeight() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class dashboardcard::Body;

    void refreshMetrics();
    void rebuildHeader();
    void layOutBody();

    Info _info;
    int _units;
    DashboardMetrics _metrics;
    CommonCard *_card;
    dashboardcard::Body *_body;
    InfoHeader *_header = nullptr;
    // The look the header was made under.
    ui::LookPtr _headerLook;
    QPointer<QWidget> _trailing;
    QPointer<QWidget> _content;
    Placement _placement = Placement::valueLine;
    double _fillTop = 0;
    bool _bleed = false;
    double _rowHeight = 40;
};

// The base of a dashboard card: a plain view filled by its frame. It takes
// content and reports intents; the dashboard page watches it through its
// binding (dashboard_registry.h). Its title is read again after a
// language change.
class DashboardCard : public ui::View
{
public:
    DashboardCard(std::function<QString()> title, std::optional<Glyph> glyph, int units, QWidget *parent = nullptr);

    [[nodiscard]] DashboardCardFrame *frame() const { return _frame; }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    DashboardCardFrame *_frame;
};

// The value text of a card: the light body style one step larger, one line,
// cut with an ellipsis.
[[nodiscard]] ui::TextStyle dashboardValueStyle(const ui::Look &look);

class FeedThrottle final
{
public:
    static constexpr std::chrono::milliseconds kInterval{300};

    FeedThrottle(qint64 initial, TimerSource &timers, std::function<void(qint64)> show);

    // A new value: shown when the pending timer fires; starts one when
    // active and none is pending.
    void receive(qint64 value);
    // Inactive: the pending timer is cancelled. Active again: the newest
    // value is shown at once.
    void setActive(bool active);

    [[nodiscard]] qint64 shown() const { return _count; }
    [[nodiscard]] qint64 latest() const { return _latest; }
    [[nodiscard]] bool isPending() const { return _timer != nullptr; }
    [[nodiscard]] bool isActive() const { return _active; }

private:
    void fire();

    qint64 _count;
    qint64 _latest;
    TimerSource &_timers;
    std::function<void(qint64)> _show;
    std::unique_ptr<TimerSource::Timer> _timer;
    bool _active = true;
};

class ThrottledFeedCount final : public ui::View
{
public:
    explicit ThrottledFeedCount(QWidget *parent = nullptr);
    ~ThrottledFeedCount() override;

    // A new count: the first is shown at once, later ones through the
    // throttle.
    void receive(qint64 value);

    [[nodiscard]] qint64 shown() const;
    [[nodiscard]] TooltipText *text() const { return _text; }
    [[nodiscard]] const FeedThrottle *throttle() const { return _throttle.get(); }

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCount(qint64 value);

    TooltipText *_text;
    std::unique_ptr<FeedThrottle> _throttle;
    bool _active = true;
};

// A count in the locale's compact form, as the feed cards write it.
[[nodiscard]] QString feedCountText(qint64 count);

// Opens the sheet a card shows: `make` builds its content under the
// sheet, which is handed the card's cells before it joins the window.
void showCardSheet(QWidget *card, std::function<QWidget *(QWidget *parent)> make, QString what);

#pragma once

// The network-detection card: the public address the computer reaches the
// internet through over the current route, with its flag, coloured by its
// reputation; "Timeout" when the lookup failed, and a tap then reports a
// retry (`onRetry`). The card is given the default route's entry and looks
// nothing up itself: the page registers the route's key with the
// outbound-IP probe for the card's lifetime. The start hold keeps a fresh
// proxied route from flashing "Timeout".

#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/network_detection_content.h"
#include "platform/ui/controls/view.h"

#include <QPointer>

#include <functional>
#include <memory>

class Button;
class CommonCard;
class EmojiText;
class FadeThroughBox;
class GlyphIcon;
class IpQualityText;
class ProbeStartHold;
class TooltipText;

class NetworkDetection final : public ui::View
{
public:
    explicit NetworkDetection(QWidget *parent = nullptr);
    ~NetworkDetection() override;

    void setContent(NetworkDetectionSource source);
    // A tap after "Timeout".
    std::function<void()> onRetry;

    [[nodiscard]] const NetworkDetectionContent &content() const { return _content; }
    [[nodiscard]] const ProbeStartHold &hold() const { return *_hold; }
    [[nodiscard]] FadeThroughBox *valueBox() const { return _value; }
    [[nodiscard]] Button *infoButton() const { return _info; }
    [[nodiscard]] CommonCard *card() const { return _card; }

    // What a tap on the card does: a retry after "Timeout", else nothing.
    void tap();
    // Opens "Tip" with the detection note.
    void showTip();

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // `force`: shown again even when unchanged.
    void apply(NetworkDetectionContent content, bool force);
    void fitTitle();
    void layOut();

    NetworkDetectionSource _source;
    NetworkDetectionContent _content;
    bool _applied = false;
    DashboardMetrics _metrics;
    std::unique_ptr<ProbeStartHold> _hold;
    CommonCard *_card;
    QWidget *_body;
    GlyphIcon *_wifi;
    EmojiText *_flag;
    TooltipText *_title;
    Button *_info;
    FadeThroughBox *_value;
    QPointer<IpQualityText> _address;
};

class Screen;
struct DashboardCardBinding;

// The card as the dashboard page shows it: it follows the default route
// while it lives.
[[nodiscard]] DashboardCardBinding networkDetectionCard(Screen &page, QWidget *parent);

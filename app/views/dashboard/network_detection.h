#pragma once

// The network-detection card: the public address the computer reaches the
// internet through over the current route, with its flag, coloured by its
// reputation; "Timeout" when the lookup failed, and a tap then tries again.
// The card registers the default route's key with the outbound-IP cell for
// its lifetime and never looks anything up itself; the start hold keeps a
// fresh proxied route from flashing "Timeout".

#include "app/views/dashboard/dashboard_metrics.h"
#include "app/views/dashboard/network_detection_content.h"
#include "app/pages/screen.h"

#include <memory>

class Button;
class CommonCard;
class EmojiText;
class FadeThroughBox;
class GlyphIcon;
class ProbeStartHold;
class TooltipText;

class NetworkDetection : public Screen
{
public:
    explicit NetworkDetection(QWidget *parent = nullptr);
    ~NetworkDetection() override;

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
    [[nodiscard]] NetworkDetectionContent currentContent();
    void layOut();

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
};

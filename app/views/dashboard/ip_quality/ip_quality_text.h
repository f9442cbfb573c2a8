#pragma once

// An address coloured by its reputation: "*****" in the monospace style
// while the user hides addresses, the level's colour once the lookup
// answered. A tappable one is drawn at 80 % of its colour until hovered
// and opens the IP-quality sheet of the address. It shows the content it
// is given (`ipQualityTextContent` of its address).

#include "app/views/dashboard/ip_quality/ip_quality_content.h"
#include "platform/ui/controls/view.h"

#include "platform/ui/look/text_style.h"

#include <optional>

class TooltipText;
class Tooltip;

class IpQualityText final : public ui::View
{
public:
    IpQualityText(QString address, std::optional<ui::TextStyle> style = std::nullopt, bool tappable = false,
                  QWidget *parent = nullptr);
    ~IpQualityText() override;

    void setContent(IpQualityTextContent content);

    [[nodiscard]] const QString &address() const { return _address; }
    [[nodiscard]] const IpQualityTextContent &content() const { return _content; }
    [[nodiscard]] TooltipText *text() const { return _text; }
    [[nodiscard]] Tooltip *tooltip() const { return _tooltip; }
    [[nodiscard]] bool isHovered() const { return _hovered; }
    // The style painted now.
    [[nodiscard]] ui::TextStyle shownStyle() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();

    QString _address;
    std::optional<ui::TextStyle> _style;
    bool _tappable;
    bool _hovered = false;
    bool _pressed = false;
    IpQualityTextContent _content;
    TooltipText *_text;
    Tooltip *_tooltip;
};

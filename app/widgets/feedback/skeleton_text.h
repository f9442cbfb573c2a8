#pragma once

// A stand-in for a line of text whose value has not arrived: a pill of the
// line's font size, centred in one line of the style, pulsing between full
// and half opacity every 1600 ms. The phase is read from the kit's wall
// clock, so every skeleton on screen pulses in step whenever it was made;
// frames come from the frame ticker. Static and opaque while motion is
// reduced. Hidden from accessibility.

#include "platform/ui/look/text_style.h"
#include "platform/ui/controls/view.h"

#include <memory>
#include <optional>

namespace ui {
class Ticker;
}

struct SkeletonTextContent
{
    double width = 64;
    // Merged over the ambient style (body medium).
    std::optional<ui::TextStyle> style;

    friend bool operator==(const SkeletonTextContent &, const SkeletonTextContent &) = default;
};

class SkeletonText final : public ui::View
{
public:
    explicit SkeletonText(SkeletonTextContent content = {}, QWidget *parent = nullptr);
    ~SkeletonText() override;

    void setContent(SkeletonTextContent content);
    [[nodiscard]] const SkeletonTextContent &content() const { return _content; }

    // 0.75 + 0.25 cos(2π t): 1 at the ends of the cycle, 0.5 half way.
    [[nodiscard]] static double pulse(double t);
    // The phase of the cycle now, 0 to 1.
    [[nodiscard]] double phase() const { return _phase; }
    [[nodiscard]] double opacity() const;
    // The bar within the widget.
    [[nodiscard]] QRectF barRect() const;
    [[nodiscard]] bool isPulsing() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] ui::TextStyle style() const;
    [[nodiscard]] double lineHeight() const;
    void readPhase();
    void syncTicker();

    SkeletonTextContent _content;
    double _phase = 0;
    std::unique_ptr<ui::Ticker> _ticker;
};

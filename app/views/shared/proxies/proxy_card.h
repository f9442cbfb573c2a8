#pragma once

// The painted proxy card: its layout in exactly the line heights of the
// geometry, its surface (the common card's colour and border tables), the
// name cut with an ellipsis and its emoji in the colour-emoji family, the
// second line, the pin badge, and the delay part with its phases:
//
//   running    the kit's loading indicator, LS × LS, from the grid's one clock
//   queued     the clock glyph at 38 %
//   untested   the lightning icon button ("Delay test")
//   a value    "N ms" or the failure text, label small, in the delay colour
//
// A change of what the delay part shows cross-fades from the old picture to
// the new one. Nothing here is a widget: the grid paints many cards on one
// canvas and hit-tests them with the same layout.

#include "app/views/shared/proxies/proxy_card_live.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/views/shared/proxies/painted_text_cache.h"
#include "app/widgets/text/text_block.h"

#include <QColor>
#include <QHash>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

namespace ui {
class Look;
}

// What the delay part shows.
enum class DelayShown { running, queued, untested, value };

[[nodiscard]] DelayShown delayShownOf(const ProxyCardLive &live);
// "45 ms" from 1 ms up; the failure text ("Timeout" for -1, else "Failed")
// below.
[[nodiscard]] QString delayTextOf(qint64 delay);

// Where the parts of a card lie, in the card's own coordinates.
struct ProxyCardLayout
{
    QRectF name;
    // The description (expand) or the type (shrink, min).
    QRectF second;
    // The delay part's content: LS × LS for the glyphs, the text's width
    // for a value.
    QRectF delay;
    // The pin badge's circle.
    QRectF badge;
};

// One frame of the grid's shared busy indicator.
struct SpinnerFrame
{
    int shapeIndex = 0;
    double progress = 0;
    double angle = 0;
};

// How one card is drawn at a moment.
struct ProxyCardPaint
{
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
    bool delayHovered = false;
    bool delayPressed = false;
    bool delayFocused = false;
    SpinnerFrame spinner;
    // A cross-fade of the delay part from `from`, at `fade` (1: done).
    std::optional<ProxyCardLive> from;
    double fade = 1;
};

class ProxyCardPainter final
{
public:
    ProxyCardPainter();
    ~ProxyCardPainter();

    [[nodiscard]] ProxyCardLayout layout(const ProxyCardContent &content, QSizeF size, const ui::Look &look) const;
    void paint(QPainter &painter, const ProxyCardContent &content, const QRectF &rect, const ProxyCardPaint &state,
               const ui::Look &look) const;
    // The second line is wider than its room (its tooltip then shows it).
    [[nodiscard]] bool secondLineCut(const ProxyCardContent &content, QSizeF size, const ui::Look &look) const;
    [[nodiscard]] static QString secondLineOf(const ProxyCardContent &content);

    // Text layouts made so far (the cache's misses).
    [[nodiscard]] int layoutCount() const { return _texts.layoutCount(); }

private:
    [[nodiscard]] const TextBlock &text(const PaintedTextCache::Key &key, const ui::TextStyle &style, int maxLines,
                                        bool emoji) const
    {
        return _texts.get(key, style, maxLines, emoji);
    }
    void paintDelay(QPainter &painter, const ProxyCardLive &live, const QRectF &box, const ProxyCardPaint &state,
                    const ui::Look &look) const;
    [[nodiscard]] double delayWidth(const ProxyCardLive &live, const ui::Look &look) const;

    PaintedTextCache _texts;
};

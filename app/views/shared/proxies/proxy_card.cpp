/*
 * Lays out and paints one proxy card without keeping anything about the card itself; the only
 * state is a cache of text layouts. The layout is computed from the content, the size and the
 * look, and painting, the cut test and outside hit tests go through that same computation, so they
 * agree on where each part lies. Painting draws the surface first, then the name, the second line,
 * the pin badge and the delay part, with the focus ring on top. The delay part is chosen from the
 * test phase before the stored delay, and is drawn twice while it cross-fades.
 */
#include "app/views/shared/proxies/proxy_card.h"
#include "app/icons/kit_glyphs.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "app/common/proxies/delay_text.h"
#include "app/icons/app_glyphs.h"
#include "app/icons/glyph_painter.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/proxy/delay_color.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/measure.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;

namespace proxycard {

// Style slots of the text cache.
enum Style : int { name = 1, second, delay };

constexpr qsizetype kTextCacheLimit = 2048;

} // namespace proxycard

DelayShown delayShownOf(const ProxyCardLive &live)
{
    // The phase comes before the delay: a card that holds 45 ms shows the spinner during a new
    // test, and shows a value again once the phase is neither running nor queued.
    if (live.phase == DelayTestPhase::running)
        return DelayShown::running;
    if (live.phase == DelayTestPhase::queued)
        return DelayShown::queued;
    return live.delay ? DelayShown::value : DelayShown::untested;
}

QString delayTextOf(qint64 delay)
{
    // 45 gives "45 ms"; 0 and, say, -7 both take the failure text of 0.
    if (delay >= 1)
        return QStringLiteral("%1 ms").arg(delay);
    // Only -1 (a timeout) has a text of its own.
    return delayFailureText(delay == -1 ? -1 : 0);
}

ProxyCardPainter::ProxyCardPainter()
    : _texts(proxycard::kTextCacheLimit)
{
    // Names carry flags and emoji, set in the colour-emoji family.
    EmojiText::installFontAlias();
}

ProxyCardPainter::~ProxyCardPainter() = default;

QString ProxyCardPainter::secondLineOf(const ProxyCardContent &content)
{
    // The description is a live value, so an expand card has an empty second line until its cells
    // are read; the type is part of the key and is there at once.
    return content.key.cardType == ProxyCardType::expand ? content.live.desc : content.key.proxy.type;
}

double ProxyCardPainter::delayWidth(const ProxyCardLive &live, const ui::Look &look) const
{
    const double ls = look.measure().labelSmallHeight();
    // The three glyph states share a square as wide as the label is high. Beyond this check the
    // state is a value, so the delay is present and may be dereferenced.
    if (delayShownOf(live) != DelayShown::value)
        return ls;
    const TextRequest request{.text = delayTextOf(*live.delay), .style = look.textTheme().labelSmall, .maxLines = 1};
    return std::ceil(look.measure().computeTextSize(request).width());
}

ProxyCardLayout ProxyCardPainter::layout(const ProxyCardContent &content, QSizeF size, const ui::Look &look) const
{
    const ProxyLineHeights lines = ProxyLineHeights::of(look.measure());
    const ProxyCardType type = content.key.cardType;
    // A card narrower than its two paddings gets zero width instead of a negative rectangle.
    const double inner = std::max(0.0, size.width() - 2 * defaultProxyCard.padding);
    // The 20 px of room around the content: 10 above and 10 below.
    const double top = 10;
    // Shrink and expand cards reserve two name lines even when the name fills one, so the parts
    // below line up across a row.
    const double nameHeight = type == ProxyCardType::min ? lines.bodyMedium : 2 * lines.bodyMedium;
    ProxyCardLayout out;
    out.name = QRectF(defaultProxyCard.padding, top, inner, nameHeight);
    const double secondTop = out.name.bottom() + 8;
    const double delayWidth = std::min(inner, this->delayWidth(content.live, look));
    // Expand gives the second line the full width and puts the delay on a line of its own, 6 px
    // below.
    if (type == ProxyCardType::expand) {
        out.second = QRectF(defaultProxyCard.padding, secondTop, inner, lines.bodySmall);
        out.delay = QRectF(defaultProxyCard.padding, out.second.bottom() + 6, delayWidth, lines.labelSmall);
    } else {
        // The label is centred on the height of the second line: with heights of 16 and 12 it
        // starts 2 px lower.
        const double delayTop = secondTop + (lines.bodySmall - lines.labelSmall) / 2;
        // The delay sits at the right edge and the second line gets what remains, less a gap of 8.
        // A 200 px card has 176 inside its padding of 12; a delay 40 wide starts at 148 and leaves
        // 128 for the text.
        out.delay = QRectF(defaultProxyCard.padding + inner - delayWidth, delayTop, delayWidth, lines.labelSmall);
        out.second
            = QRectF(defaultProxyCard.padding, secondTop, std::max(0.0, inner - delayWidth - 8), lines.bodySmall);
    }
    // The badge grows with the label height: at 16 it is 24 px square, and on a 200 px card its
    // left edge is at 168.
    const double badge = lines.labelSmall + 2 * defaultProxyCard.badgePadding;
    out.badge = QRectF(size.width() - defaultProxyCard.badgeInset - badge, defaultProxyCard.badgeInset, badge, badge);
    return out;
}

bool ProxyCardPainter::secondLineCut(const ProxyCardContent &content, QSizeF size, const ui::Look &look) const
{
    // The width comes from the layout that painting uses, so the answer also follows a delay text
    // that takes room from the second line.
    const ProxyCardLayout laid = layout(content, size, look);
    const TextRequest request{.text = secondLineOf(content), .style = look.textTheme().bodySmall, .maxLines = 1};
    return look.measure().computeTextIsOverflow(request, laid.second.width());
}

void ProxyCardPainter::paint(QPainter &painter, const ProxyCardContent &content, const QRectF &rect,
                             const ProxyCardPaint &state, const ui::Look &look) const
{
    const CardAppearance appearance{.type = CommonCardType::plain, .isSelected = content.live.selected};
    const ui::WidgetStates states = ui::WidgetStates{}
                                        .with(ui::WidgetState::hovered, state.hovered)
                                        .with(ui::WidgetState::pressed, state.pressed)
                                        .with(ui::WidgetState::focused, state.focused)
                                        .with(ui::WidgetState::selected, content.live.selected);
    paintCardSurface(painter, look, appearance, states, AppRadius::all(defaultProxyCard.radius), rect);
    const CardColors colors = cardColorsOf(look, appearance, states);

    // The layout is in the card's own coordinates, so the origin moves to its corner, and the clip
    // keeps the parts inside the card. The restore at the end undoes both.
    painter.save();
    painter.translate(rect.topLeft());
    painter.setClipRect(QRectF(QPointF(), rect.size()));
    const ProxyCardLayout laid = layout(content, rect.size(), look);
    const double scale = look.textScale();
    const ProxyCardType type = content.key.cardType;

    const ui::TextStyle nameStyle = look.textTheme().bodyMedium;
    // The colour slot of the key is 0 because the colour is handed over when painting; a hover or
    // a selection then needs no key of its own. Each block is painted before the next one is
    // fetched, so no reference has to last beyond a later lookup.
    const TextBlock &name = text({content.key.proxy.name, proxycard::name, int(laid.name.width()), scale, 0},
                                 nameStyle, type == ProxyCardType::min ? 1 : 2, true);
    name.paint(painter, laid.name.topLeft(), colors.foreground);

    const QColor secondColour = ColorExtension::opacity80(colors.foreground);
    const TextBlock &second = text({secondLineOf(content), proxycard::second, int(laid.second.width()), scale, 0},
                                   look.textTheme().bodySmall, 1, false);
    second.paint(painter, laid.second.topLeft(), secondColour);

    // Only groups of these two types show a pin. The badge comes after the texts, so it covers the
    // end of a long name.
    const bool computed =
        content.key.groupType == GroupType::URLTest || content.key.groupType == GroupType::Fallback;
    if (computed && content.live.pinned) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(laid.badge);
        painter.fillPath(circle, look.color(&ColorScheme::secondaryContainer));
        paintGlyph(painter,
                   laid.badge.adjusted(defaultProxyCard.badgePadding, defaultProxyCard.badgePadding,
                                       -defaultProxyCard.badgePadding, -defaultProxyCard.badgePadding),
                   kitglyphs::check(), 0, look.color(&ColorScheme::onSecondaryContainer));
    }

    // The old picture needs its own layout: on shrink and min cards the delay is right-aligned, so
    // a change from a glyph to "45 ms" moves its left edge. At a fade of 0.25 the old part is
    // drawn at 0.75 and the new one at 0.25.
    if (state.from && state.fade < 1) {
        ProxyCardContent old = content;
        old.live = *state.from;
        const ProxyCardLayout was = layout(old, rect.size(), look);
        painter.save();
        painter.setOpacity(1 - state.fade);
        paintDelay(painter, *state.from, was.delay, state, look);
        painter.restore();
        painter.save();
        painter.setOpacity(state.fade);
        paintDelay(painter, content.live, laid.delay, state, look);
        painter.restore();
    } else {
        paintDelay(painter, content.live, laid.delay, state, look);
    }

    if (state.delayFocused) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The ring reaches outside the delay's box, and the path is drawn 1 px further in because
        // half of the 2 px stroke falls outside its path.
        const QRectF ring = laid.delay.adjusted(-defaultProxyCard.ringOutX, -defaultProxyCard.ringOutY,
                                                defaultProxyCard.ringOutX, defaultProxyCard.ringOutY);
        painter.setPen(QPen(look.color(&ColorScheme::primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring.adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.restore();
}

void ProxyCardPainter::paintDelay(QPainter &painter, const ProxyCardLive &live, const QRectF &box,
                                  const ProxyCardPaint &state, const ui::Look &look) const
{
    const QColor onSurface = look.color(&ColorScheme::onSurfaceVariant);
    // Glyphs use a square of the box's height from its top left corner, whatever the box's width.
    const QRectF square(box.topLeft(), QSizeF(box.height(), box.height()));
    switch (delayShownOf(live)) {
    case DelayShown::running:
        CommonCircleLoading::paintFrame(painter, square, state.spinner.shapeIndex, state.spinner.progress,
                                        state.spinner.angle, look.color(&ColorScheme::primary));
        return;
    case DelayShown::queued:
        paintGlyph(painter, square, AppGlyphs::clock(), 0, ColorExtension::opacity38(onSurface));
        return;
    case DelayShown::untested: {
        // Only an untested card draws a disc under the pointer, 3 px wider than the glyph on each
        // side; a press is drawn stronger than a hover.
        if (state.delayHovered || state.delayPressed) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath circle;
            circle.addEllipse(square.adjusted(-3, -3, 3, 3));
            painter.fillPath(circle, ColorExtension::withAlpha(onSurface, state.delayPressed ? 0.12 : 0.08));
            painter.restore();
        }
        paintGlyph(painter, square, AppGlyphs::lightning(), 0, onSurface);
        return;
    }
    case DelayShown::value: {
        // The 64-bit delay is bounded before it is narrowed to int: 5,000,000,000 becomes
        // 1,000,000 instead of overflowing, and anything below -1 becomes -1.
        const QColor colour =
            ColorSchemeExtension::delayColor(look.scheme(), int(std::clamp<qint64>(*live.delay, -1, 1000000)));
        // The text gets a pixel more than its measured width, so rounding cannot cut it: a box of
        // 38 asks for 39. Here the key carries the colour too.
        const TextBlock &label =
            text({delayTextOf(*live.delay), proxycard::delay, int(std::ceil(box.width())) + 1, look.textScale(),
                  colour.rgba()},
                 look.textTheme().labelSmall, 1, false);
        label.paint(painter, box.topLeft(), colour);
        return;
    }
    }
}

/*
 * Lays out, paints and hit-tests the header cards of the proxies list without widgets. layout() is
 * the one source of geometry: paint() and partAt() both call it with the row's size, so a press
 * lands on what was drawn. ProxyGroupHeader keeps only a cache of laid-out text; content and the
 * momentary state (hover, press, turn, spinner) are passed in on each call. ProxyGroupHeaderRows
 * joins it to a painted list: it maps a row to a group, fetches that group's content from its
 * source, and turns an activated part into an intent carrying the group's name.
 */
#include "app/views/proxies/proxy_group_header.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "app/icons/app_glyphs.h"
#include "app/icons/glyph_painter.h"
#include "app/l10n/l10n.h"
#include "app/foundation/records/enum_table.h"
#include "app/icons/proxies_glyphs.h"
#include "app/views/shared/proxies/proxies_list_content.h"
#include "app/widgets/proxy/proxy_geometry.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/expand_icon.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/text/text.h"
#include "app/widgets/text/text_block.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/elastic_press.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/measure.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using colour::ColorScheme;

namespace proxygroupheader {

// Part of each cache key. The name and the selected line are laid out at the same width, so a
// group "Auto" whose selected proxy is also called "Auto" would differ in nothing else, and one
// line would get the other's style.
enum Style : int { name = 1, selected, type, monogram };

constexpr qsizetype kTextCacheLimit = 1024;

// The side of an icon button: the compact tonal size.
double buttonSide()
{
    return metricsOf(TonalButtonSize::compact).size;
}

// A soft circle behind a button while the pointer is on it or presses it.
void paintButtonFeedback(QPainter &painter, const QRectF &rect, const QColor &colour, bool hovered, bool pressed,
                         bool focused)
{
    // Keyboard focus counts too, not just the pointer.
    if (!hovered && !pressed && !focused)
        return;
    QPainterPath circle;
    circle.addEllipse(rect);
    // The strongest state wins and they do not add up: pressed gives 0.12 even when hovered,
    // focused and hovered gives 0.1, hovered alone 0.08.
    painter.fillPath(circle, ColorExtension::withAlpha(colour, pressed ? 0.12 : focused ? 0.1 : 0.08));
}

} // namespace proxygroupheader

ProxyGroupHeader::ProxyGroupHeader()
    : _texts(proxygroupheader::kTextCacheLimit)
{
    // Group names carry flags and emoji, set in the colour-emoji family.
    EmojiText::installFontAlias();
}

ProxyGroupHeader::~ProxyGroupHeader() = default;

QString ProxyGroupHeader::typeTextOf(GroupType type)
{
    return enumName(type);
}

// Takes a margin off the content height: where ap() leaves lengths unscaled, an `inner` of 40
// gives 28 for filled and 24 for plain. A header lower than the margin gives 0, which paintIcon()
// takes as nothing to draw.
double ProxyGroupHeader::iconSide(ProxiesIconStyle style, double inner, const ui::Look &look)
{
    switch (style) {
    case ProxiesIconStyle::filled:
        return std::max(0.0, inner - look.ap(12));
    case ProxiesIconStyle::plain:
        return std::max(0.0, inner - look.ap(16));
    case ProxiesIconStyle::hidden:
        return 0;
    }
    return 0;
}

// The key holds the width cut to whole pixels, so 180.2 and 180.9 share one block, and the text
// scale, so a change of scale lays the text out anew. The colour is given at paint time instead,
// which lets the same block serve every hover and press state.
const TextBlock &ProxyGroupHeader::nameText(const ProxyGroupHeaderContent &content, double width,
                                            const ui::Look &look) const
{
    return _texts.get({content.name, proxygroupheader::name, int(width), look.textScale()},
                      look.textTheme().titleSmall, 1, true);
}

const TextBlock &ProxyGroupHeader::selectedText(const ProxyGroupHeaderContent &content, double width,
                                                const ui::Look &look) const
{
    return _texts.get({content.selected, proxygroupheader::selected, int(width), look.textScale()},
                      look.textTheme().labelSmall.toLighter(), 1, true);
}

// Works from both ends towards the middle: the right end is placed first, then the icon, and the
// texts get what is left. Rectangles that do not apply to the content stay null, and painting
// relies on that to skip the icon and the second line.
ProxyGroupHeaderLayout ProxyGroupHeader::layout(const ProxyGroupHeaderContent &content, QSizeF size,
                                                const ui::Look &look) const
{
    const ProxyLineHeights lines = ProxyLineHeights::of(look.measure());
    ProxyGroupHeaderLayout out;
    // The card's height comes from the line heights, not from size.height(); what the row has
    // beyond it stays empty and partAt() answers -1 there. In a row narrower than both insets the
    // width stops at 0.
    out.card = QRectF(defaultProxyGroupHeader.sideInset, 0,
                      std::max(0.0, size.width() - 2 * defaultProxyGroupHeader.sideInset), listHeaderHeight(lines));
    const QRectF inner = out.card.adjusted(defaultProxyGroupHeader.padding, defaultProxyGroupHeader.padding,
                                           -defaultProxyGroupHeader.padding, -defaultProxyGroupHeader.padding);
    const double h = inner.height();

    // The right end: the expand button, then the actions or the type.
    const double side = proxygroupheader::buttonSide();
    // `right` below is the edge up to which space is still free; each thing placed moves it
    // further left.
    out.expand = QRectF(inner.right() - side, inner.center().y() - side / 2, side, side);
    double right = out.expand.left() - defaultProxyGroupHeader.actionGap;
    if (content.expanded) {
        // Two button squares side by side with no gap, so no point inside the pill falls through
        // to the card between them.
        out.pill = QRectF(right - 2 * side, out.expand.top(), 2 * side, side);
        out.scrollToSelected = QRectF(out.pill.topLeft(), QSizeF(side, side));
        out.delayTest = QRectF(out.pill.left() + side, out.pill.top(), side, side);
        right = out.pill.left();
    } else {
        const TextRequest request{.text = typeTextOf(content.type),
                                  .style = look.textTheme().labelMedium,
                                  .maxLines = 1};
        const QSizeF typeSize = look.measure().computeTextSize(request);
        // Rounded up so that a fractional text width does not cost the last letter.
        const double width = std::ceil(typeSize.width());
        out.type = QRectF(right - width, inner.center().y() - typeSize.height() / 2, width, typeSize.height());
        right = out.type.left();
    }

    // The left end: the icon, then the summary up to the actions.
    double left = inner.left();
    // `left` ends where the texts start. With 16 px inset, 10 px padding and a content height of
    // 40, a filled tile spans 26 to 66 and the texts start at 78. A plain icon of 24 spans 28 to
    // 52 and they start at 62. With the icon hidden they start at 30.
    switch (content.iconStyle) {
    case ProxiesIconStyle::filled: {
        out.iconTile = QRectF(left, inner.top(), h, h);
        const double icon = iconSide(content.iconStyle, h, look);
        out.icon = QRectF(out.iconTile.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon));
        left = out.iconTile.right() + 12;
        break;
    }
    case ProxiesIconStyle::plain: {
        const double icon = iconSide(content.iconStyle, h, look);
        out.icon = QRectF(left + 2, inner.center().y() - icon / 2, icon, icon);
        left = out.icon.right() + 10;
        break;
    }
    case ProxiesIconStyle::hidden:
        left += 4;
        break;
    }
    // Keeps 8 px clear before the actions or the type. With the texts starting at 78 and the pill
    // at 260 this leaves 174; in a narrow row it stops at 0 rather than going negative.
    const double summary = std::max(0.0, right - 8 - left);
    const double nameHeight = lines.titleSmall;
    // Both lines are centred as one block, 2 px apart. With heights of 20 and 16 the block is 38
    // high and starts 19 above the centre; without a selected proxy the name alone starts 10 above
    // it.
    const double selectedHeight = content.selected.isEmpty() ? 0 : 2 + lines.labelSmall;
    const double top = inner.center().y() - (nameHeight + selectedHeight) / 2;
    out.name = QRectF(left, top, summary, nameHeight);
    if (!content.selected.isEmpty())
        out.selected = QRectF(left, out.name.bottom() + 2, summary, lines.labelSmall);
    return out;
}

int ProxyGroupHeader::partAt(const ProxyGroupHeaderContent &content, QSizeF size, QPointF at,
                             const ui::Look &look) const
{
    const ProxyGroupHeaderLayout laid = layout(content, size, look);
    if (!laid.card.contains(at))
        return -1;
    // The buttons lie on the card, so they are asked first; the card takes whatever they leave,
    // including the icon, the texts and a collapsed group's type.
    if (laid.expand.contains(at))
        return int(ProxyGroupHeaderPart::expand);
    if (content.expanded) {
        if (laid.scrollToSelected.contains(at))
            return int(ProxyGroupHeaderPart::scrollToSelected);
        // A running test takes no press: the pill swallows it.
        if (laid.delayTest.contains(at))
            return content.testing ? -1 : int(ProxyGroupHeaderPart::delayTest);
    }
    return int(ProxyGroupHeaderPart::card);
}

// Runs from the card through the buttons, left to right. It must agree with partAt(): a part that
// takes no press at the moment, such as the test button during a test, takes no focus either.
std::vector<int> ProxyGroupHeader::focusParts(const ProxyGroupHeaderContent &content)
{
    std::vector<int> parts{int(ProxyGroupHeaderPart::card)};
    if (content.expanded) {
        parts.push_back(int(ProxyGroupHeaderPart::scrollToSelected));
        if (!content.testing)
            parts.push_back(int(ProxyGroupHeaderPart::delayTest));
    }
    parts.push_back(int(ProxyGroupHeaderPart::expand));
    return parts;
}

QString ProxyGroupHeader::toolTipOf(const ProxyGroupHeaderContent &content, int part)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The enum has int as its fixed underlying type, so a part of -1 converts without harm,
    // matches no case and gives the empty string.
    switch (ProxyGroupHeaderPart(part)) {
    case ProxyGroupHeaderPart::scrollToSelected:
        return content.expanded ? texts.scrollToSelected() : QString();
    case ProxyGroupHeaderPart::delayTest:
        return content.expanded ? texts.delayTest() : QString();
    case ProxyGroupHeaderPart::expand:
        return content.expanded ? texts.showLess() : texts.showMore();
    // No tooltip for the card, which is what makes accessibleName() fall back to the group's name.
    case ProxyGroupHeaderPart::card:
        break;
    }
    return {};
}

void ProxyGroupHeader::paint(QPainter &painter, const ProxyGroupHeaderContent &content, QSizeF size,
                             const ProxyGroupHeaderPaint &state, const ui::Look &look) const
{
    const ProxyGroupHeaderLayout laid = layout(content, size, look);
    // The surface reacts only to the card part: with the pointer on a button, that button lights
    // up and the card stays at rest.
    const int card = int(ProxyGroupHeaderPart::card);
    const CardAppearance appearance{.type = CommonCardType::filled};
    const ui::WidgetStates states = ui::WidgetStates{}
                                        .with(ui::WidgetState::hovered, state.hoveredPart == card)
                                        .with(ui::WidgetState::pressed, state.pressedPart == card)
                                        .with(ui::WidgetState::focused, state.focusedPart == card);
    paintCardSurface(painter, look, appearance, states, AppRadius::all(defaultProxyGroupHeader.radius), laid.card);
    const CardColors colors = cardColorsOf(look, appearance, states);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintIcon(painter, content, laid, state, look);
    nameText(content, laid.name.width(), look).paint(painter, laid.name.topLeft(), colors.foreground);
    // Empty when no proxy is selected, and also when no width was left for the texts.
    if (!laid.selected.isEmpty())
        selectedText(content, laid.selected.width(), look)
            .paint(painter, laid.selected.topLeft(), ColorExtension::opacity60(colors.foreground));
    paintActions(painter, content, laid, state, look);
    painter.restore();
}

void ProxyGroupHeader::paintIcon(QPainter &painter, const ProxyGroupHeaderContent &content,
                                 const ProxyGroupHeaderLayout &laid, const ProxyGroupHeaderPaint &state,
                                 const ui::Look &look) const
{
    if (content.iconStyle == ProxiesIconStyle::hidden || laid.icon.isEmpty())
        return;
    QColor colour = look.color(&ColorScheme::primary);
    painter.save();
    if (content.iconStyle == ProxiesIconStyle::filled) {
        // The corner is ap(24) less 10, so 14 where ap(24) is 24; at small scales it stops at 0, a
        // square corner.
        const QPainterPath tile = ui::superellipsePath(laid.iconTile, AppRadius::all(std::max(0.0, look.ap(24) - 10)));
        painter.fillPath(tile, look.color(&ColorScheme::secondaryContainer));
        // Keeps a square picture from covering the tile's rounded corners. The restore() at the
        // end lifts the clip again.
        painter.setClipPath(tile);
        // Only the monogram is drawn in `colour`; a picture keeps its own colours.
        colour = look.color(&ColorScheme::onSecondaryContainer);
    }
    if (!state.icon.isNull()) {
        // Contained and centred, as the kit's icons draw their bytes.
        QSizeF shown = QSizeF(state.icon.size()).scaled(laid.icon.size(), Qt::KeepAspectRatio);
        const QRectF target(laid.icon.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, state.icon);
    } else {
        // The font size follows the icon's box, so a box of 28 gives 17.36. The style's line
        // height is dropped because the mark is centred by its block's size, and extra leading
        // would shift it.
        const QString mark = groupMonogramMark(content.name);
        ui::TextStyle style = look.textTheme().bodyMedium;
        style.fontSize = 0.62 * laid.icon.height();
        style.weight = 600;
        style.height = std::nullopt;
        // The scale in the key is a fixed 1.0, as the size comes from the box and not from the
        // text scale. The box is square, so the width in the key also tells font sizes apart, to
        // the pixel. The 8 px extra leave room for a mark wider than the box.
        const TextBlock &block =
            _texts.get({mark, proxygroupheader::monogram, int(std::ceil(laid.icon.width())) + 8, 1.0}, style, 1, true);
        const QSizeF markSize = block.size();
        block.paint(painter, laid.icon.center() - QPointF(markSize.width() / 2, markSize.height() / 2), colour);
    }
    painter.restore();
}

void ProxyGroupHeader::paintActions(QPainter &painter, const ProxyGroupHeaderContent &content,
                                    const ProxyGroupHeaderLayout &laid, const ProxyGroupHeaderPaint &state,
                                    const ui::Look &look) const
{
    using P = ProxyGroupHeaderPart;
    // Yields hovered, pressed and focused for one part, in the order paintButtonFeedback() takes
    // them. A state of -1 equals no part.
    const auto on = [&state](P part) {
        return std::tuple{state.hoveredPart == int(part), state.pressedPart == int(part),
                          state.focusedPart == int(part)};
    };
    if (content.expanded) {
        AppShape::all(1000).fill(painter, laid.pill, look.color(&ColorScheme::secondaryContainer));
        const QColor foreground = look.color(&ColorScheme::onSecondaryContainer);
        {
            const auto [hovered, pressed, focused] = on(P::scrollToSelected);
            // Drawn 2 px inside the button's square so the circle keeps clear of the pill's edge;
            // the press area stays the full square.
            proxygroupheader::paintButtonFeedback(painter, laid.scrollToSelected.adjusted(2, 2, -2, -2), foreground,
                                                  hovered, pressed, focused);
            const QPointF c = laid.scrollToSelected.center();
            paintGlyph(
                painter,
                QRectF(
                    c - QPointF(defaultProxyGroupHeader.scrollIconSize / 2, defaultProxyGroupHeader.scrollIconSize / 2),
                    QSizeF(defaultProxyGroupHeader.scrollIconSize, defaultProxyGroupHeader.scrollIconSize)),
                proxiesglyphs::crosshair(), 1, foreground);
        }
        const QPointF c = laid.delayTest.center();
        if (content.testing) {
            // A small spinner in place of the glyph; the button takes no press.
            const double spin = look.measure().labelSmallHeight() + 2;
            // Draws a single frame. The motion comes from the caller, who must pass a new spinner
            // state and repaint while the test runs.
            CommonCircleLoading::paintFrame(painter, QRectF(c - QPointF(spin / 2, spin / 2), QSizeF(spin, spin)),
                                            state.spinner.shapeIndex, state.spinner.progress, state.spinner.angle,
                                            ColorExtension::opacity60(foreground));
        } else {
            const auto [hovered, pressed, focused] = on(P::delayTest);
            proxygroupheader::paintButtonFeedback(painter, laid.delayTest.adjusted(2, 2, -2, -2), foreground, hovered,
                                                  pressed, focused);
            const double icon = metricsOf(TonalButtonSize::compact).iconSize;
            paintGlyph(painter, QRectF(c - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), AppGlyphs::lightning(), 1,
                       foreground);
        }
    } else {
        const ui::TextStyle style = look.textTheme().labelMedium.toLighter();
        // The rectangle's width is already rounded up, and one more pixel is added as slack: a
        // text measured at 41.3 gets a box of 42 and is laid out at 43.
        const TextBlock &type = _texts.get(
            {typeTextOf(content.type), proxygroupheader::type, int(laid.type.width()) + 1, look.textScale()}, style, 1,
            false);
        type.paint(painter, laid.type.topLeft(), ColorExtension::opacity60(look.color(&ColorScheme::onSurface)));
    }

    // Drawn in both states, expanded or not.
    const auto [hovered, pressed, focused] = on(P::expand);
    painter.save();
    if (state.expandLift > 0) {
        // The swell is computed in the button's own coordinates, so the origin moves to the
        // button's corner for it and back afterwards. Without these moves the button would scale
        // about the row's origin and drift. Passing true to setTransform() combines the swell with
        // the painter's transform, which holds the row's position.
        const QTransform swell = ui::pressTransform(laid.expand.size(), state.expandLift, QPointF());
        painter.translate(laid.expand.topLeft());
        painter.setTransform(swell, true);
        painter.translate(-laid.expand.topLeft());
    }
    const QColor onSurface = look.color(&ColorScheme::onSurfaceVariant);
    proxygroupheader::paintButtonFeedback(painter, laid.expand, onSurface, hovered, pressed, focused);
    const double icon = 24;
    const QPointF c = laid.expand.center();
    // The origin goes to the button's centre so that the chevron turns on the spot: turns of 0.25
    // is 90 degrees, 0.5 is 180. The feedback circle is painted before this, and the restore()
    // undoes both the turn and the swell.
    painter.translate(c);
    painter.rotate(360 * state.turns);
    paintGlyph(painter, QRectF(-icon / 2, -icon / 2, icon, icon), CommonExpandIcon::triangle(), 1, onSurface);
    painter.restore();
}

// All functions of both structs must be set: they are called without a check, and calling an empty
// std::function throws.
ProxyGroupHeaderRows::ProxyGroupHeaderRows(Source source, Intents intents)
    : _source(std::move(source))
    , _intents(std::move(intents))
{
}

// Neither the row nor the width matters, so every header row has the same height and a long name
// never makes one taller.
double ProxyGroupHeaderRows::measure(const QModelIndex &, double, const ui::Look &look) const
{
    return groupHeaderExtent(ProxyLineHeights::of(look.measure()));
}

void ProxyGroupHeaderRows::paint(QPainter &painter, const QModelIndex &index, const PaintedRowState &state,
                                 const ui::Look &look) const
{
    // The source is asked for content only with a group of 0 or more, here and in the methods
    // below.
    const int group = _source.groupOf(index.row());
    if (group < 0)
        return;
    _header.paint(painter, _source.content(group), state.size,
                  _source.paint(group, state.hoveredPart, state.pressedPart, state.focusedPart), look);
}

// `size` must be the size the row was painted with, or the parts found will not match those on
// screen.
int ProxyGroupHeaderRows::partAt(const QModelIndex &index, QSizeF size, QPointF at, const ui::Look &look) const
{
    const int group = _source.groupOf(index.row());
    return group < 0 ? -1 : _header.partAt(_source.content(group), size, at, look);
}

std::vector<int> ProxyGroupHeaderRows::focusParts(const QModelIndex &index, double, const ui::Look &) const
{
    const int group = _source.groupOf(index.row());
    return group < 0 ? std::vector<int>{} : ProxyGroupHeader::focusParts(_source.content(group));
}

void ProxyGroupHeaderRows::activate(const QModelIndex &index, int part) const
{
    const int group = _source.groupOf(index.row());
    if (group < 0)
        return;
    // Read anew at the press, because the group may have collapsed or a test may have started
    // since the part was hit or focused; the cases below check for that. It is a copy, so the name
    // stays valid while an intent changes the groups. Intents carry the name and not the row,
    // which can shift.
    const ProxyGroupHeaderContent content = _source.content(group);
    switch (ProxyGroupHeaderPart(part)) {
    case ProxyGroupHeaderPart::card:
    case ProxyGroupHeaderPart::expand:
        _intents.toggle(content.name);
        return;
    case ProxyGroupHeaderPart::scrollToSelected:
        if (content.expanded)
            _intents.scrollToSelected(content.name);
        return;
    case ProxyGroupHeaderPart::delayTest:
        if (content.expanded && !content.testing)
            _intents.delayTest(content.name);
        return;
    }
}

QString ProxyGroupHeaderRows::toolTip(const QModelIndex &index, int part) const
{
    const int group = _source.groupOf(index.row());
    return group < 0 ? QString() : ProxyGroupHeader::toolTipOf(_source.content(group), part);
}

QString ProxyGroupHeaderRows::accessibleName(const QModelIndex &index, int part) const
{
    const int group = _source.groupOf(index.row());
    if (group < 0)
        return {};
    const ProxyGroupHeaderContent content = _source.content(group);
    const QString tip = ProxyGroupHeader::toolTipOf(content, part);
    // For a collapsed group "Auto" the card is read as "Auto" and the expand button as its "show
    // more" text. A part without a tooltip is read as the group's name.
    return tip.isEmpty() ? content.name : tip;
}

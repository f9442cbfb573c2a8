/*
 * Paints and lays out the pieces that show one service's state. The badge, the pill and the
 * address line take their content as a value, return early when an equal one is set, and otherwise
 * repaint or rebuild. The badge draws through an image cache checked against its inputs, while the
 * title and the address line place their children by hand in layOut, which runs on a resize and
 * after the children change. NodeAddressWatch draws nothing: it keeps one node name registered
 * with the outbound-IP probe and releases it on destruction.
 */
#include "app/views/dashboard/service_status_parts.h"

#include "app/views/dashboard/ip_quality/ip_quality_sheet.h"
#include "app/views/dashboard/ip_quality/ip_quality_text.h"
#include "app/l10n/l10n.h"
#include "app/providers/outbound_ip_cells.h"
#include "app/widgets/feedback/skeleton_text.h"
#include "app/widgets/text/text.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/cells/task.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

QColor statusToneColor(const ui::Look &look, StatusTone tone)
{
    // There is no default label: muted leaves the switch by its break and ends at
    // onSurfaceVariant, as would a tone that has no case here.
    switch (tone) {
    case StatusTone::success:
        return ColorSchemeExtension::success(look.scheme());
    case StatusTone::warning:
        return ColorSchemeExtension::warning(look.scheme());
    case StatusTone::error:
        return look.color(&colour::ColorScheme::error);
    case StatusTone::muted:
        break;
    }
    return look.color(&colour::ColorScheme::onSurfaceVariant);
}

QColor _statusColor(const ui::Look &look, ServiceProbeStatus status)
{
    return statusToneColor(look, _statusTone(status));
}

NodeAddressWatch::NodeAddressWatch(cells::ProviderContainer &container)
    : _container(container)
{
}

// Showing no node releases the last registration. The container is held by reference, so it must
// outlive the watch.
NodeAddressWatch::~NodeAddressWatch()
{
    _showNode(std::nullopt);
}

// Keeps watch and unwatch calls paired. An equal node is ignored, so nothing is registered twice.
// Going from "A" to "B" calls watch("B") and then unwatch("A"); going from nothing to "A" only
// watches, and going from "A" to nothing only unwatches.
void NodeAddressWatch::_showNode(const std::optional<QString> &node)
{
    if (node == _shownNode)
        return;
    const std::optional<QString> previous = std::exchange(_shownNode, node);
    auto &probe = _container.notifier(outboundIpProbeProvider);
    if (node)
        probe.watch(*node);
    if (previous)
        probe.unwatch(*previous);
}

ServiceBadge::ServiceBadge(Content content, QWidget *parent)
    : View(parent)
    , _content(std::move(content))
{
    // Clicks pass through to the widget beneath, so a badge on a tappable row does not swallow the
    // tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void ServiceBadge::setContent(Content content)
{
    if (content == _content)
        return;
    // The sizes must be compared before the move below overwrites the old content.
    const bool resized = content.size != _content.size;
    _content = std::move(content);
    if (resized)
        setFixedSize(sizeHint());
    update();
}

QSize ServiceBadge::sizeHint() const
{
    // Rounds up so that a fractional tile is not clipped: a size of 40.5 gives a side of 41.
    const int side = int(std::ceil(_content.size));
    return {side, side};
}

void ServiceBadge::lookChanged()
{
    // A repaint is enough here: paintEvent compares the colours of the new look with the painted
    // ones and renews the cache only if they differ.
    update();
}

// Collects what the picture depends on apart from the pixel ratio, so equal inputs mean the cache
// can be reused. A new value that affects the drawing has to be added here, or a change to it will
// not show. The dot radius d and the gap g have lower bounds: size 40 gives d = 4 and g = 2.5,
// while size 24 gives 4 and 2 instead of 2.4 and 1.5.
ServiceBadge::Inputs ServiceBadge::inputs() const
{
    const ui::Look &l = look();
    const double s = _content.size;
    return Inputs{.target = _content.target,
                  .tile = l.color(_content.active ? &colour::ColorScheme::secondaryContainer
                                                  : &colour::ColorScheme::surfaceContainerHighest),
                  .tint = l.color(_content.active ? &colour::ColorScheme::onSecondaryContainer
                                                  : &colour::ColorScheme::outline),
                  .size = s,
                  .radius = _content.radius,
                  .ring = _content.ring,
                  .d = std::max(s / 10, 4.0),
                  .g = std::max(s / 16, 2.0)};
}

void ServiceBadge::paintEvent(QPaintEvent *)
{
    const Inputs in = inputs();
    const double dpr = devicePixelRatioF();
    // The pixel ratio is not among the inputs, so it is checked against the cache itself; moving
    // to a screen with another scale then also renews the image.
    if (!_painted || !(*_painted == in) || _cache.devicePixelRatio() != dpr) {
        ++_paints;
        _painted = in;
        // The image is sized in device pixels, so size 40 at a ratio of 1.5 takes 60. Setting the
        // ratio on the image lets the painter below work in logical units.
        const int px = int(std::ceil(in.size * dpr));
        _cache = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
        _cache.setDevicePixelRatio(dpr);
        _cache.fill(Qt::transparent);
        QPainter p(&_cache);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre lies one radius in from the bottom right corner, so the dot touches both
        // edges: for size 40 and d = 4 it is (36, 36).
        const QPointF dot(in.size - in.d, in.size - in.d);
        QPainterPath tile = ui::superellipsePath(QRectF(0, 0, in.size, in.size),
                                                 ui::BorderRadius{in.radius, in.radius, in.radius, in.radius});
        if (in.ring) {
            QPainterPath cut;
            // The hole is wider than the dot by g, which leaves a transparent gap between the dot
            // and the tile.
            cut.addEllipse(dot, in.d + in.g, in.d + in.g);
            tile = tile.subtracted(cut);
        }
        p.fillPath(tile, in.tile);

        // The icon, drawn in black and then filled with the tint where it
        // covers.
        const double side = in.size * 0.56;
        // The icon is rendered at device resolution to stay sharp: size 40 gives a side of 22.4,
        // which at a ratio of 2 becomes 45 pixels. The lower bound of 1 avoids an empty image,
        // which could not be painted on.
        const int iconPx = std::max(1, int(std::lround(side * dpr)));
        QImage icon(iconPx, iconPx, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        {
            // The inner block ends this painter before the icon is drawn into the cache.
            QPainter ip(&icon);
            QSvgRenderer svg(QStringLiteral(":/") + iconAsset(in.target));
            svg.render(&ip, QRectF(0, 0, iconPx, iconPx));
            // SourceIn scales the tint by the alpha already in the image, so the smooth edges of
            // the icon survive and its own colours do not.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(icon.rect(), in.tint);
        }
        icon.setDevicePixelRatio(dpr);
        // Centres the icon: for size 40 the margin is (40 - 22.4) / 2 = 8.8.
        const double offset = (in.size - side) / 2;
        p.drawImage(QPointF(offset, offset), icon);

        if (in.ring) {
            p.setPen(Qt::NoPen);
            p.setBrush(*in.ring);
            p.drawEllipse(dot, in.d, in.d);
        }
    }
    QPainter(this).drawImage(QPointF(0, 0), _cache);
}

StatusPill::StatusPill(ServiceStatusLabel status, QWidget *parent)
    : View(parent)
    , _status(std::move(status))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(_status.label);
}

void StatusPill::setStatus(ServiceStatusLabel status)
{
    if (status == _status)
        return;
    _status = std::move(status);
    setAccessibleName(_status.label);
    // The hint follows the label's width, so the layout has to ask again; the repaint also covers
    // a change of tone alone.
    updateGeometry();
    update();
}

QFont StatusPill::font() const
{
    return look().textTheme().labelSmall.font(look().textScale());
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The 16 and the 4 are the insets that paintEvent takes off, 8 at each side and 2 above and
    // below. The extra 1 makes up for toSize rounding down: a label 40.4 wide gives 57.4 and so
    // 57, which leaves 41 for the text. Without it 40 would be left and the label could be elided.
    return QSizeF(metrics.horizontalAdvance(_status.label) + 16 + 1, metrics.height() + 4).toSize();
}

QSize StatusPill::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // Lets a layout squeeze the pill down to 24, where 8 remain for the text and paintEvent elides
    // the label.
    return QSizeF(24, metrics.height() + 4).toSize();
}

void StatusPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = statusToneColor(look(), _status.tone);
    QColor fill = colour;
    fill.setAlphaF(0.14);
    const QRectF box = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A radius of half the height makes the ends fully round.
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setFont(font());
    p.setPen(colour);
    const QRectF text = box.adjusted(8, 2, -8, -2);
    p.drawText(text, Qt::AlignCenter,
               p.fontMetrics().elidedText(_status.label, Qt::ElideRight, int(std::ceil(text.width()))));
}

ServiceTitle::ServiceTitle(QString label, QWidget *trailing, QWidget *parent)
    : View(parent)
    , _label(new TooltipText({.text = std::move(label),
                              .style = look().textTheme().titleSmall.withColor(
                                  look().color(&colour::ColorScheme::onSurface)),
                              .maxLines = 1,
                              .overflow = TextOverflow::ellipsis},
                             this))
{
    // Goes through the setter so that the piece is adopted and placed. A null piece equals the
    // initial null and returns at once.
    setTrailing(trailing);
}

// Takes ownership of the piece: the previous one is deleted here, so callers must not keep using
// it. Passing the current piece again changes nothing.
void ServiceTitle::setTrailing(QWidget *trailing)
{
    if (_trailing == trailing)
        return;
    delete _trailing;
    _trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        trailing->show();
    }
    layOut();
}

void ServiceTitle::lookChanged()
{
    // Made again: a text made before its card joined a window keeps the
    // look it was made in.
    TooltipTextContent content = _label->content();
    content.style = look().textTheme().titleSmall.withColor(look().color(&colour::ColorScheme::onSurface));
    delete _label;
    _label = new TooltipText(std::move(content), this);
    // A child made after its parent was shown stays hidden until it is shown itself.
    _label->show();
    layOut();
}

QSize ServiceTitle::sizeHint() const
{
    const QSize label = _label->sizeHint();
    const QSize trailing = _trailing ? _trailing->sizeHint() : QSize();
    // The gap of 8 counts only with a trailing piece: a label of 100 and a piece of 50 ask for
    // 158. Without a piece the invalid size has height -1, and the label's height wins.
    return {label.width() + (_trailing ? 8 + trailing.width() : 0), std::max(label.height(), trailing.height())};
}

void ServiceTitle::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

// The trailing piece is measured first, up to 60 % of the width, and the label gets what is left.
// In a width of 200, a piece wanting 140 gets 120 and a label wanting 150 gets 200 - 128 = 72; the
// piece then starts at 80 and ends at 200. A short label keeps its own width and the piece follows
// it directly.
void ServiceTitle::layOut()
{
    const int w = width();
    const int h = height();
    int trailingWidth = 0;
    if (_trailing) {
        const QSize hint = _trailing->sizeHint();
        trailingWidth = std::min(hint.width(), int(w * 0.6));
    }
    // The lower bound of 0 matters in very narrow titles: at width 10 the piece takes 6 and the
    // remainder would be -4.
    const int labelWidth = std::min(_label->sizeHint().width(), std::max(0, w - (_trailing ? trailingWidth + 8 : 0)));
    const int labelHeight = _label->heightForWidth(labelWidth);
    _label->setGeometry(0, (h - labelHeight) / 2, labelWidth, labelHeight);
    if (_trailing) {
        const int th = std::min(h, _trailing->sizeHint().height());
        _trailing->setGeometry(labelWidth + 8, (h - th) / 2, trailingWidth, th);
    }
}

OutboundIpLine::OutboundIpLine(OutboundIpLineContent content, ui::TextStyle style, QWidget *parent)
    : View(parent)
    , _content(std::move(content))
    , _style(std::move(style))
    , _tooltip(new Tooltip(this))
{
    rebuild();
}

void OutboundIpLine::setContent(OutboundIpLineContent content)
{
    if (content == _content)
        return;
    // Only the address's text changed: the pieces stay.
    const bool textOnly = _ip && content.ip == _content.ip && content.flag == _content.flag &&
                          content.loading == _content.loading && content.node == _content.node;
    _content = std::move(content);
    // The existing address widget takes the new text, which may have another width, so the pieces
    // are placed again and the parent is told.
    if (textOnly) {
        _ip->setContent(_content.ipText);
        layOut();
        updateGeometry();
        return;
    }
    rebuild();
}

void OutboundIpLine::lookChanged()
{
    rebuild();
}

// Makes the pieces afresh from the content and the current look. With content, the flag comes
// first and then just one of address, placeholder or node name, in that order of preference.
void OutboundIpLine::rebuild()
{
    delete _flag;
    delete _flagText;
    delete _ip;
    delete _placeholder;
    delete _text;
    // The branches below create only some of the pieces, so the pointers must be cleared or
    // pieces() would return deleted widgets.
    _flag = nullptr;
    _flagText = nullptr;
    _ip = nullptr;
    _placeholder = nullptr;
    _text = nullptr;
    const ui::Look &l = look();
    const ui::TextStyle style = _style.withColor(l.color(&colour::ColorScheme::onSurfaceVariant));
    if (_content.isEmpty()) {
        // `_NoValue`: hidden from accessibility.
        _text = new TooltipText({.text = QStringLiteral("—"),
                                 .style = _style.withColor(l.color(&colour::ColorScheme::outline)),
                                 .maxLines = 1},
                                this);
        _text->setAccessibleName({});
        _tooltip->setMessage({});
        setCursor(Qt::ArrowCursor);
        layOut();
        return;
    }
    if (_content.flag) {
        if (_content.flag->emoji) {
            _flag = new EmojiText({.text = _content.flag->text, .style = style, .maxLines = 1}, this);
        } else {
            _flagText = new TooltipText({.text = _content.flag->text, .style = style, .maxLines = 1}, this);
        }
    }
    if (_content.ip) {
        _ip = new IpQualityText(*_content.ip, style, false, this);
        _ip->setContent(_content.ipText);
        // Clicks on the address must reach the line itself, whose handlers open the sheet.
        _ip->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (_content.loading) {
        _placeholder = new SkeletonText({.width = 88, .style = _style}, this);
    } else if (_content.node) {
        _text = new TooltipText({.text = *_content.node,
                                 .style = style,
                                 .maxLines = 1,
                                 .overflow = TextOverflow::ellipsis},
                                this);
    }
    _tooltip->setMessage(_content.ip ? currentAppLocalizations().outboundIp() : QString());
    // The hand cursor appears under the same condition as the mouse handlers use: there is an
    // address.
    setCursor(_content.ip ? Qt::PointingHandCursor : Qt::ArrowCursor);
    for (QWidget *child : pieces())
        child->show();
    layOut();
    updateGeometry();
}

QList<QWidget *> OutboundIpLine::pieces() const
{
    QList<QWidget *> shown;
    for (QWidget *child : {static_cast<QWidget *>(_flag), static_cast<QWidget *>(_flagText),
                           static_cast<QWidget *>(_ip), static_cast<QWidget *>(_placeholder),
                           static_cast<QWidget *>(_text)})
        if (child)
            shown.append(child);
    return shown;
}

// Adds up the pieces with 4 between neighbours and none before the first: a flag of 16 and an
// address of 90 ask for 110.
QSize OutboundIpLine::sizeHint() const
{
    int w = 0;
    int h = 0;
    for (QWidget *child : pieces()) {
        const QSize hint = child->sizeHint();
        w += (w ? 4 : 0) + hint.width();
        h = std::max(h, hint.height());
    }
    return {w, h};
}

void OutboundIpLine::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    layOut();
}

// Places the pieces from the left at their preferred width, so a shortage falls on the last ones.
// In a width of 100, a flag of 16 keeps its size and an address wanting 90 gets 100 - 20 = 80.
// Once x has passed the right edge, the width stays at 0.
void OutboundIpLine::layOut()
{
    int x = 0;
    const int h = height();
    for (QWidget *child : pieces()) {
        const QSize hint = child->sizeHint();
        const int w = std::max(0, std::min(hint.width(), width() - x));
        const int ch = std::min(h, child->hasHeightForWidth() ? child->heightForWidth(w) : hint.height());
        child->setGeometry(x, (h - ch) / 2, w, ch);
        x += w + 4;
    }
}

void OutboundIpLine::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the parent, and Qt then delivers the
    // matching release here.
    if (_content.ip && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    View::mousePressEvent(event);
}

void OutboundIpLine::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_content.ip || event->button() != Qt::LeftButton) {
        View::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A release outside the line cancels the click. The sheet runs as a spawned task, so the
    // handler does not wait for it.
    if (rect().contains(event->position().toPoint()))
        cells::spawn(showIpQualitySheet(this, *_content.ip), QStringLiteral("ip quality sheet"));
}

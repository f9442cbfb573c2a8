/*
 * Draws a small tinted tile for one of three kinds of source and animates the fill level of the
 * remote one. The drawing is done by SourceArtPainter, a plain value built anew at each paint from
 * the content, the colours and the level shown at that moment. setContent moves that level from
 * where it stands to the new one, and each change of the animation's value asks for a repaint. A
 * button lies over the tile only while a tap callback is set.
 */
#include "app/widgets/pictures/source_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/style/pictures_style.h"

#include "app/icons/glyph_painter.h"
#include "app/widgets/buttons/buttons.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace source_icon_detail {

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath buildCloud()
{
    // The two lower circles end at y = 30 (22.75 + 7.25 and 23.91 + 6.09), and the rectangle
    // closes the gap between them to give a flat base. The outline spans x 5.5 to 34.5 and y 9.5
    // to 30, the same limits sourceWaterPath uses.
    QPainterPath body;
    body.addRect(QRectF(QPointF(12.75, 19.07), QPointF(28.41, 30.0)));
    return circle({12.75, 22.75}, 7.25)
        .united(circle({28.41, 23.91}, 6.09))
        .united(circle({20.87, 19.07}, 9.57))
        .united(body)
        .simplified();
}

const ui::Curve &easeOutCubic()
{
    static const ui::Curve curve = ui::curves::cubic(0.215, 0.61, 0.355, 1.0);
    return curve;
}

QColor midway(const QColor &a, const QColor &b)
{
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2, (a.blueF() + b.blueF()) / 2,
                            (a.alphaF() + b.alphaF()) / 2);
}

QPainterPath roundedBox(const QRectF &rect, double radius)
{
    return ui::AppShape::all(radius).path(rect);
}

void paintRemote(QPainter &painter, const colour::ColorScheme &scheme, std::optional<double> usage)
{
    const QColor primary = ui::toQColor(scheme.primary);
    if (!usage) {
        painter.fillPath(sourceBadgedCloudPath(), primary);
        // The glyph's box is centred on (30.5, 27), the middle of the notch; its half side of 7
        // against the notch radius of 7.4 leaves a thin gap.
        paintGlyph(painter, QRectF(23.5, 20, 14, 14), kitglyphs::removeCircle(), 1, ui::toQColor(scheme.tertiary));
        return;
    }
    painter.fillPath(sourceCloudPath(), ColorExtension::withAlpha(primary, 0.32));
    painter.save();
    // Intersecting keeps a clip already set by the caller, such as the tile's rounded shape, and
    // the restore below drops only this one.
    painter.setClipPath(sourceCloudPath(), Qt::IntersectClip);
    // Usage counts up while the water stands for what is left: 0.25 used fills the cloud to 0.75.
    painter.fillPath(sourceWaterPath(1.0 - *usage), primary);
    painter.restore();
}

void paintFile(QPainter &painter, const colour::ColorScheme &scheme)
{
    const QColor secondary = ui::toQColor(scheme.secondary);
    const QColor tertiary = ui::toQColor(scheme.tertiary);
    const QColor mark = midway(tertiary, ui::toQColor(scheme.onTertiary));

    painter.save();
    // Moving the origin to the card's centre first makes the tilt turn about that centre.
    painter.translate(16.5, 20.5);
    painter.rotate(-7.5);
    painter.fillPath(roundedBox(QRectF(-10.25, -7, 20.5, 14), 3.5), ColorExtension::withAlpha(secondary, 0.38));
    painter.restore();

    const QRectF page(QPointF(15, 8.5), QPointF(30, 31));
    QPainterPath clip;
    // Under the odd-even rule the triangle, lying inside the page, is counted twice and so falls
    // outside the clip; this cuts off the page's top right corner, where the fold goes.
    clip.setFillRule(Qt::OddEvenFill);
    clip.addRect(page);
    clip.addPolygon(QPolygonF({QPointF(24, 8.5), QPointF(30, 8.5), QPointF(30, 14.5)}));
    clip.closeSubpath();
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillPath(roundedBox(page, 3.5), tertiary);
    painter.restore();

    QPainterPath fold;
    fold.moveTo(24, 8.5);
    fold.lineTo(24, 12.5);
    fold.quadTo(24, 14.5, 26, 14.5);
    fold.lineTo(30, 14.5);
    fold.closeSubpath();
    painter.fillPath(fold, mark);

    painter.fillPath(roundedBox(QRectF(QPointF(18.5, 19.5), QPointF(26.5, 21.7)), 1.1), mark);
    painter.fillPath(roundedBox(QRectF(QPointF(18.5, 24.0), QPointF(23.5, 26.2)), 1.1), mark);
}

void paintCustom(QPainter &painter, const colour::ColorScheme &scheme)
{
    const QColor primary = ui::toQColor(scheme.primary);
    painter.fillPath(roundedBox(QRectF(7, 7, 11.5, 11.5), 3.5), primary);
    painter.fillPath(roundedBox(QRectF(7, 21.5, 11.5, 11.5), 3.5), ui::toQColor(scheme.tertiary));
    painter.fillPath(roundedBox(QRectF(21.5, 21.5, 11.5, 11.5), 3.5), ui::toQColor(scheme.secondary));
    // The round caps add 1.5 at each end: the bar from 23 to 31.5 reaches from 21.5 to 33, the
    // same 11.5 extent as the squares.
    QPen plus(primary, 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(plus);
    painter.drawLine(QPointF(27.25 - 4.25, 12.75), QPointF(27.25 + 4.25, 12.75));
    painter.drawLine(QPointF(27.25, 12.75 - 4.25), QPointF(27.25, 12.75 + 4.25));
}

} // namespace source_icon_detail

const QPainterPath &sourceCloudPath()
{
    static const QPainterPath cloud = source_icon_detail::buildCloud();
    return cloud;
}

const QPainterPath &sourceBadgedCloudPath()
{
    static const QPainterPath badged = sourceCloudPath().subtracted(source_icon_detail::circle({30.5, 27.0}, 7.4));
    return badged;
}

QPainterPath sourceWaterPath(double level)
{
    const double x = std::clamp(level, 0.0, 1.0);
    // Level 0 puts the surface at y = 30 and level 1 at 9.5, the cloud's bottom and top; half
    // gives 19.75.
    const double y = 30.0 - 20.5 * x;
    // The sine is 0 at both ends, so an empty or full cloud has a flat surface. At half, a is 2.4;
    // a quadratic curve reaches half its control point's offset, so the wave rises 1.2 on the left
    // and dips 1.2 on the right.
    const double a = 2.4 * std::sin(M_PI * x);
    QPainterPath path;
    path.moveTo(5.5, y);
    path.quadTo(12.75, y - a, 20.0, y);
    path.quadTo(27.25, y + a, 34.5, y);
    path.lineTo(34.5, 30.0);
    path.lineTo(5.5, 30.0);
    path.closeSubpath();
    return path;
}

QColor tintOf(SourceKind kind, const colour::ColorScheme &scheme)
{
    switch (kind) {
    case SourceKind::remote:
        return ui::toQColor(scheme.primary);
    case SourceKind::file:
        return ui::toQColor(scheme.tertiary);
    case SourceKind::custom:
        return ui::toQColor(scheme.secondary);
    }
    return ui::toQColor(scheme.primary);
}

void SourceArtPainter::paint(QPainter &painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The fills need no outline; paintCustom sets its own pen for the plus, which the restore
    // below undoes.
    painter.setPen(Qt::NoPen);
    const double scale = size.width() / 40.0;
    painter.scale(scale, scale);
    switch (kind) {
    case SourceKind::remote:
        source_icon_detail::paintRemote(painter, scheme, usage);
        break;
    case SourceKind::file:
        source_icon_detail::paintFile(painter, scheme);
        break;
    case SourceKind::custom:
        source_icon_detail::paintCustom(painter, scheme);
        break;
    }
    painter.restore();
}

bool SourceArtPainter::shouldRepaint(const SourceArtPainter &previous) const
{
    return kind != previous.kind || !(scheme == previous.scheme) || usage != previous.usage;
}

SourceIcon::SourceIcon(SourceIconContent content, std::function<void()> onTap, QWidget *parent)
    : View(parent)
    , _content(std::move(content))
    , _onTap(std::move(onTap))
{
    setFixedSize(defaultSourceIcon.side, defaultSourceIcon.side);
    // Both ends are equal, so the first share is shown at once without an animation.
    if (_content.usage)
        _from = _to = *_content.usage;
    refreshButton();
}

SourceIcon::~SourceIcon() = default;

void SourceIcon::setContent(SourceIconContent content)
{
    if (content == _content)
        return;
    // Read before the content is exchanged, since shownUsage looks at _content as well as the
    // animation.
    const std::optional<double> shown = shownUsage();
    const SourceIconContent previous = std::exchange(_content, std::move(content));
    if (_content.usage != previous.usage) {
        if (_content.usage && shown) {
            // From where the shown value is to the new one.
            if (!_usage) {
                _usage = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this),
                                                                   defaultSourceIcon.usageDuration);
                connect(_usage.get(), &ui::Animation::valueChanged, this, [this] { update(); });
            }
            // A change in mid-run starts from the value on screen: going from 0.2 to 0.6, a new
            // target at progress 0.5 sets _from to 0.4, so the water does not jump.
            _from = *shown;
            _to = *_content.usage;
            _usage->setValue(0);
            _usage->animateTo(1, defaultSourceIcon.usageDuration, source_icon_detail::easeOutCubic());
        } else {
            // With a share missing on either side there is nothing to run between, so the new one
            // is shown outright. The 0 that stands in for no usage is not seen, as shownUsage
            // returns nullopt then.
            if (_usage)
                _usage->setValue(1);
            _from = _to = _content.usage.value_or(0);
        }
    }
    if (_content.tooltip != previous.tooltip)
        refreshButton();
    update();
}

void SourceIcon::setOnTap(std::function<void()> onTap)
{
    _onTap = std::move(onTap);
    refreshButton();
}

std::optional<double> SourceIcon::shownUsage() const
{
    if (!_content.usage)
        return std::nullopt;
    // The controller runs along the curve, so its value is the progress.
    const double progress = _usage ? _usage->value() : 1.0;
    return _from + (_to - _from) * progress;
}

Button *SourceIcon::button() const
{
    return _button;
}

bool SourceIcon::isAnimating() const
{
    return _usage && _usage->isRunning();
}

SourceArtPainter SourceIcon::artPainter() const
{
    return {.kind = _content.kind, .scheme = look().scheme(), .usage = shownUsage()};
}

void SourceIcon::refreshButton()
{
    if (!_onTap) {
        delete _button.data();
        _button = nullptr;
        return;
    }
    if (!_button) {
        _button = new Button(ButtonKind::icon, this);
        ButtonStyle style;
        style.padding = ui::WidgetStateProperty<QMarginsF>(QMarginsF());
        style.minimumSize = ui::WidgetStateProperty<QSizeF>(QSizeF(defaultSourceIcon.side, defaultSourceIcon.side));
        style.fixedSize = ui::WidgetStateProperty<QSizeF>(QSizeF(defaultSourceIcon.side, defaultSourceIcon.side));
        style.tapTarget = ui::WidgetStateProperty<TapTarget>(TapTarget::shrinkWrap);
        style.shape = ui::WidgetStateProperty<ui::BorderRadius>(ui::AppShape::all(defaultSourceIcon.radius).radius());
        _button->setStyle(style);
        // Set once, as the tile's size is fixed. A child added to a parent that is already visible
        // stays hidden until it is shown explicitly.
        _button->setGeometry(rect());
        _button->show();
    }
    // The handler reads _onTap at the time of the press, so it runs the callback set last; the
    // button is a child of the tile and does not outlive it.
    _button->setOnPressed([this] {
        if (_onTap)
            _onTap();
    });
    _button->setTooltip(_content.tooltip.value_or(QString()));
}

void SourceIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, defaultSourceIcon.side, defaultSourceIcon.side);
    const QPainterPath shape = ui::AppShape::all(defaultSourceIcon.radius).path(tile);
    painter.setClipPath(shape);
    painter.fillPath(shape, ColorExtension::opacity15(tintOf(_content.kind, look().scheme())));
    artPainter().paint(painter, tile.size());
}

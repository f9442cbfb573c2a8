/*
 * Draws one notice and turns drags and clicks on it into the owner's cancel and dragging
 * callbacks. At rest it paints live around a real button; once scaled, shifted, faded, dragged or
 * sliding, refreshMode hides that button and paintEvent draws a cached image instead. The laid-out
 * text, the answered size and that image are caches, so setMessage and lookChanged reset all three
 * before laying out again. A drag runs through dragStarted, dragUpdated and release, which starts
 * a slide back to 0 or out of the column. A swipe is reported as a cancel only once the outward
 * slide has completed.
 */
#include "app/manager/status_notice_card.h"

#include "app/foundation/text/common_print.h"
#include "app/icons/glyph_painter.h"
#include "app/models/glyph_record.h"
#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/style/kit_curves.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

// Cards hold a reference to this table for their whole life, so it has to be the one static
// instance and not a temporary.
const NoticeCardStyle &NoticeCardStyle::standard()
{
    static const NoticeCardStyle style;
    return style;
}

namespace noticecard {

// textWidthLimit, sizeFor and paintRest all ask here whether a glyph exists, so a level without
// one also reserves no room for it. The glyphs are built on the first call and copied out.
std::optional<Glyph> glyphOf(MessageLevel level)
{
    static const Glyph success({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.8, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{7.59, 12.3}, {10.49, 15.2}, {16.41, 8.79}}, .role = GlyphRole::line},
    });
    static const Glyph warning({
        GlyphPolyline{.vertices = {{12, 1.6, 3}, {21.9, 20.3, 2.5}, {2.1, 20.3, 2.5}},
                      .closed = true,
                      .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 9.0}, {12, 12.1}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 16.2, .radius = 1.4, .role = GlyphRole::line, .fill = true},
    });
    static const Glyph error({
        GlyphCircle{.cx = 12, .cy = 12, .radius = 8.8, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{12, 7.3}, {12, 12.2}}, .role = GlyphRole::line},
        GlyphCircle{.cx = 12, .cy = 16.5, .radius = 1.4, .role = GlyphRole::line, .fill = true},
    });
    switch (level) {
    case MessageLevel::info:
        return std::nullopt;
    case MessageLevel::success:
        return success;
    case MessageLevel::warning:
        return warning;
    case MessageLevel::error:
        return error;
    }
    return std::nullopt;
}

QColor colorOf(const ui::Look &look, const ThemeColor &color)
{
    // Starting value for a role outside the switch, so the pointer is valid in every case.
    ui::ColorRole role = &colour::ColorScheme::onSurfaceVariant;
    switch (color.role) {
    case ColorRole::surfaceContainerHigh:
        role = &colour::ColorScheme::surfaceContainerHigh;
        break;
    case ColorRole::surfaceContainerHighest:
        role = &colour::ColorScheme::surfaceContainerHighest;
        break;
    case ColorRole::onSurfaceVariant:
        role = &colour::ColorScheme::onSurfaceVariant;
        break;
    case ColorRole::primary:
        role = &colour::ColorScheme::primary;
        break;
    case ColorRole::tertiary:
        role = &colour::ColorScheme::tertiary;
        break;
    case ColorRole::tertiaryContainer:
        role = &colour::ColorScheme::tertiaryContainer;
        break;
    case ColorRole::onTertiaryContainer:
        role = &colour::ColorScheme::onTertiaryContainer;
        break;
    case ColorRole::error:
        role = &colour::ColorScheme::error;
        break;
    case ColorRole::errorContainer:
        role = &colour::ColorScheme::errorContainer;
        break;
    case ColorRole::onErrorContainer:
        role = &colour::ColorScheme::onErrorContainer;
        break;
    case ColorRole::outline:
        role = &colour::ColorScheme::outline;
        break;
    }
    QColor out = look.color(role);
    // The opacity multiplies the alpha the scheme colour already has: 0.5 at an opacity of 0.5
    // gives 0.25.
    out.setAlphaF(float(out.alphaF() * color.opacity));
    return out;
}

} // namespace noticecard

namespace noticecarddetail {

// Elevation 3 as two soft shadows (a close key light and a wider ambient
// one), small enough to fall inside the card's outer padding.
std::array<ui::BoxShadow, 2> shadowsOf(QColor shadow, double opacity)
{
    // Replaces the colour's own alpha. With the standard shadow opacity of 0.6 the two shadows end
    // up at 0.18 and 0.09.
    const auto tinted = [&](double alpha) {
        QColor c = shadow;
        c.setAlphaF(float(alpha * opacity));
        return c;
    };
    return {ui::BoxShadow{tinted(0.30), QPointF(0, 1), 3, 0}, ui::BoxShadow{tinted(0.15), QPointF(0, 2), 6, 0}};
}

// Zero has its own sign, so in release a fast flick on a card with offset 0 matches no direction
// and is not a fling.
double signOf(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // namespace noticecarddetail

NoticeCard::NoticeCard(CommonMessage message, Callbacks callbacks, QWidget *parent)
    : View(parent)
    , _message(std::move(message))
    , _callbacks(std::move(callbacks))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A notice is a live region: readers speak it when it shows.
    KitAccessibility::setRole(this, QAccessible::AlertMessage);
    setAccessibleName(_message.text);
    _offsetRun = new ui::AnimationController(ui::FrameTicker::of(this), std::chrono::milliseconds(300), std::nullopt,
                                             this);
    // The controller only runs from 0 to 1; the offset is interpolated between the two ends set by
    // runOffsetTo. From 120 to 0, a value of 0.25 puts the card at 90.
    QObject::connect(_offsetRun, &ui::Animation::valueChanged, this,
                     [this](double t) { setOffset(_offsetFrom + (_offsetTo - _offsetFrom) * t); });
    // A cancelled drag ends in release like a finished one, so a started drag pause is not left
    // standing. Its speed counts as 0, so only the distance decides.
    _drag = new ui::DragRecognizer(this, ui::DragAxis::horizontal,
                                   {
                                       .onStart = [this] { dragStarted(); },
                                       .onUpdate = [this](double delta) { dragUpdated(delta); },
                                       .onEnd = [this](double velocity) { release(velocity); },
                                       .onCancel = [this] { release(0); },
                                   });
    // Must come last: for a notice with an action it calls isTransformed, which reads both _drag
    // and _offsetRun.
    rebuildAction();
}

NoticeCard::~NoticeCard() = default;

void NoticeCard::announce()
{
    // Without an active reader no event is built at all.
    if (!KitAccessibility::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Alert);
    KitAccessibility::notify(&event);
}

void NoticeCard::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    announce();
}

void NoticeCard::setMessage(const CommonMessage &message)
{
    // Both comparisons need the old message, so they come before the assignment.
    const bool actionChanged = message.actionState != _message.actionState;
    const bool textChanged = message.text != _message.text;
    _message = message;
    setAccessibleName(_message.text);
    // A card that is not visible yet stays silent here, because showEvent announces it with the
    // new text.
    if (textChanged && isVisible())
        announce();
    if (actionChanged)
        rebuildAction();
    // No real text width is negative, so -1 forces a new layout even when the width stays the
    // same. The button is rebuilt before this point because its width is taken off the room for
    // the text.
    _textWidth = -1;
    _sizedFor = -1;
    _snapshot = QImage();
    layOutText(textWidthLimit(width() - _style.outerPadding.left() - _style.outerPadding.right()));
    updateGeometry();
    update();
}

void NoticeCard::rebuildAction()
{
    // The QPointer clears itself on deletion, so returning below leaves _action null and the
    // layout code reserves no space for a button.
    delete _action.data();
    if (!_message.actionState)
        return;
    auto *button = new Button(ButtonKind::tonal);
    button->setLabel(_message.actionState->actionText);
    const QPointer<NoticeCard> self(this);
    button->setOnPressed([self] {
        if (!self)
            return;
        // The notice goes first; the action may post or open what it likes.
        const std::optional<MessageActionState> action = self->_message.actionState;
        // The action was copied out above because cancelling runs the owner's code, which may
        // change or delete this card. From here on the handler uses only its own locals.
        self->_callbacks.cancel(self->_message.id, false);
        // A notice whose action has a label but no function is still closed by the click.
        if (!action || !action->action)
            return;
        // Nothing may escape into the event loop from a click.
        try {
            action->action();
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("notice action failed: ") + compactError(e), LogLevel::warning);
        } catch (...) {
            commonPrint().log(QStringLiteral("notice action failed"), LogLevel::warning);
        }
    });
    auto *theme = new TonalButtonTheme(false, TonalButtonSize::compact, this);
    theme->setChild(new ElasticButton(true, button));
    _action = theme;
    placeAction();
    // A button rebuilt while the card enters, leaves or is dragged stays hidden until the card is
    // at rest. The explicit call is also needed at rest, since Qt does not show a child added to a
    // parent that is already visible.
    _action->setVisible(!isTransformed());
}

// Without a button this is an invalid size of -1 by -1, so callers check _action before they add
// it to anything.
QSizeF NoticeCard::actionSize() const
{
    return _action ? QSizeF(_action->sizeHint()) : QSizeF();
}

// The room left for text inside a surface. 500 wide gives 468 after the padding, 436 beside a
// glyph, and 340 with an 80 wide button as well. A surface too narrow for its fixed parts gives 0.
double NoticeCard::textWidthLimit(double surfaceWidth) const
{
    double limit = surfaceWidth - _style.innerPadding.left() - _style.innerPadding.right();
    if (noticecard::glyphOf(_message.level))
        limit -= _style.glyphSize + _style.glyphGap;
    if (_action)
        limit -= _style.actionGap + actionSize().width();
    return std::max(0.0, limit);
}

void NoticeCard::layOutText(double width)
{
    // Only the width is compared. Whoever changes the text, the font or the text scale must set
    // _textWidth to -1 first, or the old layout stays.
    if (width == _textWidth)
        return;
    _textWidth = width;
    _text.layOut({.text = _message.text,
                  .style = look().textTheme().labelLarge,
                  .textScale = look().textScale(),
                  .maxLines = _style.maxLines,
                  .ellipsis = true},
                 width);
}

// Measures with a separate text block, so asking for a size leaves the text laid out for painting
// alone. For a maximum of 400 the surface may take 384; a text 100.4 wide and 20 high beside a
// glyph needs 101 + 32 + 32 = 165 by 52 (the minimum height), so the answer is 181 by 62.
QSize NoticeCard::sizeFor(int maxWidth) const
{
    // The width is the only key of this cache; a new message or look clears it by setting
    // _sizedFor to -1.
    if (maxWidth == _sizedFor)
        return _sized;
    const QMarginsF &outer = _style.outerPadding;
    const QMarginsF &inner = _style.innerPadding;
    const double surfaceMax = std::min(_style.maxWidth, maxWidth - outer.left() - outer.right());
    TextBlock probe;
    probe.layOut({.text = _message.text,
                  .style = look().textTheme().labelLarge,
                  .textScale = look().textScale(),
                  .maxLines = _style.maxLines,
                  .ellipsis = true},
                 textWidthLimit(surfaceMax));
    // Rounded up so that the card, once given this size, offers the text at least the width it was
    // measured with. Rounding down could wrap or elide it.
    double content = std::ceil(probe.size().width());
    double height = probe.size().height();
    if (noticecard::glyphOf(_message.level)) {
        content += _style.glyphSize + _style.glyphGap;
        height = std::max(height, _style.glyphSize);
    }
    if (_action) {
        content += _style.actionGap + actionSize().width();
        height = std::max(height, actionSize().height());
    }
    const double surfaceWidth = std::min(surfaceMax, content + inner.left() + inner.right());
    const double surfaceHeight = std::max(_style.minHeight, std::ceil(height) + inner.top() + inner.bottom());
    _sizedFor = maxWidth;
    _sized = QSize(int(std::ceil(surfaceWidth + outer.left() + outer.right())),
                   int(std::ceil(surfaceHeight + outer.top() + outer.bottom())));
    return _sized;
}

QRectF NoticeCard::surfaceRect() const
{
    return QRectF(rect()).marginsRemoved(_style.outerPadding);
}

// Font, text scale and colours all come from the look, so every cache is stale. The owner is told
// as well, because the card may now want another size.
void NoticeCard::lookChanged()
{
    _textWidth = -1;
    _sizedFor = -1;
    _snapshot = QImage();
    layOutText(textWidthLimit(surfaceRect().width()));
    updateGeometry();
    if (_layoutChanged)
        _layoutChanged();
}

void NoticeCard::resizeEvent(QResizeEvent *)
{
    // The image was drawn for the old size and would be stretched.
    _snapshot = QImage();
    layOutText(textWidthLimit(surfaceRect().width()));
    placeAction();
}

void NoticeCard::placeAction()
{
    if (!_action)
        return;
    const QRectF surface = surfaceRect();
    const QSizeF size = actionSize();
    // Aligning rounds outwards to whole pixels, so the button does not get less than its size
    // hint.
    _action->setGeometry(QRectF(surface.right() - _style.innerPadding.right() - size.width(),
                                surface.center().y() - size.height() / 2, size.width(), size.height())
                             .toAlignedRect());
}

// Paints from back to front: shadows, fill, outline, glyph, text. The button is left out, since as
// a child widget it paints itself; restImage adds it for the snapshot.
void NoticeCard::paintRest(QPainter &painter) const
{
    const ui::Look &look = this->look();
    const QRectF surface = surfaceRect();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ui::BoxShadow &shadow :
         noticecarddetail::shadowsOf(look.color(&colour::ColorScheme::shadow), _style.shadowOpacity))
        ui::paintBoxShadow(painter, surface, _style.radius, shadow);
    QColor outline = look.color(&colour::ColorScheme::outlineVariant);
    // The alpha is replaced here, not multiplied as in colorOf.
    outline.setAlphaF(float(_style.outlineOpacity));
    const QPainterPath shape = ui::superellipsePath(surface, ui::BorderRadius{_style.radius, _style.radius,
                                                                              _style.radius, _style.radius});
    painter.fillPath(shape, noticecard::colorOf(look, containerColor(_message.level)));
    ui::AppShape::all(_style.radius).withSide({.color = outline, .width = 1}).paint(painter, surface);

    double x = surface.left() + _style.innerPadding.left();
    if (const std::optional<Glyph> glyph = noticecard::glyphOf(_message.level)) {
        const QRectF box(x, surface.center().y() - _style.glyphSize / 2, _style.glyphSize, _style.glyphSize);
        paintGlyph(painter, box, *glyph, 0, noticecard::colorOf(look, iconColor(_message.level)));
        x += _style.glyphSize + _style.glyphGap;
    }
    const double textTop = surface.center().y() - _text.size().height() / 2;
    _text.paint(painter, QPointF(x, textTop), noticecard::colorOf(look, contentColor(_message.level)));
}

QImage NoticeCard::restImage() const
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: a card of 200 by 62 at a ratio of 1.5 needs 300 by 93. With the
    // ratio set on the image, paintRest can go on using the card's own coordinates.
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintRest(painter);
    if (_action) {
        // Rendered even while hidden: the snapshot shows the card at rest.
        painter.end();
        // render opens its own painter, and an image takes one at a time, so ours has to end
        // first. Only children are drawn, so no widget background covers the card painted before.
        _action->render(&image, _action->pos(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

// An active drag or slide counts even while the offset is exactly 0, so a card dragged back
// through its resting place does not switch to the live button and back.
bool NoticeCard::isTransformed() const
{
    return _scale != 1 || _shiftUp != 0 || _opacity != 1 || _offset != 0 || _drag->isDragging() ||
           _offsetRun->isRunning();
}

void NoticeCard::refreshMode()
{
    const bool transformed = isTransformed();
    // With a button, its hidden flag tells the current mode. isHidden reports only an explicit
    // hide, so a hidden column does not confuse the check.
    if (_action && _action->isHidden() == transformed)
        return;
    if (_action) {
        // The image is kept from one move to the next and drawn again only after the message, the
        // look or the size has dropped it.
        if (transformed && _snapshot.isNull())
            _snapshot = restImage();
        _action->setVisible(!transformed);
    }
    update();
}

void NoticeCard::setPresentation(double scale, double shiftUp, double opacity)
{
    if (scale == _scale && shiftUp == _shiftUp && opacity == _opacity)
        return;
    _scale = scale;
    _shiftUp = shiftUp;
    _opacity = opacity;
    refreshMode();
    // refreshMode returns early when the mode stays the same, yet new numbers still need a
    // repaint.
    update();
}

void NoticeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isTransformed()) {
        paintRest(painter);
        return;
    }
    // The size check also catches a change of the device pixel ratio, which does not have to come
    // with a resize.
    if (_snapshot.isNull() || _snapshot.size() != size() * devicePixelRatioF())
        _snapshot = restImage();
    // Fades with the distance swiped: an offset of -100 on a drag width of 400 leaves 0.75. Before
    // the first drag the width is 0 and the factor stays 1.
    const double swipe = _dragWidth > 0 ? 1 - std::clamp(std::abs(_offset) / _dragWidth, 0.0, 1.0) : 1;
    painter.setOpacity(_opacity * swipe);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    // Moving to the centre, scaling and moving back scales the card about its middle. The swipe
    // offset is not applied here, because it is part of the widget's geometry.
    painter.translate(centre.x(), centre.y() - _shiftUp);
    painter.scale(_scale, _scale);
    painter.translate(-centre);
    painter.drawImage(QRectF(rect()), _snapshot);
}

// Only stores the offset. The card moves when the layout callback makes its owner place it again.
void NoticeCard::setOffset(double offset)
{
    if (offset == _offset)
        return;
    _offset = offset;
    refreshMode();
    if (_layoutChanged)
        _layoutChanged();
    update();
}

void NoticeCard::dragStarted()
{
    if (_dismissing)
        return;
    // Taken once per drag, so that the fade and the dismissal distance measure against the same
    // width even if the card is resized meanwhile.
    _dragWidth = width();
    // Catches a card that is still snapping back; the drag goes on from the offset it has reached.
    _offsetRun->stop();
    refreshMode();
    _callbacks.dragging(_message.id, true);
}

void NoticeCard::dragUpdated(double delta)
{
    if (_dismissing)
        return;
    setOffset(_offset + delta);
}

// With a drag width of 400 the limit is 140. An offset of 100 snaps back when released slowly or
// flung inwards, but is dismissed by an outward fling of 800. At 150 the card is dismissed
// whatever the velocity.
void NoticeCard::release(double velocity)
{
    if (_dismissing)
        return;
    const bool fling = velocity != 0 && std::abs(velocity) >= _style.flingSpeed &&
                       noticecarddetail::signOf(velocity) == noticecarddetail::signOf(_offset);
    if (_dragWidth <= 0 || (!fling && std::abs(_offset) < _style.dismissShare * _dragWidth)) {
        // Ends the drag pause for a snap back only. A dismissal leaves it to the cancel call after
        // the slide.
        _callbacks.dragging(_message.id, false);
        runOffsetTo(0, std::chrono::milliseconds(300), false);
        return;
    }
    // Set before the slide starts, so that no later gesture can redirect a card on its way out.
    _dismissing = true;
    // Slides at least a full drag width, where the fade reaches 0, and never inwards: a card at
    // -450 with a width of 400 stays at -450.
    runOffsetTo(noticecarddetail::signOf(_offset) * std::max(_dragWidth, std::abs(_offset)),
                std::chrono::milliseconds(200), true);
}

void NoticeCard::runOffsetTo(double target, std::chrono::milliseconds duration, bool dismiss)
{
    _offsetFrom = _offset;
    _offsetTo = target;
    // The ends are set first, so a value of 0 maps to the offset the card already has and nothing
    // jumps.
    _offsetRun->setValue(0);
    const QPointer<NoticeCard> self(this);
    // Each run connects a handler with its own dismiss flag. Without this, handlers of earlier
    // runs would answer this one too.
    QObject::disconnect(_offsetRun, &ui::Animation::statusChanged, this, nullptr);
    QObject::connect(_offsetRun, &ui::Animation::statusChanged, this, [self, dismiss](ui::AnimationStatus status) {
        if (!self || status != ui::AnimationStatus::completed)
            return;
        if (dismiss)
            self->_callbacks.cancel(self->_message.id, true);
        self->refreshMode();
    });
    _offsetRun->animateTo(1, duration, dismiss ? kitcurves::easeOut() : kitcurves::emphasizedDecelerate());
    refreshMode();
}

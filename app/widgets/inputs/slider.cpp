/*
 * A horizontal slider with a continuous or stepped value, drawn by two replaceable painters.
 * Pointer and keyboard input goes through userSet(), which lets setValue() clamp and snap the
 * number and calls the change callback if the stored value moved; a value set by code goes to
 * setValue() directly and skips that callback. For painting, frame() gathers the geometry,
 * direction and states afresh, so the default painters need no access to the slider. While a
 * stepped slider with a label function is dragged, syncIndicator() keeps a value bubble above the
 * thumb on the window's overlay.
 */
#include "app/widgets/inputs/slider.h"
#include "app/widgets/style/inputs_style.h"

#include "app/widgets/accessibility/accessibility.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/controls/horizontal_drag.h"
#include "platform/ui/route/window_overlay.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace sliderdetail {

QColor roleColor(colour::Argb argb)
{
    return ui::toQColor(argb);
}

} // namespace sliderdetail

// Resolves the scheme into fixed colours, so an object kept across a change of scheme holds the
// old ones and has to be built again. The primary member must be set before the members copied
// from it.
SliderDefaultsM3::SliderDefaultsM3(const colour::ColorScheme &scheme, double trackHeight)
    : trackHeight(trackHeight)
{
    using sliderdetail::roleColor;
    const QColor onSurface = roleColor(scheme.onSurface);
    primary = roleColor(scheme.primary);
    thumbColor = primary;
    disabledThumbColor = ColorExtension::opacity38(onSurface);
    activeTrackColor = primary;
    disabledActiveTrackColor = ColorExtension::opacity38(onSurface);
    inactiveTrackColor = roleColor(scheme.secondaryContainer);
    disabledInactiveTrackColor = ColorExtension::opacity12(onSurface);
    secondaryActiveTrackColor = ColorExtension::withAlpha(primary, 0.54);
    activeTickMarkColor = roleColor(scheme.onPrimary);
    inactiveTickMarkColor = roleColor(scheme.onSecondaryContainer);
    disabledActiveTickMarkColor = roleColor(scheme.onInverseSurface);
    disabledInactiveTickMarkColor = onSurface;
    valueIndicatorColor = roleColor(scheme.inverseSurface);
    valueIndicatorTextColor = roleColor(scheme.onInverseSurface);
}

// The states overlap, so their order decides: a slider that is pressed, hovered and focused gets
// the pressed tint. Transparent tells paintHandleThumb() to draw no overlay.
QColor SliderDefaultsM3::overlayColor(ui::WidgetStates states) const
{
    if (states.pressed())
        return ColorExtension::withAlpha(primary, 0.1);
    if (states.hovered())
        return ColorExtension::withAlpha(primary, 0.08);
    if (states.focused())
        return ColorExtension::withAlpha(primary, 0.1);
    return Qt::transparent;
}

Slider::Slider(QWidget *parent)
    : View(parent)
    , _trackPainter(&Slider::paintGappedTrack)
    , _thumbPainter(&Slider::paintHandleThumb)
{
    KitAccessibility::installKitInterfaces();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    ui::setHorizontalDragHandler(this);
}

Slider::~Slider() = default;

void Slider::setRange(double min, double max)
{
    // An infinite or NaN bound leaves the old range in force, since it would spoil the later
    // divisions. Swapped bounds are sorted: 10 and 2 give the range 2 to 10.
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    _min = std::min(min, max);
    _max = std::max(min, max);
    // Runs the present value through the new limits, which may move it; the change callback is not
    // called.
    setValue(_value);
}

void Slider::setDivisions(int divisions)
{
    // Zero means a continuous slider, and negative counts are treated as zero.
    _divisions = std::max(divisions, 0);
    setValue(_value);
}

void Slider::setValue(double value)
{
    // NaN would pass through the clamp and compare unequal to itself on each call, so any
    // non-finite value becomes the minimum.
    if (!std::isfinite(value))
        value = _min;
    value = std::clamp(value, _min, _max);
    // An empty range would give a unit of zero and a division by it.
    if (_divisions > 0 && _max > _min) {
        const double unit = (_max - _min) / _divisions;
        // Snaps to the nearest step counted from the minimum. For 0 to 10 in 4 divisions the unit
        // is 2.5, so 6 becomes round(2.4) = 2 steps, or 5. The second clamp catches a rounding
        // error that would land just past the maximum.
        value = std::clamp(_min + std::round((value - _min) / unit) * unit, _min, _max);
    }
    // Stopping here limits repaints and accessibility events to real changes.
    if (value == _value)
        return;
    _value = value;
    update();
    if (KitAccessibility::isActive()) {
        QAccessibleValueChangeEvent event(this, _value);
        KitAccessibility::notify(&event);
    }
}

// Acts as a whole gesture: the change callback runs if the value moved, and the end callback runs
// either way.
void Slider::setValueByUser(double value)
{
    userSet(value);
    if (_onChangeEnd)
        _onChangeEnd(_value);
}

namespace sliderdetail {

// The value bubble: a pill of the inverse surface with the label in
// label-large, drawn on the window's overlay so it may rise above the
// slider's own box. It takes no pointer.
class ValueIndicator final : public ui::View
{
public:
    using View::View;

    void setContent(const QString &text, const SliderDefaultsM3 &theme, const ui::TextStyle &style, double scale)
    {
        _text = text;
        _fill = theme.valueIndicatorColor;
        _font = style.font(scale);
        _ink = theme.valueIndicatorTextColor;
        const QFontMetricsF metrics(_font);
        // The bubble takes its size from the text, rounded up so that no fraction of a pixel is
        // lost. syncIndicator() reads this width to centre the bubble, so the content must be set
        // before it is placed.
        resize(int(std::ceil(metrics.horizontalAdvance(_text) + 2 * defaultSlider.indicatorPadding)),
               int(defaultSlider.indicatorHeight));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill);
        painter.drawRoundedRect(QRectF(rect()), defaultSlider.indicatorHeight / 2, defaultSlider.indicatorHeight / 2);
        painter.setFont(_font);
        painter.setPen(_ink);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    QColor _fill;
    QColor _ink;
    QFont _font;
};

} // namespace sliderdetail

void Slider::setValueLabel(std::function<QString(double)> label)
{
    _valueLabel = std::move(label);
    // Brings a bubble that is already showing up to date with the new function, or removes it if
    // the function is empty.
    syncIndicator();
}

// Makes the bubble match the present state: removed when it should not show, created when first
// needed, otherwise refilled and moved. It reads _dragging and _value, so callers update those
// first.
void Slider::syncIndicator()
{
    const bool shown = _dragging && _divisions > 0 && _valueLabel && isVisible();
    if (!shown) {
        if (_indicator)
            ui::WindowOverlay::of(this).remove(_indicator);
        return;
    }
    // The cast holds because the pointer is set just below, to a ValueIndicator.
    auto *bubble = static_cast<sliderdetail::ValueIndicator *>(_indicator.data());
    if (!bubble) {
        bubble = new sliderdetail::ValueIndicator;
        ui::WindowOverlay::of(this).insert(bubble, this, {.takesPointer = false});
        _indicator = bubble;
    }
    bubble->setContent(_valueLabel(_value), theme(), look().textTheme().labelLarge, look().textScale());
    const QPointF thumb = frame().thumb;
    // Centres the bubble over the thumb and stacks it upwards from the thumb's centre: half the
    // thumb, the gap, then the bubble's own height. The point is mapped to the window because the
    // bubble lives on the window's overlay and not in the slider.
    const QPoint at = mapTo(window(),
                            QPoint(qRound(thumb.x() - bubble->width() / 2.0),
                                   qRound(thumb.y() - defaultSlider.thumbHeight / 2 - defaultSlider.indicatorGap
                                          - defaultSlider.indicatorHeight)));
    bubble->move(at);
    bubble->raise();
}

void Slider::userSet(double value)
{
    const double before = _value;
    setValue(value);
    // Compares stored values, not the requested one, so a drag within one step stays silent: at 5
    // with steps of 2.5, a request for 5.9 snaps back to 5 and nothing is reported.
    if (_value != before && _onChanged)
        _onChanged(_value);
}

void Slider::setTheme(std::optional<SliderDefaultsM3> theme)
{
    _theme = std::move(theme);
    update();
}

SliderDefaultsM3 Slider::theme() const
{
    // Without a theme of its own the slider builds one from the current look on each call, so it
    // follows a change of scheme.
    return _theme ? *_theme : SliderDefaultsM3(look().scheme());
}

void Slider::setTrackPainter(Painter painter)
{
    // An empty painter brings back the default one. paintEvent() calls both painters unchecked,
    // and calling an empty std::function throws.
    _trackPainter = painter ? std::move(painter) : Painter(&Slider::paintGappedTrack);
    update();
}

void Slider::setThumbPainter(Painter painter)
{
    _thumbPainter = painter ? std::move(painter) : Painter(&Slider::paintHandleThumb);
    update();
}

ui::WidgetStates Slider::states() const
{
    // A disabled slider hides its hover state, but _hovered is kept, so the tint returns if the
    // slider is enabled with the pointer still over it.
    return ui::WidgetStates{}
        .with(ui::WidgetState::hovered, _hovered && isEnabled())
        .with(ui::WidgetState::focused, hasFocus())
        .with(ui::WidgetState::pressed, _dragging)
        .with(ui::WidgetState::disabled, !isEnabled());
}

double Slider::normalised(double value) const
{
    // An empty range counts as fraction 0, which puts the thumb at the start and avoids dividing
    // by zero.
    return _max > _min ? (value - _min) / (_max - _min) : 0;
}

double Slider::step() const
{
    // A continuous slider moves by a hundredth of its range: 3.6 for 0 to 360.
    return _divisions > 0 ? (_max - _min) / _divisions : (_max - _min) / 100;
}

QRectF Slider::trackRect() const
{
    const double h = theme().trackHeight;
    // A widget narrower than its padding gets a track of width 0, not a negative one; setFromX()
    // then ignores the pointer.
    return QRectF(defaultSlider.horizontalPadding, (height() - h) / 2,
                  std::max(width() - 2 * defaultSlider.horizontalPadding, 0.0), h);
}

Slider::Frame Slider::frame() const
{
    Frame f;
    f.track = trackRect();
    f.fraction = normalised(_value);
    f.rightToLeft = layoutDirection() == Qt::RightToLeft;
    // Only the position is mirrored; the fraction keeps its logical meaning. At fraction 0.25 a
    // right-to-left thumb stands at 0.75 of the track's width, and painters use the direction flag
    // to tell the two sides apart.
    const double along = f.rightToLeft ? 1 - f.fraction : f.fraction;
    f.thumb = QPointF(f.track.left() + along * f.track.width(), f.track.center().y());
    f.divisions = _divisions;
    f.states = states();
    return f;
}

QSize Slider::sizeHint() const
{
    return QSize(200, int(defaultSlider.thumbHeight));
}

// Draws two pieces with a gap around the thumb, then the tick marks. The gap is measured from the
// thumb's present width, so it follows the change of width on a press.
void Slider::paintGappedTrack(QPainter &painter, const Frame &frame, const SliderDefaultsM3 &theme)
{
    const bool disabled = frame.states.disabled();
    const QRectF &track = frame.track;
    const double radius = track.height() / 2;
    const double thumbHalf = (frame.states.pressed() ? defaultSlider.pressedThumbWidth : defaultSlider.thumbWidth) / 2;
    const double gapLeft = frame.thumb.x() - thumbHalf - defaultSlider.trackGap;
    const double gapRight = frame.thumb.x() + thumbHalf + defaultSlider.trackGap;
    const QColor active = disabled ? theme.disabledActiveTrackColor : theme.activeTrackColor;
    const QColor inactive = disabled ? theme.disabledInactiveTrackColor : theme.inactiveTrackColor;
    const auto pill = [&](double left, double right, const QColor &color) {
        // With the thumb near an end, the gap can swallow the whole piece on that side.
        if (right - left <= 0)
            return;
        // The outer end is round; the end at the thumb keeps a small radius.
        QPainterPath path;
        path.addRoundedRect(QRectF(left, track.top(), right - left, track.height()), std::min(radius, 2.0),
                            std::min(radius, 2.0));
        // An end is an outer one if it lies within half a pixel of the track's own end. There the
        // small corners are cut away as a square and replaced by a fully round shape, which leaves
        // the end at the thumb untouched.
        const bool leftOuter = std::abs(left - track.left()) < 0.5;
        const bool rightOuter = std::abs(right - track.right()) < 0.5;
        QPainterPath outer;
        // The round shape may not be longer than the piece itself, or a short piece would reach
        // into the gap.
        const double w = std::min(2 * radius, right - left);
        if (leftOuter)
            outer.addRoundedRect(QRectF(left, track.top(), w, track.height()), radius, radius);
        if (rightOuter)
            outer.addRoundedRect(QRectF(right - w, track.top(), w, track.height()), radius, radius);
        QPainterPath square;
        if (leftOuter)
            square.addRect(QRectF(left, track.top(), radius, track.height()));
        if (rightOuter)
            square.addRect(QRectF(right - radius, track.top(), radius, track.height()));
        painter.fillPath(path.subtracted(square).united(outer), color);
    };
    const QColor leftColor = frame.rightToLeft ? inactive : active;
    const QColor rightColor = frame.rightToLeft ? active : inactive;
    // The limits keep each piece inside the track when the gap extends past one of its ends.
    pill(track.left(), std::min(gapLeft, track.right()), leftColor);
    pill(std::max(gapRight, track.left()), track.right(), rightColor);

    if (frame.divisions <= 0)
        return;
    for (int i = 0; i <= frame.divisions; ++i) {
        // Marks are spread over the track less one radius at each end. On a track 200 wide and 16
        // high with 4 divisions they stand at 8, 54, 100, 146 and 192.
        const double fraction = double(i) / frame.divisions;
        // The marks sit inside the track, clear of its round ends.
        const double x = track.left() + radius + fraction * (track.width() - 2 * radius);
        // Marks under the thumb or in its gap have no track behind them and are left out.
        if (x > gapLeft && x < gapRight)
            continue;
        const bool isActive = frame.rightToLeft ? x > frame.thumb.x() : x < frame.thumb.x();
        const QColor color = disabled ? (isActive ? theme.disabledActiveTickMarkColor
                                                  : theme.disabledInactiveTickMarkColor)
                                      : (isActive ? theme.activeTickMarkColor : theme.inactiveTickMarkColor);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(x, track.center().y()), theme.tickMarkRadius, theme.tickMarkRadius);
    }
}

void Slider::paintHandleThumb(QPainter &painter, const Frame &frame, const SliderDefaultsM3 &theme)
{
    // The overlay is drawn first, so it lies behind the handle as a halo.
    const QColor overlay = theme.overlayColor(frame.states);
    if (overlay.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawEllipse(frame.thumb, defaultSlider.overlayRadius, defaultSlider.overlayRadius);
    }
    const double w = frame.states.pressed() ? defaultSlider.pressedThumbWidth : defaultSlider.thumbWidth;
    const QRectF pill(frame.thumb.x() - w / 2, frame.thumb.y() - defaultSlider.thumbHeight / 2, w,
                      defaultSlider.thumbHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(frame.states.disabled() ? theme.disabledThumbColor : theme.thumbColor);
    painter.drawRoundedRect(pill, w / 2, w / 2);
}

void Slider::paintEvent(QPaintEvent *)
{
    const SliderDefaultsM3 t = theme();
    const Frame f = frame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both painters share one painter, frame and theme, and the order matters: the thumb lies over
    // the track. A custom track painter should leave the painter's state as it found it.
    _trackPainter(painter, f, t);
    _thumbPainter(painter, f, t);
}

void Slider::keyPressEvent(QKeyEvent *event)
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A page is a tenth of the range but at least one step. With 4 divisions over 0 to 100 a move
    // of 10 from 50 would snap back to 50; a full step of 25 does not.
    const double page = std::max(step(), (_max - _min) / 10);
    switch (event->key()) {
    case Qt::Key_Left:
        // Left and Right follow the screen, so they swap their effect from right to left. Up, Down
        // and the page keys keep theirs in both directions.
        userSet(_value + (rtl ? step() : -step()));
        break;
    case Qt::Key_Right:
        userSet(_value + (rtl ? -step() : step()));
        break;
    case Qt::Key_Up:
        userSet(_value + step());
        break;
    case Qt::Key_Down:
        userSet(_value - step());
        break;
    case Qt::Key_PageUp:
        userSet(_value + page);
        break;
    case Qt::Key_PageDown:
        userSet(_value - page);
        break;
    case Qt::Key_Home:
        userSet(_min);
        break;
    case Qt::Key_End:
        userSet(_max);
        break;
    default:
        // Other keys go to the base class and return early, so they do not count as a finished
        // change.
        View::keyPressEvent(event);
        return;
    }
    // Each handled key press is a complete gesture, so this runs even when the value was already
    // at its limit and no change was reported.
    if (_onChangeEnd)
        _onChangeEnd(_value);
    event->accept();
}

// The inverse of frame(): turns a horizontal position into a value. A pointer beyond the track is
// held at its end, so a drag may leave the widget; a quarter along the track means 0.75 from right
// to left.
void Slider::setFromX(double x)
{
    const QRectF track = trackRect();
    if (track.width() <= 0)
        return;
    double fraction = std::clamp((x - track.left()) / track.width(), 0.0, 1.0);
    if (layoutDirection() == Qt::RightToLeft)
        fraction = 1 - fraction;
    userSet(_min + fraction * (_max - _min));
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    // Set before the value moves, so a listener already sees the slider as pressed. The thumb
    // jumps to the pointer at once, without waiting for a move.
    _dragging = true;
    setFromX(event->position().x());
    // The pressed look needs a repaint even if the press did not change the value.
    update();
    // Comes after setFromX() because the bubble takes its text and place from the new value.
    syncIndicator();
    event->accept();
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (!_dragging) {
        View::mouseMoveEvent(event);
        return;
    }
    setFromX(event->position().x());
    syncIndicator();
    event->accept();
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_dragging) {
        View::mouseReleaseEvent(event);
        return;
    }
    // Cleared before syncIndicator(), which then takes the bubble away, and before the end
    // callback, so a listener finds the drag over.
    _dragging = false;
    update();
    syncIndicator();
    if (_onChangeEnd)
        _onChangeEnd(_value);
    event->accept();
}

void Slider::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    View::enterEvent(event);
}

void Slider::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    View::leaveEvent(event);
}

void Slider::focusInEvent(QFocusEvent *event)
{
    update();
    View::focusInEvent(event);
}

void Slider::focusOutEvent(QFocusEvent *event)
{
    update();
    View::focusOutEvent(event);
}

void Slider::changeEvent(QEvent *event)
{
    // Both changes affect colours or mirroring but not the value, so setValue() would not trigger
    // this repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        update();
    View::changeEvent(event);
}

/*
 * Paints a two-way switch: a pill track, a sliding thumb and two halves that carry the labels.
 * Activating the unchosen half goes through pick to the owner's callback and changes nothing by
 * itself; the owner answers with setContent, which stores the value, tells each half whether it is
 * chosen and starts the thumb. The first content appears at once, later changes of value are
 * animated. Thumb and label emphasis run on separate controllers, both made only when first
 * needed.
 */
#include "app/widgets/buttons/segmented_toggle.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/style/kit_curves.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/shapes/app_shape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Mixes each channel linearly, alpha included: t of 0 gives from, 1 gives to, and a channel going
// from 0.2 to 0.6 stands at 0.4 halfway.
QColor toggleMix(const QColor &from, const QColor &to, double t)
{
    const auto at = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(at(from.redF(), to.redF())), float(at(from.greenF(), to.greenF())),
                            float(at(from.blueF(), to.blueF())), float(at(from.alphaF(), to.alphaF())));
}

// Half the height as radius rounds the ends fully: a rect 40 high gets corners of 20.
ui::BorderRadius togglePill(const QRectF &rect)
{
    const double r = rect.height() / 2;
    return ui::BorderRadius{r, r, r, r};
}

} // namespace

SegmentedToggleHalf::SegmentedToggleHalf(SegmentedToggle *toggle, bool value, const SegmentedToggleStyle &st)
    : Control(toggle)
    , _toggle(toggle)
    , _st(st)
    , _value(value)
{
    KitAccessibility::setRole(this, QAccessible::Button);
    KitAccessibility::setSelected(this, false);
    setCursor(Qt::PointingHandCursor);
}

SegmentedToggleHalf::~SegmentedToggleHalf() = default;

// Runs from 0 for unchosen to 1 for chosen. Until a first animated change has made the controller,
// the value jumps straight to the end that _chosen names.
double SegmentedToggleHalf::emphasis() const
{
    return _emphasis ? _emphasis->value() : (_chosen ? 1.0 : 0.0);
}

void SegmentedToggleHalf::setLabel(const QString &label)
{
    if (label == _label)
        return;
    _label = label;
    setAccessibleLabel(label);
    update();
}

void SegmentedToggleHalf::setChosen(bool chosen, ui::Anim anim)
{
    // An instant call goes on even when nothing changed, so that it can snap a running animation
    // to its end.
    if (chosen == _chosen && anim == ui::Anim::animated)
        return;
    _chosen = chosen;
    KitAccessibility::setSelected(this, chosen);
    setCursor(chosen ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (anim == ui::Anim::instant) {
        if (_emphasis)
            _emphasis->setValue(chosen ? 1 : 0);
        update();
        return;
    }
    // Made at the first animated change, once the half is in its window:
    // the ticker is the window's.
    if (!_emphasis) {
        _emphasis = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.labelDuration);
        // _chosen already holds the new state, so the controller starts at the opposite, old end:
        // a newly chosen half starts at 0 and runs forward to 1, a newly unchosen one starts at 1
        // and runs back to 0.
        _emphasis->setValue(chosen ? 0 : 1);
        connect(_emphasis.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    if (chosen)
        _emphasis->forward();
    else
        _emphasis->reverse();
    update();
}

void SegmentedToggleHalf::activate()
{
    // The chosen half stands for the value already held.
    if (_chosen)
        return;
    _toggle->pick(_value);
}

void SegmentedToggleHalf::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Weight and colours share this one t, clamped so that neither leaves its two end values. With
    // weights of 500 and 700, a t of 0.5 draws the label at 600.
    const double t = std::clamp(emphasis(), 0.0, 1.0);
    const ui::Look &l = look();
    const int weight = int(std::lround(_st.weight + (_st.selectedWeight - _st.weight) * t));
    const QFont font = l.textTheme().labelLarge.withWeight(weight).font(l.textScale());
    painter.setFont(font);
    painter.setPen(toggleMix(l.color(&colour::ColorScheme::onSurfaceVariant),
                       l.color(&colour::ColorScheme::onSecondaryContainer), t));
    const QRectF box = QRectF(rect()).adjusted(_st.labelPadding, 0, -_st.labelPadding, 0);
    // Measured with the font of the current frame, since the text's width can change with its
    // weight during the animation.
    const QString shown = QFontMetricsF(font).elidedText(_label, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
    if (state().focusVisible) {
        QPen ring(l.color(&colour::ColorScheme::secondary), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width of 2, so the whole stroke stays inside the widget instead
        // of being cut at its edge.
        const QRectF edge = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.drawPath(ui::superellipsePath(edge, togglePill(edge)));
    }
}

SegmentedToggle::SegmentedToggle(std::function<void(bool)> onChanged, QWidget *parent, const SegmentedToggleStyle &st)
    : View(parent)
    , _st(st)
    , _onChanged(std::move(onChanged))
{
    // The order matters: index 0 stands for false and lies on the left, index 1 for true on the
    // right. Labels, chosen states and geometry rely on it.
    _halves = {new SegmentedToggleHalf(this, false, st), new SegmentedToggleHalf(this, true, st)};
    setFixedHeight(st.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SegmentedToggle::~SegmentedToggle() = default;

void SegmentedToggle::setContent(const SegmentedToggleContent &content)
{
    const bool first = !_shown;
    if (!first && content == _content)
        return;
    // Has to be worked out before _content is overwritten. It keeps a change of labels alone from
    // starting the thumb.
    const bool moved = content.value != _content.value;
    _content = content;
    _shown = true;
    _halves[0]->setLabel(content.labels[0]);
    _halves[1]->setLabel(content.labels[1]);
    const ui::Anim anim = first ? ui::Anim::instant : ui::Anim::animated;
    _halves[0]->setChosen(!content.value, anim);
    _halves[1]->setChosen(content.value, anim);
    if (!first && moved && !_thumb) {
        // Made at the first move, once the toggle is in its window: the
        // ticker is the window's.
        _thumb = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), _st.thumbDuration);
        // Starts the thumb where it was drawn until now, at the end of the old value, so the first
        // move slides instead of jumping.
        _thumb->setValue(content.value ? 0 : 1);
        _thumbCurve = std::make_unique<ui::CurvedAnimation>(*_thumb, kitcurves::easeOutCubic());
        connect(_thumb.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    }
    if (_thumb && moved && content.value)
        _thumb->forward();
    else if (_thumb && moved)
        _thumb->reverse();
    update();
}

double SegmentedToggle::thumbPosition() const
{
    return _thumbCurve ? _thumbCurve->value() : (_content.value ? 1.0 : 0.0);
}

// The thumb is half the inner width and travels by that same half. In a toggle of 240 by 40 with
// padding 4, the inner width is 232 and the thumb 116 wide; at position 0.5 its left edge is at 4
// + 58 = 62.
QRectF SegmentedToggle::thumbRect() const
{
    const QRectF inner = QRectF(rect()).adjusted(_st.padding, _st.padding, -_st.padding, -_st.padding);
    const double halfWidth = inner.width() / 2;
    return {inner.left() + halfWidth * thumbPosition(), inner.top(), halfWidth, inner.height()};
}

QSize SegmentedToggle::sizeHint() const
{
    return {240, _st.height};
}

QSize SegmentedToggle::minimumSizeHint() const
{
    return {2 * (_st.padding + _st.labelPadding), _st.height};
}

// Leaves _content alone, so the thumb stays put if the owner does not take up the new value.
void SegmentedToggle::pick(bool value)
{
    if (value == _content.value)
        return;
    if (_onChanged)
        _onChanged(value);
}

void SegmentedToggle::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    const QRect inner = rect().adjusted(_st.padding, _st.padding, -_st.padding, -_st.padding);
    const int firstWidth = inner.width() / 2;
    _halves[0]->setGeometry(inner.left(), inner.top(), firstWidth, inner.height());
    // The second half takes the pixel left over from an odd width: 233 splits into 116 and 117,
    // with no gap between them.
    _halves[1]->setGeometry(inner.left() + firstWidth, inner.top(), inner.width() - firstWidth, inner.height());
}

// Child widgets are painted after their parent, so the labels of the halves appear above both the
// track and the thumb.
void SegmentedToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    painter.fillPath(ui::superellipsePath(track, togglePill(track)), look().color(&colour::ColorScheme::surfaceContainerHigh));
    const QRectF thumb = thumbRect();
    painter.fillPath(ui::superellipsePath(thumb, togglePill(thumb)), look().color(&colour::ColorScheme::secondaryContainer));
}

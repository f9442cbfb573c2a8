/*
 * Draws two progress indicators, a turning shape that morphs through a loop and a linear bar. The
 * round one starts on its first show: startStep runs a spring, springTick feeds its value to the
 * painter, and stepSettled waits out the minimum step before advance picks the next shape and
 * calls startStep again. A second controller adds a steady turn on top. The linear bar ticks only
 * while it is visible, has no value and motion is not reduced; its phase becomes the painted span
 * in barSpan.
 */
#include "app/widgets/feedback/loading.h"
#include "app/widgets/style/feedback_style.h"

#include "app/widgets/style/kit_curves.h"
#include "app/widgets/accessibility/accessibility.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

double seconds(std::chrono::microseconds t)
{
    return double(t.count()) / 1e6;
}

} // namespace

const std::array<shapes::Form, defaultLoading.shapeCount> &CommonCircleLoading::shapeSequence()
{
    using shapes::Form;
    // The order matters: each form morphs into its neighbour, and the last one back into the
    // first.
    static const std::array<Form, defaultLoading.shapeCount> sequence{
        Form::softBurst, Form::cookie9, Form::pentagon, Form::pill, Form::sunny, Form::cookie4, Form::oval};
    return sequence;
}

// Built once, at the first call, and shared by all indicators. Entry i leads from form i to form i
// + 1, and the modulo makes entry 6 lead from the oval back to the soft burst. The entries are
// written out one by one, so a change of shapeCount needs a change here too.
const std::array<shapes::Morph, defaultLoading.shapeCount> &CommonCircleLoading::morphs()
{
    static const auto morphs = [] {
        const auto &sequence = shapeSequence();
        auto morphOf = [&](std::size_t i) {
            return shapes::Morph(*shapes::shape(sequence[i]),
                                 *shapes::shape(sequence[(i + 1) % defaultLoading.shapeCount]));
        };
        return std::array<shapes::Morph, defaultLoading.shapeCount>{morphOf(0), morphOf(1), morphOf(2), morphOf(3),
                                                      morphOf(4), morphOf(5), morphOf(6)};
    }();
    return morphs;
}

// Critical damping for this mass and stiffness is 2 * sqrt(200), about 28.3; 0.6 of it, about 17,
// lets the spring overshoot its end. progress() clamps that away before it reaches the shape or
// the angle.
ui::SpringDescription CommonCircleLoading::spring()
{
    return {.mass = 1, .stiffness = 200, .damping = 0.6 * 2 * std::sqrt(200.0)};
}

// Nothing moves yet: the tickers need the tree the widget is shown in, so they wait for the first
// showEvent.
CommonCircleLoading::CommonCircleLoading(QWidget *parent, Content content)
    : View(parent)
    , _content(std::move(content))
    , _spring(spring(), 0, 1, defaultLoading.springVelocity)
{
    KitAccessibility::installKitInterfaces();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

CommonCircleLoading::~CommonCircleLoading() = default;

void CommonCircleLoading::setContent(const Content &content)
{
    if (content == _content)
        return;
    _content = content;
    update();
}

double CommonCircleLoading::sideIn(QSizeF size)
{
    return std::max(0.0, std::min({defaultLoading.maxSide, size.width(), size.height()}));
}

QRectF CommonCircleLoading::indicatorRect() const
{
    const double side = sideIn(size());
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

double CommonCircleLoading::progress() const
{
    return std::clamp(_morphValue, 0.0, 1.0);
}

double CommonCircleLoading::rotationValue() const
{
    return _rotation ? _rotation->value() : 0.0;
}

double CommonCircleLoading::angle() const
{
    // In degrees: the quarter turn of this step, the quarters of finished steps and the steady
    // turn. With progress 1, offset 90 and a rotation value of 0.25 this is 90 + 90 + 90 = 270.
    return 90 * progress() + _rotationOffset + 360 * rotationValue();
}

QSize CommonCircleLoading::sizeHint() const
{
    return QSize(int(defaultLoading.maxSide), int(defaultLoading.maxSide));
}

int CommonCircleLoading::heightForWidth(int width) const
{
    return std::min(width, int(defaultLoading.maxSide));
}

void CommonCircleLoading::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    // Only the first show starts the loop; later ones unmute the tickers and go on with the step
    // in hand.
    if (!_started)
        start();
    setMuted(false);
}

void CommonCircleLoading::hideEvent(QHideEvent *event)
{
    View::hideEvent(event);
    setMuted(true);
}

// Reaches the two tickers only; a delay already queued by stepSettled is not muted here. Both are
// null before the first show.
void CommonCircleLoading::setMuted(bool muted)
{
    if (_morphTicker)
        _morphTicker->setMuted(muted);
    if (_rotation)
        _rotation->ticker().setMuted(muted);
}

void CommonCircleLoading::start()
{
    // The frame ticker is the one of the tree the indicator is shown in.
    _started = true;
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    _morphTicker = std::make_unique<ui::Ticker>(frames, [this](ui::FrameTime elapsed) { springTick(elapsed); });
    _rotation = std::make_unique<ui::AnimationController>(frames, defaultLoading.rotationPeriod);
    connect(_rotation.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    _rotation->repeat();
    // Last, because startStep uses the morph ticker made above.
    startStep();
}

// Begins one morph at progress 0. The ticker is stopped before it is started again, so the
// spring's time runs from the start of this step.
void CommonCircleLoading::startStep()
{
    _stepStart = ui::FrameTicker::of(this).now();
    _morphTicker->stop();
    _morphValue = 0;
    if (ui::reduceMotion()) {
        // The spring lands at once; the step still lasts its 650 ms.
        _morphValue = 1;
        update();
        // No time has passed since _stepStart, so stepSettled queues a delay. Without that
        // minimum, advance and startStep would call each other without end.
        stepSettled();
        return;
    }
    _morphTicker->start();
}

void CommonCircleLoading::springTick(std::chrono::microseconds elapsed)
{
    const double t = seconds(elapsed);
    if (_spring.isDone(t)) {
        // Stopped first so that no further tick settles the same step twice; the value is then set
        // to exactly 1, where the next shape begins.
        _morphTicker->stop();
        _morphValue = 1;
        update();
        stepSettled();
        return;
    }
    _morphValue = _spring.x(t);
    update();
}

void CommonCircleLoading::stepSettled()
{
    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    // A spring that settles after 400 ms waits another 250 of the 650; one that takes 700 ms goes
    // on at once.
    const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(frames.now() - _stepStart);
    if (taken >= defaultLoading.minimumStep) {
        advance();
        return;
    }
    // The delay is dropped with the indicator: a loop whose widget has
    // gone ends here without a word.
    frames.singleShot(defaultLoading.minimumStep - taken, this, [this] { advance(); });
}

void CommonCircleLoading::advance()
{
    _shapeIndex = (_shapeIndex + 1) % defaultLoading.shapeCount;
    // The offset gains the 90 degrees that progress loses by falling back to 0, so the picture
    // does not jump. At the same moment the new morph starts at the form the old one ended with.
    // The fmod keeps the offset below 360: 270 + 90 becomes 0.
    _rotationOffset = std::fmod(_rotationOffset + 90, 360.0);
    ++_steps;
    _morphValue = 0;
    update();
    startStep();
}

void CommonCircleLoading::paintFrame(QPainter &painter, const QRectF &box, int shapeIndex, double progress,
                                     double angle, const QColor &colour)
{
    const double w = std::min(box.width(), box.height());
    if (w <= 0)
        return;
    const double a = defaultLoading.fillFraction * w;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.rotate(angle);
    // The origin is the centre of the box, so the rotation turns about it. The shift comes to -a /
    // 2, which centres a path of unit size once it is scaled by a: with w 48 and a 36 it is -24 +
    // 6 = -18.
    painter.translate(-w / 2 + (w - a) / 2, -w / 2 + (w - a) / 2);
    painter.scale(a, a);
    painter.fillPath(morphs()[std::size_t(shapeIndex % defaultLoading.shapeCount)].path(std::clamp(progress, 0.0, 1.0)),
                     colour);
    painter.restore();
}

void CommonCircleLoading::paintEvent(QPaintEvent *)
{
    const QRectF box = indicatorRect();
    if (box.width() <= 0)
        return;
    QPainter painter(this);
    const QColor colour = _content.color.value_or(look().color(&colour::ColorScheme::primary));
    paintFrame(painter, box, _shapeIndex, progress(), angle(), colour);
}

LinearProgressBar::LinearProgressBar(QWidget *parent, LinearProgressContent content)
    : View(parent)
    , _content(std::move(content))
{
    KitAccessibility::installKitInterfaces();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

LinearProgressBar::~LinearProgressBar() = default;

void LinearProgressBar::setContent(const LinearProgressContent &content)
{
    if (content == _content)
        return;
    const bool heightChanged = content.height != _content.height;
    const bool valueChanged = content.value != _content.value;
    _content = content;
    // Sent after _content is replaced, so a reader that asks back meets the new value. It is given
    // in percent, 0.42 as 42; a change to no value sends nothing.
    if (valueChanged && content.value && KitAccessibility::isActive()) {
        QAccessibleValueChangeEvent event(this, std::clamp(*content.value, 0.0, 1.0) * 100);
        KitAccessibility::notify(&event);
    }
    if (heightChanged)
        updateGeometry();
    // Reads _content.value, so it must follow the assignment: gaining a value stops the ticker,
    // losing it starts the ticker if the bar is visible.
    updateRunning();
    update();
}

// Start and end of the bar as shares of the track. A known value runs from 0; without one, reduced
// motion gives a still piece in the middle.
std::pair<double, double> LinearProgressBar::barSpan() const
{
    if (_content.value)
        return {0.0, std::clamp(*_content.value, 0.0, 1.0)};
    if (ui::reduceMotion())
        return {0.3, 0.7};
    // The head runs ahead over the first 70 % of the cycle, the tail
    // follows over the last 70 %.
    const double head = kitcurves::legacy()(std::clamp(_phase / 0.7, 0.0, 1.0));
    // At phase 0.3 the tail is still at 0 while the head has done 0.3 / 0.7 = 0.43 of its way,
    // before easing. At 0.85 the head has arrived and the tail is at 0.79. Both ends of the cycle
    // give an empty span, so the wrap does not show.
    const double tail = kitcurves::legacy()(std::clamp((_phase - 0.3) / 0.7, 0.0, 1.0));
    return {tail, head};
}

bool LinearProgressBar::isRunning() const
{
    return _ticker && _ticker->isTicking();
}

QSize LinearProgressBar::sizeHint() const
{
    return QSize(120, int(std::ceil(_content.height)));
}

int LinearProgressBar::heightForWidth(int) const
{
    return int(std::ceil(_content.height));
}

void LinearProgressBar::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    updateRunning();
}

void LinearProgressBar::hideEvent(QHideEvent *event)
{
    View::hideEvent(event);
    // Qt has already cleared the visible state when this event arrives, so the check of
    // isVisible() stops the ticker.
    updateRunning();
}

void LinearProgressBar::updateRunning()
{
    const bool run = !_content.value && isVisible() && !ui::reduceMotion();
    if (!run) {
        if (_ticker)
            _ticker->stop();
        return;
    }
    if (!_ticker) {
        _ticker = std::make_unique<ui::Ticker>(ui::FrameTicker::of(this), [this](ui::FrameTime elapsed) {
            // The remainder is taken in whole ticks before dividing, which keeps the phase below
            // 1. For a cycle of 2 s, 5 s elapsed leave 1 s, so 0.5.
            _phase = double(elapsed.count() % std::chrono::duration_cast<ui::FrameTime>(defaultLoading.cycle).count())
                     / double(std::chrono::duration_cast<ui::FrameTime>(defaultLoading.cycle).count());
            update();
        });
    }
    // Repeated calls must not restart a running ticker, or the bar would jump back to the start of
    // its cycle.
    if (!_ticker->isActive())
        _ticker->start();
}

void LinearProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The hint rounds a fractional height up, so the track is centred in what the widget got and
    // never taller than it.
    const double h = std::min<double>(_content.height, height());
    const QRectF track(0, (height() - h) / 2, width(), h);
    const ui::AppShape pill = ui::AppShape::all(1000);
    pill.fill(painter, track, _content.trackColor.value_or(look().color(&colour::ColorScheme::secondaryContainer)));
    const auto [from, to] = barSpan();
    // A value of 0 leaves just the track.
    if (to <= from)
        return;
    // The bar runs from the start of the line: mirrored right to left.
    const double start = isRightToLeft() ? track.right() - to * track.width() : track.left() + from * track.width();
    const QRectF bar(start, track.top(), (to - from) * track.width(), h);
    pill.fill(painter, bar, _content.color.value_or(look().color(&colour::ColorScheme::primary)));
}

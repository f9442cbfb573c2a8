/*
 * Plays transitions on grabbed pictures while the live child is hidden. Switcher grabs the leaving
 * and the arriving content, runs one controller down and one up, and has its paintEvent() pass
 * their eased values to the paint function of its Kind; finish() then drops the pictures and shows
 * the live child. EnterBox does the same with one picture and one controller, started by the first
 * show, and asks its subclass for the look through paintAt(). Both draw through
 * paintChildSnapshot(), so the subclasses only supply curves, alignment and the look at a given
 * progress.
 */
#include "app/widgets/boxes/fade_box.h"
#include "app/widgets/style/boxes_style.h"

#include "app/widgets/style/kit_curves.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/ui_navigation.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Runs a controller on its own length even while motion is reduced, for
// the transitions that keep theirs.
template <class F>
void runKeepingLength(bool keep, F run)
{
    // The scope lasts until the end of this block, so the animations have to be started inside
    // `run`, not after it.
    if (keep) {
        ui::MotionScope motion(false);
        run();
    } else {
        run();
    }
}

} // namespace

void paintChildSnapshot(QPainter &painter, const QPixmap &pixmap, const QRectF &target, const ChildPaint &look)
{
    if (pixmap.isNull() || look.opacity <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Curves that overshoot can hand in an opacity above 1, which is cut here; values of 0 and
    // below have already returned.
    painter.setOpacity(painter.opacity() * std::clamp(look.opacity, 0.0, 1.0));
    // The origin moves to the centre of the target plus the offset before turning and scaling, so
    // both act about the centre and the offset itself is neither turned nor scaled.
    painter.translate(target.center() + look.offset);
    if (look.turns != 0)
        painter.rotate(look.turns * 360);
    if (look.scale != 1)
        painter.scale(look.scale, look.scale);
    // The source rectangle counts the pixmap's own pixels and the target logical ones, so a
    // high-density picture fits, and one grabbed at another size is stretched to the target.
    painter.drawPixmap(QRectF(-target.width() / 2, -target.height() / 2, target.width(), target.height()), pixmap,
                       QRectF(pixmap.rect()));
    painter.restore();
}

Switcher::Switcher(Kind kind, QWidget *parent)
    : View(parent)
    , _kind(std::move(kind))
{
}

Switcher::~Switcher() = default;

bool Switcher::isSwitching() const
{
    // The incoming controller alone decides; the outgoing one starts with it and has the same
    // length.
    return _inController && _inController->isRunning();
}

// Where the child lies at rest, which is also where its picture is painted. The size starts from
// the hint, or from the current size if there is no valid hint, and is cut to the box; an
// expanding policy then fills that axis.
QRect Switcher::childRect(QWidget *child) const
{
    QSize size = child->sizeHint();
    if (!size.isValid())
        size = child->size();
    size = size.expandedTo(child->minimumSize()).boundedTo(child->maximumSize()).boundedTo(this->size());
    const QSizePolicy policy = child->sizePolicy();
    if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag)
        size.setWidth(width());
    // Asked after the width is settled, since the height depends on it. A result of 0 or less
    // keeps the height found so far.
    if (child->hasHeightForWidth()) {
        if (const int h = child->heightForWidth(size.width()); h > 0)
            size.setHeight(std::min(height(), h));
    }
    if (policy.verticalPolicy() & QSizePolicy::ExpandFlag)
        size.setHeight(height());
    // The child's own limits have the last word over the box: in a box 100 px wide, a child with
    // minimum width 120 gets 120 and, centred, starts at x = -10. The last step keeps a negative
    // size out.
    size = size.expandedTo(child->minimumSize()).boundedTo(child->maximumSize()).expandedTo(QSize(0, 0));
    // Follows the layout direction, so a left alignment becomes right in a right-to-left layout.
    return QStyle::alignedRect(layoutDirection(), _kind.alignment, size, rect());
}

void Switcher::setChild(QWidget *child, const QString &key)
{
    // The current child passed again with another key changes nothing, not even the stored
    // identity.
    if (child == _child || !child)
        return;
    // typeid on the dereferenced pointer gives the dynamic type, so two subclasses count as
    // different even when both arrive as QWidget pointers.
    const Identity identity{typeid(*child), key};
    QPointer<QWidget> old = _child;
    child->setParent(this);
    _child = child;

    const bool same = _identity && *_identity == identity;
    _identity = identity;
    const auto duration = _kind.followsReduceMotion ? ui::motionDuration(_kind.duration) : _kind.duration;
    // No transition for an equal identity, a first child, a zero length or a box that is not
    // visible. A run already under way is not cut short by this path; only its incoming picture
    // changes.
    if (same || !old || duration <= std::chrono::milliseconds(0) || !isVisible()) {
        child->setGeometry(childRect(child));
        if (isSwitching()) {
            // The run goes on with the new child's picture.
            child->hide();
            _incoming = snapshotOf(child);
        } else {
            finish();
        }
        delete old.data();
        updateGeometry();
        return;
    }

    // What is painted now leaves: the old child, or the picture of a run
    // that has not ended.
    if (isSwitching()) {
        // Grabbed before the pictures and controllers that paintEvent() reads are replaced below.
        // A run fills the box with two pictures, so the whole box is the outgoing rectangle.
        _outgoing = snapshotOf(this);
        _outgoingRect = rect();
    } else {
        _outgoing = snapshotOf(old);
        _outgoingRect = old->geometry();
    }
    // The old child is deleted within this call, after its picture is taken, so callers must not
    // keep using it.
    delete old.data();
    // Laid out before it is grabbed, so the picture has the final size; hidden so that the live
    // child does not show over its own transition.
    child->setGeometry(childRect(child));
    child->hide();
    _incoming = snapshotOf(child);

    ui::FrameTicker &frames = ui::FrameTicker::of(this);
    // The curved animations are built on the controllers, so they go before the controllers they
    // refer to are replaced.
    _in.reset();
    _out.reset();
    _inController = std::make_unique<ui::AnimationController>(frames, _kind.duration);
    _outController = std::make_unique<ui::AnimationController>(frames, _kind.duration);
    // The outgoing side starts at 1 and is reversed to 0, which is why paint functions can treat 1
    // as fully present for both children.
    _outController->setValue(1);
    _in = std::make_unique<ui::CurvedAnimation>(*_inController, _kind.inCurve, _kind.outCurve);
    _out = std::make_unique<ui::CurvedAnimation>(*_outController, _kind.inCurve, _kind.outCurve);
    // One repaint per step serves both pictures, as the two controllers run side by side; the end
    // of the incoming one ends the transition.
    connect(_inController.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    connect(_inController.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::completed)
            finish();
    });
    runKeepingLength(!_kind.followsReduceMotion, [this] {
        _outController->reverse();
        _inController->forward();
    });
    updateGeometry();
    update();
}

void Switcher::finish()
{
    // Also reached from setChild() before any transition has run, when there is no controller yet.
    if (_inController)
        _inController->stop();
    _outgoing = QPixmap();
    _incoming = QPixmap();
    if (_child) {
        _child->setGeometry(childRect(_child));
        _child->show();
    }
    update();
}

QSize Switcher::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

int Switcher::heightForWidth(int width) const
{
    return childHeightForWidth(_child, width);
}

void Switcher::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    // During a run this moves the hidden child too, and the incoming picture, painted into
    // childRect(), follows the new size; the outgoing one keeps the rectangle it was grabbed with.
    if (_child)
        _child->setGeometry(childRect(_child));
}

void Switcher::paintEvent(QPaintEvent *)
{
    // At rest the live child paints itself and the box adds nothing.
    if (!isSwitching())
        return;
    QPainter painter(this);
    paintChildSnapshot(painter, _outgoing, _outgoingRect, _kind.paint(_out->value(), false));
    if (_child)
        paintChildSnapshot(painter, _incoming, childRect(_child), _kind.paint(_in->value(), true));
}

FadeBox::FadeBox(QWidget *parent, Qt::Alignment alignment)
    : Switcher(Kind{.duration = defaultFadeBox.switchDuration,
                    .inCurve = kitcurves::easeOut(),
                    .outCurve = kitcurves::easeIn(),
                    .alignment = alignment,
                    .paint = [](double t, bool) { return ChildPaint{.opacity = t}; }},
               parent)
{
}

FadeThroughBox::FadeThroughBox(QWidget *parent, Qt::Alignment alignment)
    : Switcher(Kind{.duration = defaultFadeBox.switchDuration,
                    .inCurve = ui::curves::linear,
                    .outCurve = ui::curves::linear,
                    .alignment = alignment,
                    .paint =
                        [](double t, bool incoming) {
                            // The outgoing child is gone after the first 30 %;
                            // the incoming one waits for it, then grows in.
                            if (!incoming)
                                return ChildPaint{.opacity = 1 - kitcurves::legacyAccelerate()(std::min(1.0, (1 - t) / 0.3))};
                            // The incoming child's value rises from 0, so below 0.3, the first 90
                            // ms of 300, it stays unseen at its starting size.
                            if (t < 0.3)
                                return ChildPaint{.opacity = 0, .scale = 0.92};
                            // Stretches the remaining 70 % to a full 0 to 1: t = 0.65 gives 0.35 /
                            // 0.7 = 0.5 before easing.
                            const double d = kitcurves::legacyDecelerate()((t - 0.3) / 0.7);
                            return ChildPaint{.opacity = d, .scale = lerp(0.92, 1, d)};
                        }},
               parent)
{
}

// The back curves leave the range 0 to 1. A value of 1.1 paints at scale 1.06 with opacity cut to
// 1; a value of -0.1 paints nothing, as its opacity is negative.
FadeScaleBox::FadeScaleBox(QWidget *parent)
    : Switcher(Kind{.duration = defaultFadeBox.switchDuration,
                    .followsReduceMotion = false,
                    .inCurve = kitcurves::easeInBack(),
                    .outCurve = kitcurves::easeOutBack(),
                    .alignment = Qt::AlignRight | Qt::AlignVCenter,
                    .paint = [](double t, bool) { return ChildPaint{.opacity = t, .scale = 0.4 + 0.6 * t}; }},
               parent)
{
}

FadeRotationScaleBox::FadeRotationScaleBox(QWidget *parent)
    : Switcher(Kind{.duration = defaultFadeBox.switchDuration,
                    .followsReduceMotion = false,
                    .inCurve = kitcurves::easeOutBack(),
                    .outCurve = kitcurves::easeInBack(),
                    .alignment = Qt::AlignCenter,
                    .paint =
                        [](double t, bool) {
                            // At t = 0.5 this is opacity 0.8, scale 0.5 and 0.9 of a turn, or 324
                            // degrees. At t = 1 the turn is a full one, so the picture ends
                            // upright and matches the live child.
                            return ChildPaint{.opacity = 0.6 + 0.4 * t, .scale = t, .turns = 0.8 + 0.2 * t};
                        }},
               parent)
{
}

EnterBox::EnterBox(std::chrono::milliseconds duration, QWidget *parent)
    : View(parent)
    , _controller(std::make_unique<ui::AnimationController>(ui::FrameTicker::global(), duration))
{
}

EnterBox::~EnterBox() = default;

bool EnterBox::isEntering() const
{
    return _controller->isRunning();
}

void EnterBox::setChild(QWidget *child)
{
    if (!adoptChild(_child, child, this))
        return;
    // A child that arrives during the entrance takes over the rest of the run as a picture and is
    // shown by finish().
    if (isEntering()) {
        child->hide();
        _snapshot = snapshotOf(child);
    } else {
        child->show();
    }
    updateGeometry();
}

void EnterBox::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    if (!_started)
        start();
}

void EnterBox::start()
{
    // Set before the early return below, so an entrance that is skipped counts as played and later
    // shows do not start it.
    _started = true;
    // A box first shown while its page still slides in shows its end: the
    // entrance would play unseen under the route's own motion.
    if (ui::reduceMotion() || ui::isRouteArriving(this)) {
        _controller->setValue(1);
        return;
    }
    // The frame ticker is the one of the tree the box is shown in.
    const auto duration = _controller->duration();
    // Replaces the constructor's controller but keeps its length, so a reference obtained from
    // controller() before this point must not be kept.
    _controller = std::make_unique<ui::AnimationController>(ui::FrameTicker::of(this), duration);
    connect(_controller.get(), &ui::Animation::valueChanged, this, [this] { update(); });
    connect(_controller.get(), &ui::Animation::statusChanged, this, [this](ui::AnimationStatus status) {
        if (status == ui::AnimationStatus::completed)
            finish();
    });
    // Laid out, grabbed, then hidden, in this order, so the picture has the size of the box.
    // Without a child the run still goes on, and the empty picture paints nothing.
    if (_child) {
        _child->setGeometry(rect());
        _snapshot = snapshotOf(_child);
        _child->hide();
    }
    _controller->forward();
}

void EnterBox::finish()
{
    _snapshot = QPixmap();
    if (_child)
        _child->show();
    update();
}

QSize EnterBox::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

int EnterBox::heightForWidth(int width) const
{
    return childHeightForWidth(_child, width);
}

void EnterBox::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

void EnterBox::paintEvent(QPaintEvent *)
{
    if (!isEntering())
        return;
    QPainter painter(this);
    // Painted into the current rectangle, so a resize during the entrance stretches the picture
    // along with the box.
    paintChildSnapshot(painter, _snapshot, rect(), paintAt(_controller->value()));
}

FadeScaleEnterBox::FadeScaleEnterBox(QWidget *parent)
    : EnterBox(defaultFadeBox.enterDuration, parent)
{
}

ChildPaint FadeScaleEnterBox::paintAt(double t) const
{
    const double a = kitcurves::easeInOut()(t);
    // Opacity is complete when the eased value reaches 0.3, while the scale goes on from 0.7 to 1:
    // at a = 0.15 the child is already half opaque.
    return ChildPaint{.opacity = ui::curves::interval(0, 0.3)(a), .scale = lerp(0.7, 1, kitcurves::legacyDecelerate()(a))};
}

// The controller runs for the delay and the motion together, and `_animation` holds 0 until the
// delay is over. With a delay of 100 ms and 300 ms of motion the interval starts at 100 / 400 =
// 0.25, so t = 0.625 is halfway through the motion.
FadeSlideEnterBox::FadeSlideEnterBox(std::chrono::milliseconds delay, double offset, Qt::Orientation axis,
                                     QWidget *parent)
    : EnterBox(delay + defaultFadeBox.enterDuration, parent)
    , _offset(offset)
    , _axis(axis)
{
    // The visible motion always takes the last 300 ms.
    if (delay <= std::chrono::milliseconds(0))
        _animation = ui::curves::linear;
    else
        _animation
            = ui::curves::interval(double(delay.count()) / double((delay + defaultFadeBox.enterDuration).count()), 1);
}

namespace fadeslideenter {

// The picture at `a`, the visible motion's own progress.
ChildPaint paintOf(double a, double distance, Qt::Orientation axis)
{
    // The distance still to go: with 20 px and an eased value of 0.75, 5 px remain. Negative x
    // starts left of the resting place, positive y below it.
    const double left = distance * (1 - kitcurves::emphasizedDecelerate()(a));
    const QPointF offset = axis == Qt::Horizontal ? QPointF(-left, 0) : QPointF(0, left);
    return ChildPaint{.opacity = ui::curves::interval(0, 0.25)(a), .offset = offset};
}

} // namespace fadeslideenter

ChildPaint FadeSlideEnterBox::paintAt(double t) const
{
    return fadeslideenter::paintOf(_animation(t), _offset, _axis);
}

// Gives the look from elapsed time alone, with no box or controller, through the same paintOf() as
// paintAt().
ChildPaint FadeSlideEnterBox::paintAfter(std::chrono::microseconds elapsed, std::chrono::milliseconds delay,
                                         double offset, Qt::Orientation axis)
{
    const double start = double(std::chrono::microseconds(std::max(delay, std::chrono::milliseconds(0))).count());
    const double length = double(std::chrono::microseconds(defaultFadeBox.enterDuration).count());
    // All three values are in microseconds. With a delay of 100 ms, 250 ms elapsed gives (250000 -
    // 100000) / 300000 = 0.5. The clamp holds the first picture, at opacity 0, during the delay
    // and the resting one after the end.
    const double a = std::clamp((double(elapsed.count()) - start) / length, 0.0, 1.0);
    return fadeslideenter::paintOf(a, offset, axis);
}

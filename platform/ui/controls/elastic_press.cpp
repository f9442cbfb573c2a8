/*
 * Makes a control swell and follow the pointer while the left button is held. The event filter
 * turns presses, moves and releases into spring targets; spring changes reach motionChanged(),
 * which renders the control into a pixmap and asks for a repaint. That paint is then taken by the
 * filter and drawn from the pixmap through the current transform. The springs are made at the
 * first press and kept, so move() and release() need an earlier press(), which the checks of
 * _pressed ensure.
 */
#include "platform/ui/controls/elastic_press.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/spring_motion.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The largest pull, as a share of the control's shortest side.
constexpr double pullLimitShare = 0.21875;

} // namespace

QTransform pressTransform(QSizeF size, double lift, QPointF pull)
{
    const double width = size.width();
    const double height = size.height();
    if (width <= 0 || height <= 0)
        return {};
    // At full lift a 200 by 40 box grows by 16 / 200 = 0.08 of its size. A 40 by 40 box would get
    // 0.4 and is held to 0.25.
    const double growth = std::min(16 / std::max(width, height), 0.25);
    const double sx = (1 + std::abs(pull.x()) / width * 0.5) * (1 + lift * growth);
    const double sy = (1 + lift * growth) * (1 + std::abs(pull.y()) / height * 0.5);
    const double cx = width / 2;
    const double cy = height / 2;
    // The offset keeps the centre in place before the pull is added: at width 200 and sx 1.08 it
    // is 100 * -0.08 = -8, so the box gains 8 pixels on either side.
    return QTransform(sx, 0, 0, sy, cx * (1 - sx) + pull.x(), cy * (1 - sy) + pull.y());
}

ElasticPress::ElasticPress(QWidget *control, FrameTicker *frames)
    : QObject(control)
    , _control(control)
    , _frames(frames)
{
    control->installEventFilter(this);
}

ElasticPress::~ElasticPress() = default;

void ElasticPress::setEnabled(bool enabled)
{
    _enabled = enabled;
    // Disabling in the middle of a press lets the control settle instead of leaving it swollen.
    if (!enabled && _pressed)
        release();
}

double ElasticPress::lift() const
{
    return _lift ? _lift->value() : 0.0;
}

QPointF ElasticPress::pull() const
{
    return _pullX ? QPointF(_pullX->value(), _pullY->value()) : QPointF();
}

bool ElasticPress::isTransformed() const
{
    return _control->width() > 0 && _control->height() > 0 && (lift() != 0 || pull() != QPointF());
}

QTransform ElasticPress::transform() const
{
    return pressTransform(_control->size(), lift(), pull());
}

void ElasticPress::ensureSprings()
{
    if (_lift)
        return;
    FrameTicker &frames = _frames ? *_frames : FrameTicker::of(_control);
    _lift = std::make_unique<Spring>(frames);
    _pullX = std::make_unique<Spring>(frames);
    _pullY = std::make_unique<Spring>(frames);
    for (Spring *spring : {_lift.get(), _pullX.get(), _pullY.get()})
        connect(spring, &Spring::changed, this, &ElasticPress::motionChanged);
}

void ElasticPress::press(QPointF at)
{
    ensureSprings();
    _pressed = true;
    _origin = at;
    _lift->springTo(liftSpring(), 1);
}

void ElasticPress::move(QPointF at)
{
    const QPointF d = at - _origin;
    // Both axes share the limit of the shorter side: a 200 by 32 control gets 0.21875 * 32 = 7
    // pixels.
    const double limit = pullLimitShare * std::min(_control->width(), _control->height());
    _pullX->springTo(trackSpring(), rubberBand(d.x(), limit));
    _pullY->springTo(trackSpring(), rubberBand(d.y(), limit));
}

void ElasticPress::release()
{
    _pressed = false;
    for (Spring *spring : {_lift.get(), _pullX.get(), _pullY.get()})
        spring->springTo(settleSpring(), 0);
}

void ElasticPress::motionChanged()
{
    if (isTransformed()) {
        renderSnapshot();
    } else {
        // Back at rest the pixmap is dropped, and the control's own paintEvent draws again.
        _snapshot = QPixmap();
        _snapshotFresh = false;
    }
    _control->update();
}

void ElasticPress::renderSnapshot()
{
    const qreal ratio = _control->devicePixelRatioF();
    // The pixmap is sized in device pixels, so a 100 by 40 control at ratio 1.5 needs 150 by 60.
    if (_snapshot.size() != _control->size() * ratio) {
        _snapshot = QPixmap(_control->size() * ratio);
        _snapshot.setDevicePixelRatio(ratio);
    }
    _snapshot.fill(Qt::transparent);
    // render() sends the control a paint event that passes through this filter too. The flag lets
    // it through to the control; otherwise the snapshot would be painted from itself.
    _rendering = true;
    _control->render(&_snapshot);
    _rendering = false;
    _snapshotFresh = true;
}

// Paints the last snapshot through the transform. A paint that did not
// follow a new snapshot (the control changed itself) paints the old one and
// asks for a fresh one, so the control's own changes show a frame later.
bool ElasticPress::paintTransformed()
{
    if (!isTransformed() || _snapshot.isNull())
        return false;
    QPainter painter(_control);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform());
    painter.drawPixmap(0, 0, _snapshot);
    // The refresh is queued because the control can't be rendered again from inside its own paint,
    // and the flag keeps it to one at a time. By the time it runs the springs may be at rest,
    // hence the second check.
    if (!_snapshotFresh && !_refreshQueued) {
        _refreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _refreshQueued = false;
                if (isTransformed()) {
                    renderSnapshot();
                    _control->update();
                }
            },
            Qt::QueuedConnection);
    }
    // Used up by this paint. renderSnapshot() sets it again before a requested repaint, so a
    // refresh does not queue another one.
    _snapshotFresh = false;
    return true;
}

bool ElasticPress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _control)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (_enabled && !_pressed && mouse->button() == Qt::LeftButton)
            press(mouse->position());
        break;
    }
    case QEvent::MouseMove:
        if (_pressed)
            move(static_cast<QMouseEvent *>(event)->position());
        break;
    case QEvent::MouseButtonRelease:
        if (_pressed && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            release();
        break;
    case QEvent::Hide:
    case QEvent::TouchCancel:
        if (_pressed)
            release();
        break;
    case QEvent::Paint:
        // True keeps the paint from the control, whose snapshot has been drawn instead.
        return !_rendering && paintTransformed();
    default:
        break;
    }
    return false;
}

} // namespace ui

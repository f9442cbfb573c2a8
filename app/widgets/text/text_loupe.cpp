#include "app/widgets/text/text_loupe.h"
#include "app/widgets/style/text_widgets_style.h"

#include "platform/ui/motion/animation.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_shadow.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/window_overlay.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace textloupe {

const ui::Curve &easeOut()
{
    static const ui::Curve curve = ui::curves::cubic(0, 0, 0.58, 1);
    return curve;
}

ui::BoxShadow lensShadow()
{
    return {QColor(0, 0, 0, 25), QPointF(0, 0), 11, 0.2};
}

Placement place(const MagnifierInfo &info, double screenWidth)
{
    const double cy = info.caretRect.center().y();
    const double gx = info.gesturePosition.x();
    const double gy = info.gesturePosition.y();
    const double lineY = std::max(cy, cy - (cy - gy) / 10);
    const double left = std::clamp(gx - defaultTextLoupe.lensWidth / 2, defaultTextLoupe.screenMargin,
                                   std::max(defaultTextLoupe.screenMargin,
                                            screenWidth - defaultTextLoupe.screenMargin - defaultTextLoupe.lensWidth));
    return {QPointF(left, lineY - defaultTextLoupe.lensHeight - defaultTextLoupe.lift), cy - lineY};
}

} // namespace textloupe

void MagnifierInfoNotifier::set(const MagnifierInfo &info)
{
    if (info == _value)
        return;
    _value = info;
    emit changed();
}

TextLoupe::TextLoupe(QWidget *editor, MagnifierController &controller, MagnifierInfoNotifier &info, QColor borderColor)
    : _editor(editor)
    , _controller(&controller)
    , _info(&info)
    , _border(borderColor)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    ui::FrameTicker &frames = ui::FrameTicker::of(editor);
    _inOut = std::make_unique<ui::AnimationController>(frames, defaultTextLoupe.inOut);
    _move = std::make_unique<ui::AnimationController>(frames, defaultTextLoupe.ease);
    _move->setValue(1);
    connect(_inOut.get(), &ui::Animation::valueChanged, this, [this] { place(); });
    connect(_move.get(), &ui::Animation::valueChanged, this, [this] { place(); });
    connect(&info, &MagnifierInfoNotifier::changed, this, [this] {
        if (_controller && !_controller->shown()) {
            _controller->cancelHide();
            _inOut->forward();
        }
        reposition();
    });
    _placement = textloupe::place(info.value(), editor && editor->window() ? editor->window()->width() : 0);
    _from = _placement.topLeft;
    _inOut->forward();
    controller.setAnimation(_inOut.get());
    reposition();
}

TextLoupe::~TextLoupe()
{
    if (_controller && _controller->animation() == _inOut.get())
        _controller->setAnimation(nullptr);
}

double TextLoupe::shown() const
{
    return textloupe::easeOut()(_inOut->value());
}

QPointF TextLoupe::easedTopLeft() const
{
    const double t = textloupe::easeOut()(_move->value());
    return _from + (_placement.topLeft - _from) * t;
}

QRectF TextLoupe::lensRect() const
{
    const QPointF p = easedTopLeft() + QPointF(0, (1 - shown()) * defaultTextLoupe.lift);
    return {p, QSizeF(defaultTextLoupe.lensWidth, defaultTextLoupe.lensHeight)};
}

void TextLoupe::reposition()
{
    if (!_info || !_editor)
        return;
    const double width = _editor->window()->width();
    const textloupe::Placement next = textloupe::place(_info->value(), width);
    if (next.topLeft != _placement.topLeft) {
        _from = easedTopLeft();
        _placement = next;
        _move->setValue(0);
        _move->forward();
    } else {
        _placement = next;
    }
    // The crop around the focus: the caret's line sits at the lens's centre.
    const QSizeF source(defaultTextLoupe.lensWidth / defaultTextLoupe.magnification,
                        defaultTextLoupe.lensHeight / defaultTextLoupe.magnification);
    const QPointF focus(_placement.topLeft.x() + defaultTextLoupe.lensWidth / 2,
                        _placement.topLeft.y() + defaultTextLoupe.lensHeight / 2 + _placement.focalOffset
                            + defaultTextLoupe.lensHeight / 2 + defaultTextLoupe.lift);
    const QRectF inWindow(focus - QPointF(source.width() / 2, source.height() / 2), source);
    QWidget *window = _editor->window();
    const QRect inEditor = QRectF(_editor->mapFrom(window, inWindow.topLeft().toPoint()), source).toAlignedRect();
    _crop = _editor->grab(inEditor);
    place();
}

void TextLoupe::lookChanged()
{
    reposition();
}

void TextLoupe::place()
{
    const QRectF lens = lensRect();
    const int room = defaultTextLoupe.room;
    setGeometry(QRectF(lens.left() - room, lens.top() - room, lens.width() + 2 * room, lens.height() + 2 * room)
                    .toAlignedRect());
    update();
}

void TextLoupe::paintEvent(QPaintEvent *)
{
    const double v = shown();
    if (v <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(v);
    const QRectF lens = lensRect().translated(-QPointF(geometry().topLeft()));
    const QPainterPath stadium = superellipsePath(lens, AppRadius::all(1000));
    const ui::BoxShadow shadow = textloupe::lensShadow();
    {
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(QRectF(rect()));
        outside.addPath(stadium);
        painter.save();
        painter.setClipPath(outside);
        ui::paintBoxShadow(painter, lens, 1000, shadow);
        painter.restore();
    }
    painter.save();
    painter.setClipPath(stadium);
    painter.fillPath(stadium, palette().base());
    if (!_crop.isNull())
        painter.drawPixmap(lens, _crop, QRectF(QPointF(0, 0), QSizeF(_crop.size()) / _crop.devicePixelRatio()));
    painter.restore();
    QPen pen(_border, 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(superellipsePath(lens.adjusted(1, 1, -1, -1), AppRadius::all(1000)));
}

MagnifierController::~MagnifierController()
{
    _animation = nullptr;
    delete _loupe.data();
}

bool MagnifierController::shown() const
{
    return _loupe && !_hiding;
}

TextLoupe *MagnifierController::show(QWidget *editor, MagnifierInfoNotifier &info, QColor borderColor)
{
    _hiding = false;
    if (_loupe) {
        if (_animation)
            _animation->forward();
        return _loupe;
    }
    auto *loupe = new TextLoupe(editor, *this, info, borderColor);
    ui::WindowOverlay::of(editor).insert(loupe, editor, {.takesPointer = false});
    _loupe = loupe;
    return loupe;
}

void MagnifierController::hide()
{
    if (!_loupe || _hiding)
        return;
    _hiding = true;
    if (_animation)
        _animation->reverse();
}

void MagnifierController::cancelHide()
{
    _hiding = false;
}

void MagnifierController::setAnimation(ui::AnimationController *animation)
{
    if (_animation == animation)
        return;
    _animation = animation;
    if (!animation)
        return;
    connect(animation, &ui::Animation::statusChanged, this, [this, animation](ui::AnimationStatus status) {
        if (status != ui::AnimationStatus::dismissed || !_hiding || _animation != animation || !_loupe)
            return;
        TextLoupe *loupe = _loupe;
        _loupe = nullptr;
        _animation = nullptr;
        _hiding = false;
        // Deleted after the signal: the loupe owns the animation that sends it.
        loupe->hide();
        loupe->deleteLater();
    });
}

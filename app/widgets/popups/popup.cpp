/*
 * Draws and runs a popup that grows out of an anchor rectangle and shrinks back into it. The route
 * builds a stage as its content; the stage places the popup box, keeps an image of the content
 * and, on each tick of the route's animation, chooses between painting a morph frame and showing
 * the live widget. The frame gathers the curved animation values, colours and images, and the
 * popupmorph functions turn it into geometry and paint without touching the widgets. Outside
 * clicks on a modal popup are handled by the stage's mouse events, those on a non-modal one by an
 * application-wide event filter that the route installs after it is pushed. The anchor, box and
 * image must exist before a frame makes sense, so the first layout comes before the first visible
 * morph.
 */
#include "app/widgets/popups/popup.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/boxes/snapshot.h"
#include "platform/ui/shapes/app_shape.h"
#include "platform/ui/shapes/box_blur.h"
#include "platform/ui/look/colors.h"
#include "platform/ui/motion/curved_animation.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/keyboard_inset.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/motion/popup_springs.h"
#include "platform/ui/scope/scopes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace popupdraw {

constexpr const char *kSurfaceFillProperty = "larkmoorSurfaceFill";

// Does not clamp `t`, so a spring that overshoots carries the value past its end: from 40 to 200
// at 1.05 gives 208. Callers that can't bear a negative size clamp the result themselves.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Mixes each channel without premultiplying, so a transparent black source turning white passes
// through a half-transparent grey at 0.5. `t` should lie in 0 to 1, since QColor's float channels
// have a limited range; paint passes its clamped grow value.
QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    return QColor::fromRgbF(float(lerp(x.redF(), y.redF(), t)), float(lerp(x.greenF(), y.greenF(), t)),
                            float(lerp(x.blueF(), y.blueF(), t)), float(lerp(x.alphaF(), y.alphaF(), t)));
}

QColor withAlphaFactor(QColor color, double factor)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

// One pad serves all four sides: a Gaussian has all but vanished three sigmas out, and the full
// length of the offset is added whatever its direction. The larger shadow decides.
double shadowPad(const std::array<ui::BoxShadow, 2> &shadows)
{
    double pad = 0;
    for (const ui::BoxShadow &s : shadows)
        pad = std::max(pad, 3 * ui::blurSigma(s.blurRadius) + std::hypot(s.offset.x(), s.offset.y()));
    return pad;
}

// The content widget is larger than the box by its margins, and so is its snapshot. With a box of
// 200 by 100 and margins of 10, the image belongs at (-10, -10) with a size of 220 by 120.
QRectF contentImageRect(const PopupMorphFrame &frame)
{
    const QMargins &m = frame.margins;
    return {-double(m.left()), -double(m.top()), frame.popup.width() + m.left() + m.right(),
            frame.popup.height() + m.top() + m.bottom()};
}

} // namespace popupdraw


std::array<ui::BoxShadow, 2> cardShadows(const ui::Look &look, double strength)
{
    QColor shadow = look.color(&colour::ColorScheme::shadow);
    // A zero in the scheme counts as no shadow colour, and black stands in for it.
    if (look.scheme().shadow == 0)
        shadow = Qt::black;
    // At strength 1 a dark look gives opacities of 0.15 and 0.12, a light one 0.05 and 0.04. The
    // clamps matter only for large strengths.
    const double k = strength * (look.isDark() ? 3 : 1);
    QColor nearColor = shadow;
    nearColor.setAlphaF(float(std::clamp(0.05 * k, 0.0, 1.0)));
    QColor farColor = shadow;
    farColor.setAlphaF(float(std::clamp(0.04 * k, 0.0, 1.0)));
    return {ui::BoxShadow{nearColor, QPointF(0, 2), 10, 0}, ui::BoxShadow{farColor, QPointF(0, 4), 30, 0}};
}

void setSurfaceFill(QWidget *surface, QColor fill)
{
    surface->setProperty(popupdraw::kSurfaceFillProperty, fill);
}

// A widget that was never given a fill has an invalid variant, which is how it is told apart from
// one whose fill is transparent.
std::optional<QColor> surfaceFillOf(const QWidget *widget)
{
    const QVariant fill = widget->property(popupdraw::kSurfaceFillProperty);
    if (!fill.isValid())
        return std::nullopt;
    return fill.value<QColor>();
}

// Tests a child before its descendants and finishes its subtree before the next sibling. `root`
// itself is not tested, so a caller that wants its own fill must ask surfaceFillOf first.
std::optional<QColor> firstSurfaceFill(const QWidget *root)
{
    for (QObject *child : root->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (!w)
            continue;
        if (std::optional<QColor> fill = surfaceFillOf(w))
            return fill;
        if (std::optional<QColor> fill = firstSurfaceFill(w))
            return fill;
    }
    return std::nullopt;
}

void PopupSourceImage::set(QImage image)
{
    _image = std::move(image);
    // Set before the signal, because the stage's refresh reads settled() while it handles
    // changed().
    _settled = true;
    emit changed();
}

void PopupSourceImage::settleWithout()
{
    _image = QImage();
    _settled = true;
    emit changed();
}

// Leaves the settled flag alone and emits nothing: a morph painted afterwards runs on the source
// colour instead of waiting for an image again.
void PopupSourceImage::release()
{
    _image = QImage();
}

void notifyPopupUnfold(QWidget *content)
{
    if (CommonPopupRoute *route = CommonPopupRoute::of(content))
        route->setUnfolded();
}

namespace popupmorph {

// Size follows `grow` while each axis of the centre follows its own curve, so the path can bend.
// With an anchor 40 wide centred at x 180, a popup 200 wide, grow 0.5 and moveX 0.25, the width is
// 120, the centre 160 and the left edge 100. A spring swinging below 0 could make a size negative,
// hence the clamp.
QRectF surfaceRect(const PopupMorphFrame &f)
{
    const QRectF &a = f.anchor;
    const QRectF p(QPointF(0, 0), f.popup);
    const double w = std::max(0.0, popupdraw::lerp(a.width(), p.width(), f.grow));
    const double h = std::max(0.0, popupdraw::lerp(a.height(), p.height(), f.grow));
    const double x = popupdraw::lerp(a.center().x(), p.center().x(), f.moveX);
    const double y = popupdraw::lerp(a.center().y(), p.center().y(), f.moveY);
    return {x - w / 2, y - h / 2, w, h};
}

// Starts at half the anchor's shorter side, which rounds its ends fully, and ends at 24. A 40 by
// 40 anchor gives 20, then 22 halfway.
double cornerRadius(const PopupMorphFrame &f)
{
    return std::max(0.0, popupdraw::lerp(std::min(f.anchor.width(), f.anchor.height()) / 2, 24, f.grow));
}

// The transform calls apply to a point in reverse order: the popup's centre goes to the origin, is
// scaled there, then moves to the centre of `r`. For a 200 by 100 popup in a 100 by 80 surface the
// ratios are 0.5 and 0.8, so fit takes 0.5 and cover 0.8. An empty popup gets the identity, which
// avoids a division by zero.
QTransform contentTransform(const QRectF &r, QSizeF popup, bool fit)
{
    QTransform t;
    if (popup.isEmpty())
        return t;
    const double sx = r.width() / popup.width();
    const double sy = r.height() / popup.height();
    const double s = fit ? std::min(sx, sy) : std::max(sx, sy);
    t.translate(r.center().x(), r.center().y());
    t.scale(s, s);
    t.translate(-popup.width() / 2, -popup.height() / 2);
    return t;
}

void paint(QPainter &painter, const PopupMorphFrame &f)
{
    const QRectF r = surfaceRect(f);
    const double radius = cornerRadius(f);
    const QPainterPath outline = superellipsePath(r, AppRadius::all(radius));
    const double c = std::clamp(f.content, 0.0, 1.0);
    // While opening, the surface stays at full strength under the arriving content. While closing
    // it comes in as the content goes: at c = 0.75 the content has opacity 0.75 and the surface
    // 0.25.
    const double a = f.closing ? 1 - c : 1;
    const double h = std::clamp(f.grow, 0.0, 1.0);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (h * a > 0 && !r.isEmpty()) {
        const double pad = popupdraw::shadowPad(f.shadows);
        // Under the odd-even rule the outline inside the padded rectangle becomes a hole, so the
        // clip admits only what lies around the surface. Otherwise the shadows would show through
        // a surface that is still translucent.
        QPainterPath outside;
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(outline.boundingRect().adjusted(-pad, -pad, pad, pad));
        outside.addPath(outline);
        painter.save();
        painter.setClipPath(outside);
        for (const ui::BoxShadow &shadow : f.shadows)
            ui::paintBoxShadow(painter, r, radius, shadow.scaled(h * a));
        painter.restore();
    }

    painter.fillPath(outline, popupdraw::withAlphaFactor(popupdraw::lerpColor(f.sourceColor, f.surfaceColor, h), a));

    // The anchor's image keeps its own size and rides on the centre of the surface instead of
    // stretching with it. Multiplying the opacity keeps whatever the caller had set on the
    // painter.
    if (f.sourceImage && !f.sourceImage->isNull() && 1 - c > 0) {
        const QSizeF size = f.anchor.size();
        const QRectF target(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.save();
        painter.setOpacity(painter.opacity() * (1 - c));
        painter.drawImage(target, *f.sourceImage);
        painter.restore();
    }

    if (c <= 0 || f.popup.isEmpty() || !f.contentImage || f.contentImage->isNull())
        return;
    // A wide blur runs on a smaller copy: what it would keep of the detail
    // a smaller copy keeps too.
    double sigma = 8 * (1 - c) * f.contentImage->devicePixelRatio();
    QImage content = *f.contentImage;
    // Sigma counts device pixels of the snapshot. At c = 0.5 and a pixel ratio of 2 it is 8, so
    // the blur runs on a quarter-size copy with sigma 2; at c = 0.9 it is 1.6 and the full image
    // is used. Sigma must shrink with the image or the blur would look wider.
    if (sigma >= 2) {
        const double shrink = sigma >= 4 ? 0.25 : 0.5;
        // A very small snapshot could round down to zero pixels here, so at least one pixel is
        // kept on each side.
        content = content.scaled((QSizeF(content.size()) * shrink).toSize().expandedTo(QSize(1, 1)),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        sigma *= shrink;
    }
    ui::boxBlur(content, sigma);
    painter.save();
    // Opening scales the content to cover the surface, so it spills over and is cut to the part of
    // the surface inside the popup box. Closing scales it to fit, and it is left unclipped so that
    // what it paints in its margins survives. The clip is set before the transform because its
    // path is in unscaled box coordinates.
    if (!f.closing) {
        painter.setClipPath(outline.intersected([&f] {
            QPainterPath box;
            box.addRect(QRectF(QPointF(0, 0), f.popup));
            return box;
        }()));
    }
    painter.setOpacity(painter.opacity() * c);
    painter.setTransform(contentTransform(r, f.popup, f.closing), true);
    // Drawing into a logical rectangle makes the pixel size of the image irrelevant, so the
    // shrunken copy lands exactly where the full one would.
    painter.drawImage(popupdraw::contentImageRect(f), content);
    painter.restore();
}

// Joins the padded surface, the unscaled anchor image, which can be larger than the surface, and
// the scaled content with its margins. Clipping is not taken into account, so the area may be
// larger than what is painted; anything new in paint that reaches further must be added here, or
// the mask cuts it off.
QRectF paintBounds(const PopupMorphFrame &f)
{
    const QRectF r = surfaceRect(f);
    const double pad = popupdraw::shadowPad(f.shadows);
    QRectF bounds = r.adjusted(-pad, -pad, pad, pad);
    const QSizeF size = f.anchor.size();
    bounds |= QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size);
    bounds |= contentTransform(r, f.popup, f.closing).mapRect(popupdraw::contentImageRect(f));
    return bounds;
}

} // namespace popupmorph

CommonPopupRoute::CommonPopupRoute(AnchorGetter anchor, ui::ModalBarrierLabels labels, Builder builder,
                                   CommonPopupOptions options)
    : ModalRoute(Qt::transparent, std::move(labels))
    , _anchor(std::move(anchor))
    , _builder(std::move(builder))
    , _options(std::move(options))
{
}

CommonPopupRoute::~CommonPopupRoute()
{
    watchOutside(false);
}

// Gives null when the route found for `context` is of another kind, as well as when there is none.
CommonPopupRoute *CommonPopupRoute::of(const QWidget *context)
{
    return qobject_cast<CommonPopupRoute *>(Route::of(context));
}

// Builds the animation for `slot` on the first call and returns the same one afterwards, so
// `which` matters only then. Values 0 to 2 pick the size, horizontal and vertical springs; any
// other picks the content fade.
ui::CurvedAnimation &CommonPopupRoute::curved(std::unique_ptr<ui::CurvedAnimation> &slot, int which)
{
    if (slot)
        return *slot;
    using namespace ui::popupsprings;
    ui::Curve forward;
    ui::Curve reverse;
    switch (which) {
    case 0:
        forward = ui::curveOf(growCurve());
        // Progress runs backwards while closing, so the closing springs are flipped to play from
        // their own start.
        reverse = ui::curves::flipped(ui::curveOf(shrinkCurve()));
        break;
    case 1:
        forward = ui::curveOf(moveXCurve());
        reverse = ui::curves::flipped(ui::curveOf(returnXCurve()));
        break;
    case 2:
        forward = ui::curveOf(moveYCurve());
        reverse = ui::curves::flipped(ui::curveOf(returnYCurve()));
        break;
    default:
        // The content fades in between 0.04 and 0.45 of the progress, well before the springs
        // settle. On the way back its curve covers 1 down to 0.5, so the content is gone by the
        // middle of the closing.
        forward = ui::curves::interval(0.04, 0.45, ui::curves::cubic(0.215, 0.61, 0.355, 1));
        reverse = ui::curves::interval(0.5, 1, ui::curves::cubic(0.42, 0, 1, 1));
        break;
    }
    // The route's animation must exist before any of the four getters is called, as it is
    // dereferenced in the next step.
    Q_ASSERT(animation());
    slot = std::make_unique<ui::CurvedAnimation>(*animation(), std::move(forward), std::move(reverse));
    return *slot;
}

ui::Animation &CommonPopupRoute::grow()
{
    return curved(_grow, 0);
}

ui::Animation &CommonPopupRoute::moveX()
{
    return curved(_moveX, 1);
}

ui::Animation &CommonPopupRoute::moveY()
{
    return curved(_moveY, 2);
}

ui::Animation &CommonPopupRoute::contentFade()
{
    return curved(_content, 3);
}

bool CommonPopupRoute::isClosing() const
{
    return animation() && animation()->status() == ui::AnimationStatus::reverse;
}

// Works once and can't be undone: repeated calls neither emit nor refresh. The refresh lets the
// stage swap to the live popup before the fade has ended.
void CommonPopupRoute::setUnfolded()
{
    if (std::exchange(_unfolded, true))
        return;
    emit unfoldedChanged();
    if (_stage)
        _stage->refresh();
}

QWidget *CommonPopupRoute::popup() const
{
    return _stage ? _stage->content() : nullptr;
}

QRectF CommonPopupRoute::popupRect() const
{
    return _stage ? _stage->popupRect() : QRectF();
}

bool CommonPopupRoute::paintsMorph() const
{
    return _stage && _stage->paintsMorph();
}

void CommonPopupRoute::dismiss()
{
    if (ui::Navigator *nav = navigator(); nav && isCurrent())
        nav->pop();
}

QWidget *CommonPopupRoute::buildContent()
{
    // The curved animations follow the progress from its first run on.
    static_cast<void>(grow());
    static_cast<void>(moveX());
    static_cast<void>(moveY());
    static_cast<void>(contentFade());
    QWidget *content = _builder ? _builder() : nullptr;
    // A missing builder, or one that returns null, still yields an empty widget, so the stage
    // starts out with content to place.
    if (!content)
        content = new QWidget;
    // A popup opened without a name reads as what holds the keyboard when
    // it opens (the editor a context menu acts on), else the screen it is on.
    if (content->accessibleName().isEmpty()) {
        QWidget *focused = QApplication::focusWidget();
        QString name = KitAccessibility::readerName(focused);
        if (name.isEmpty())
            name = KitAccessibility::nameFromAncestors(focused ? focused : navigator());
        content->setAccessibleName(name);
    }
    _stage = new PopupStage(this, content);
    // The stage is the context object of these connections, so they end with it and the captured
    // pointer isn't used after its destruction.
    connect(animation(), &ui::Animation::valueChanged, _stage, [stage = _stage] { stage->refresh(); });
    connect(animation(), &ui::Animation::statusChanged, _stage, [stage = _stage] { stage->refresh(); });
    if (_options.sourceImage)
        connect(_options.sourceImage.get(), &PopupSourceImage::changed, _stage, [stage = _stage] { stage->refresh(); });
    return _stage;
}

void CommonPopupRoute::didPush()
{
    // Read before the base class runs, since pushing the page can move the focus. The guarded
    // pointer covers the widget being destroyed before the frame callback gives the focus back.
    QPointer<QWidget> focused = QApplication::focusWidget();
    ModalRoute::didPush();
    if (!_options.modal) {
        // The element below keeps the keyboard.
        if (ui::Navigator *nav = navigator()) {
            nav->frames().addPostFrameCallback(
                [focused] {
                    if (focused)
                        focused->setFocus(Qt::OtherFocusReason);
                },
                this);
        }
        watchOutside(true);
    }
}

bool CommonPopupRoute::didPop(const std::any &result)
{
    if (!ModalRoute::didPop(result))
        return false;
    // Lets clicks through while the popup shrinks. The event filter relies on it too: childAt
    // skips such widgets and so finds what lies below the page.
    if (QWidget *p = page())
        p->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The content may have changed since the first layout, so the closing morph needs a new image
    // to start from what was last on screen.
    if (_stage)
        _stage->takeContentSnapshot();
    return true;
}

// The filter stays installed through the closing and comes off here, so a press handed on to a
// widget below still gets its moves and its release.
void CommonPopupRoute::dispose()
{
    watchOutside(false);
    ModalRoute::dispose();
}

// Repeated calls with the same value do nothing, which lets both dispose and the destructor switch
// the filter off.
void CommonPopupRoute::watchOutside(bool on)
{
    if (on == _watching || !qApp)
        return;
    _watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// Sees the events of the whole application, for two jobs: passing on the rest of a mouse press
// already handed to a widget below, and closing the popup on a pointer event outside its box.
// Returning true withholds the event from its receiver.
bool CommonPopupRoute::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    QWidget *pageWidget = page();
    if (!widget || !pageWidget || !_stage)
        return false;
    const bool onPage = widget == pageWidget || pageWidget->isAncestorOf(widget);
    const QEvent::Type type = event->type();
    // The press first hit the page, so Qt keeps sending it the moves and the release of the held
    // button. They are redirected with the position converted to the target's coordinates.
    if (_forwardTo && onPage
        && (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick)) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QMouseEvent copy(type, _forwardTo->mapFromGlobal(mouse->globalPosition()), mouse->scenePosition(),
                         mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                         mouse->pointingDevice());
        // The target is kept in a guarded copy so that the member can be cleared before the
        // release is delivered; the handler may start something that comes back through this
        // filter.
        QPointer<QWidget> target = _forwardTo;
        if (type == QEvent::MouseButtonRelease)
            _forwardTo = nullptr;
        QCoreApplication::sendEvent(target, &copy);
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::Wheel && type != QEvent::NativeGesture
        && type != QEvent::TouchBegin)
        return false;
    if (!isCurrent() || widget->window() != pageWidget->window())
        return false;
    // The cast holds because the four types let through above are all pointer events; a type added
    // there must be one as well.
    const auto *pointer = static_cast<const QPointerEvent *>(event);
    if (pointer->points().isEmpty())
        return false;
    // A press travels up the parents of its receiver: it counts once.
    if (pointer->timestamp() == _lastOutside && pointer->timestamp() != 0)
        return false;
    const QPointF global = pointer->points().first().globalPosition();
    // This is the box without the content's margins, so a press on the popup's shadow counts as
    // outside.
    const QRectF box(pageWidget->mapToGlobal(_stage->popupRect().topLeft()), _stage->popupRect().size());
    if (box.contains(global))
        return false;
    // Stored before the popup is dismissed, so the same event arriving at a parent is recognised.
    // Events with timestamp 0 are not compared, as zero can't tell them apart.
    _lastOutside = pointer->timestamp();
    dismiss();
    // An event aimed at a widget off the page goes on to it untouched, so one press both closes
    // the popup and acts on what was pressed.
    if (!onPage)
        return false;
    // The press fell on the popup's own shadow: the page is transparent now,
    // so the widget below takes it.
    QWidget *window = pageWidget->window();
    QWidget *below = window->childAt(window->mapFromGlobal(global.toPoint()));
    if (!below)
        return true;
    if (type == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        QMouseEvent copy(type, below->mapFromGlobal(global), mouse->scenePosition(), global, mouse->button(),
                         mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        // Set before the press is sent, so that moves arriving while its handler runs are already
        // redirected.
        _forwardTo = below;
        QCoreApplication::sendEvent(below, &copy);
    } else if (type == QEvent::Wheel) {
        const auto *wheel = static_cast<const QWheelEvent *>(event);
        QWheelEvent copy(below->mapFromGlobal(global), global, wheel->pixelDelta(), wheel->angleDelta(),
                         wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted());
        QCoreApplication::sendEvent(below, &copy);
    }
    return true;
}

// Takes the content as a hidden child; refresh shows it once the morph gives way. The tracker asks
// the route's getter for the anchor, with a missing getter counting as no anchor, and each change
// it reports lays the popup out again.
PopupStage::PopupStage(CommonPopupRoute *route, QWidget *content)
    : _route(route)
    , _content(content)
    , _tracker(new PopupAnchorTracker(this, [route] { return route->_anchor ? route->_anchor() : std::nullopt; }))
{
    content->setParent(this);
    content->hide();
    connect(_tracker, &PopupAnchorTracker::anchorChanged, this, &PopupStage::layoutPopup);
}

QMargins PopupStage::margins() const
{
    if (const auto *pc = dynamic_cast<const PopupContent *>(_content.data()))
        return pc->paintMargins();
    return {};
}

// Runs on resize, on a moved anchor and when the content asks for a new layout. It does nothing
// until the stage has a size, so _popupRect stays empty till then, and paintEvent and refresh take
// that as not ready.
void PopupStage::layoutPopup()
{
    if (!_content || size().isEmpty())
        return;
    const CommonPopupOptions &o = _route->options();
    QMarginsF insets = ui::SafeAreaScope::of(this);
    // The on-screen keyboard counts as part of the bottom inset, so the space offered to the popup
    // ends above it: 20 of safe area and 300 of keyboard make 320.
    insets.setBottom(insets.bottom() + ui::keyboardInsetOf(this));
    const PopupLayout layout{_tracker->anchor().translated(o.anchorShift), insets, o.placement, o.avoid};
    const QSizeF max = layout.maxSize(size());
    QSizeF box;
    if (const auto *pc = dynamic_cast<const PopupContent *>(_content.data()))
        box = pc->boxSize(max);
    else
        box = QSizeF(_content->sizeHint()).boundedTo(max);
    // Sizes are rounded up so that a content of 120.3 isn't cut to 120, and the position is
    // rounded too. The widget's whole-number geometry then matches _popupRect, and the swap from
    // morph to live popup doesn't shift.
    box = QSizeF(std::ceil(std::min(box.width(), max.width())), std::ceil(std::min(box.height(), max.height())));
    const QPointF p = positionPopup(layout, size(), box, _route->pin());
    _popupRect = QRectF(QPointF(std::round(p.x()), std::round(p.y())), box);
    _content->setGeometry(_popupRect.toRect() + margins());
    // Only now does the content have its final geometry to be captured in. Later layouts keep the
    // old image.
    if (!std::exchange(_laidOut, true)) {
        takeContentSnapshot();
        _tracker->scheduleSync();
    }
    updateMask();
    update();
}

void PopupStage::takeContentSnapshot()
{
    if (!_content)
        return;
    // The content may never have been shown, and Qt applies styles and fonts late; without this
    // the image could differ from the live widget.
    _content->ensurePolished();
    _snapshot = snapshotOf(_content).toImage();
}

// Chooses between morph and live widget. A completed route is live. An opening one goes live once
// the anchor's image is no longer awaited, the box is laid out and the content has faded in or
// begun to unfold. In any other state, closing included, the morph is painted.
void PopupStage::refresh()
{
    if (!_content)
        return;
    const ui::Animation *progress = _route->animation();
    bool live = false;
    if (progress && progress->isCompleted()) {
        live = true;
    } else if (progress && !_route->isClosing()) {
        const auto &source = _route->options().sourceImage;
        const bool waiting = source && !source->settled();
        live = !waiting && !_popupRect.isEmpty() && (_route->contentFade().value() >= 1 || _route->unfolded());
    }
    // _paintsMorph is the opposite of live, so equal values mean the state has to change.
    // Visibility and focus are thus touched only at the switch, not on each tick.
    if (live == _paintsMorph) {
        _paintsMorph = !live;
        _content->setVisible(live);
        if (live && _route->modal() && _route->isCurrent())
            focusContent();
    }
    updateMask();
    update();
}

void PopupStage::focusContent()
{
    // The page held the focus while the content was hidden.
    QWidget *focused = QApplication::focusWidget();
    if (focused && _content->isAncestorOf(focused))
        return;
    // Content that accepts Tab focus gets the keyboard itself; otherwise the page decides where
    // the focus goes.
    if (_content->focusPolicy() & Qt::TabFocus) {
        _content->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto *page = dynamic_cast<ui::ModalPage *>(_route->page()))
        page->takeFocus();
}

PopupMorphFrame PopupStage::morphFrame() const
{
    PopupMorphFrame f;
    // The anchor is in stage coordinates and the morph works from the box's corner: an anchor at
    // (300, 50) with a popup at (120, 80) becomes (180, -30).
    f.anchor = _tracker->anchor().translated(-_popupRect.topLeft());
    f.popup = _popupRect.size();
    f.grow = _route->grow().value();
    f.moveX = _route->moveX().value();
    f.moveY = _route->moveY().value();
    f.content = _route->contentFade().value();
    f.closing = _route->isClosing();
    f.sourceColor = _route->options().sourceColor;
    f.surfaceColor = look().scheme().surfaceContainer != 0 ? look().color(&colour::ColorScheme::surfaceContainer)
                                                           : look().color(&colour::ColorScheme::surface);
    f.shadows = cardShadows(look(), 1);
    const auto &source = _route->options().sourceImage;
    f.sourceImage = source && !source->image().isNull() ? &source->image() : nullptr;
    // The frame only borrows its images, so it must be used before the snapshot or the source
    // image is replaced.
    f.contentImage = &_snapshot;
    f.margins = margins();
    return f;
}

// For a non-modal popup the mask limits the page to the popup, letting input elsewhere reach what
// lies below. A modal page stays unmasked, as it has to receive the outside clicks. During the
// morph the mask must follow the surface each tick, or the moving parts would be cut off.
void PopupStage::updateMask()
{
    QWidget *page = _route->page();
    if (!page || _route->modal())
        return;
    QRegion region(_content ? _content->geometry() : QRect());
    if (_paintsMorph)
        region += popupmorph::paintBounds(morphFrame()).translated(_popupRect.topLeft()).toAlignedRect();
    page->setMask(region);
}

bool PopupStage::event(QEvent *event)
{
    // The content's updateGeometry asks its parent, the stage, to lay out.
    if (event->type() == QEvent::LayoutRequest)
        layoutPopup();
    return View::event(event);
}

void PopupStage::resizeEvent(QResizeEvent *)
{
    layoutPopup();
}

void PopupStage::paintEvent(QPaintEvent *)
{
    if (!_paintsMorph || _popupRect.isEmpty())
        return;
    const auto &source = _route->options().sourceImage;
    const bool closing = _route->isClosing();
    // An opening morph waits for the anchor's image; a closing one paints regardless, so a popup
    // closed early doesn't vanish.
    if (source && !source->settled() && !closing)
        return;
    QPainter painter(this);
    painter.translate(_popupRect.topLeft());
    popupmorph::paint(painter, morphFrame());
}

void PopupStage::lookChanged()
{
    // The content's snapshot shows the look it was taken in.
    if (_laidOut)
        takeContentSnapshot();
    update();
}

// Accepting the event stops it from travelling on to the stage's parents. Presses the content
// ignores also arrive here, but their position lies in the box and so doesn't count as outside.
void PopupStage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    _pressedOutside = _route->modal() && event->button() == Qt::LeftButton && !_popupRect.contains(event->position());
}

void PopupStage::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Both press and release must fall outside the box, and the release still on the stage, so
    // dragging out of the popup, for instance while selecting text, doesn't close it. The flag is
    // reset on any release.
    if (std::exchange(_pressedOutside, false) && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint()) && !_popupRect.contains(event->position()))
        _route->dismiss();
}

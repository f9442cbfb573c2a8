/*
 * Grows a card's rectangle into a full page and shrinks it back. OpenContainer pushes the route;
 * the route measures the card on push and again on pop, keeping its rectangle and a snapshot while
 * a placeholder takes the card's place. The animation's value then drives progress(), fade() and
 * currentRect(), and painting and hit testing share the outline made from them, so what is seen is
 * what can be hit. Container and route hold each other by QPointer, so either may go first.
 */
#include "platform/ui/route/open_container.h"

#include "platform/ui/scope/keyboard_inset_hold.h"
#include "platform/ui/route/navigator.h"

#include <QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

#include <algorithm>

namespace ui {

const Curve &openContainerCurve()
{
    static const Curve curve = curves::cubic(0.4, 0.0, 0.2, 1.0);
    return curve;
}

namespace {

// Linear in each channel, alpha included: from at t = 0, to at t = 1. t is not clamped here; the
// caller passes fade(), which lies between 0 and 1.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto channel = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())), float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())), float(channel(from.alphaF(), to.alphaF())));
}

QColor surfaceOf(const Look &look)
{
    return look.color(&colour::ColorScheme::surface);
}

// The route's page: the open page in a keyboard inset hold, over the
// surface once the route is at rest (while it moves, the transition paints
// what lies under the page).
class ContainerPage final : public View
{
public:
    ContainerPage(OpenContainerRoute *route, QWidget *page)
        : _route(route)
        , _hold(new KeyboardInsetHold(page, this))
    {
        // paintEvent() depends on settled(), which changes with the status, so each status change
        // needs a repaint.
        connect(route->animation(), &Animation::statusChanged, this, [this] { update(); });
    }

protected:
    void resizeEvent(QResizeEvent *) override { _hold->setGeometry(rect()); }
    void paintEvent(QPaintEvent *) override
    {
        if (_route && _route->settled())
            QPainter(this).fillRect(rect(), surfaceOf(look()));
    }

private:
    QPointer<OpenContainerRoute> _route;
    KeyboardInsetHold *_hold;
};

} // namespace

OpenContainer::OpenContainer(ClosedBuilder closed, OpenBuilder open, OpenContainerOptions options, QWidget *parent)
    : View(parent)
    , _open(std::move(open))
    , _options(std::move(options))
    , _placeholder(new QWidget(this))
    , _stack(new QStackedLayout(this))
{
    _stack->setContentsMargins(0, 0, 0, 0);
    // The action handed to the card captures a bare `this`, so it must not be called after the
    // container is gone. An empty builder, or one that returns null, leaves a blank widget, so the
    // stack has a card to show.
    _card = closed ? closed([this] { openContainer(); }) : nullptr;
    if (!_card)
        _card = new QWidget;
    _stack->addWidget(_card);
    _stack->addWidget(_placeholder);
    _stack->setCurrentWidget(_card);
}

OpenContainer::~OpenContainer() = default;

void OpenContainer::openContainer()
{
    Navigator *navigator = Navigator::of(this);
    // _route stays set until the route is destroyed, so a second tap while the page is open or
    // still closing does nothing.
    if (!navigator || _route)
        return;
    // The route gets its own copies of the builder and the options and does not depend on the
    // container living on.
    auto owned = std::make_unique<OpenContainerRoute>(this, _open, _options);
    _route = owned.get();
    Route::Popped popped = navigator->pushRoute(std::move(owned))->popped();
    // The lambda captures nothing: its parameters are copied into the coroutine's frame, while
    // captures would die with the lambda when this function returns, before the await ends.
    const auto wait = [](QPointer<OpenContainer> self, Route::Popped popped) -> QCoro::Task<> {
        const std::any result = co_await popped;
        // The container may have been destroyed while the page was open; the result is then
        // dropped.
        if (self && self->_options.onClosed)
            self->_options.onClosed(result);
    };
    // A QCoro task starts at once and runs on after its task object is dropped.
    static_cast<void>(wait(this, popped));
}

OpenContainerRoute *OpenContainer::route() const
{
    return _route;
}

bool OpenContainer::showsCard() const
{
    return _stack->currentWidget() == _card;
}

// The measured size wins over the card's hint, so the layout around the container does not shift
// while the placeholder stands in.
QSize OpenContainer::sizeHint() const
{
    if (_placeholderSize)
        return *_placeholderSize;
    return _card ? _card->sizeHint() : QSize();
}

int OpenContainer::heightForWidth(int width) const
{
    // The height is fixed whatever width is asked: a card measured at 320 by 80 answers 80 for a
    // width of 500 too.
    if (_placeholderSize)
        return _placeholderSize->height();
    if (!_card)
        return 0;
    return _card->hasHeightForWidth() ? _card->heightForWidth(width) : _card->sizeHint().height();
}

void OpenContainer::setPlaceholderSize(std::optional<QSize> size)
{
    if (size == _placeholderSize)
        return;
    _placeholderSize = size;
    updateStack();
}

// Independent of the placeholder size: making the card visible still shows the placeholder while a
// size is set.
void OpenContainer::setCardVisible(bool visible)
{
    if (visible == _cardVisible)
        return;
    _cardVisible = visible;
    updateStack();
}

void OpenContainer::updateStack()
{
    // The card returns only when there is no placeholder size and it is not hidden. The size hint
    // may have changed with either, so the parent layout is told.
    _stack->setCurrentWidget(isReset() ? _card.data() : _placeholder);
    updateGeometry();
}

OpenContainerRoute::OpenContainerRoute(OpenContainer *container, OpenContainer::OpenBuilder open,
                                       OpenContainerOptions options)
    : _container(container)
    , _open(std::move(open))
    , _options(std::move(options))
{
}

OpenContainerRoute::~OpenContainerRoute() = default;

QWidget *OpenContainerRoute::buildPage()
{
    // The page may keep its close action longer than the route lives; a late call then does
    // nothing.
    QPointer<OpenContainerRoute> self(this);
    QWidget *page = _open ? _open([self](std::any result) {
        if (self)
            self->closeContainer(std::move(result));
    })
                          : nullptr;
    _openPage = page ? page : new QWidget;
    return new ContainerPage(this, _openPage);
}

void OpenContainerRoute::install()
{
    // The controller is made first: the page listens to it.
    DragBack::install();
    _eased = std::make_unique<CurvedAnimation>(*animation(), openContainerCurve(),
                                               curves::flipped(openContainerCurve()));
    connect(animation(), &Animation::statusChanged, this, [this](AnimationStatus s) { statusMoved(s); });
}

void OpenContainerRoute::didPush()
{
    // Measured at once, before the base class goes on with the push, so the rectangle and the
    // snapshot are there for the first frame of the opening.
    takeMeasurements(false);
    DragBack::didPush();
}

// During a drag back nothing is measured: didStartDragBack() has given the card back, and
// measure() would hide it behind the placeholder again.
bool OpenContainerRoute::didPop(const std::any &result)
{
    // The list under the page may have scrolled or resized: the container
    // closes into the card's place of the next frame.
    if (!isDraggingBack())
        takeMeasurements(true);
    return DragBack::didPop(result);
}

void OpenContainerRoute::dispose()
{
    if (OpenContainer *container = _container; container && !container->isReset()) {
        if (Navigator *navigator = this->navigator()) {
            // The callback is tied to the container and not to the route, because the route may be
            // gone by the time the frame ends.
            navigator->frames().addPostFrameCallback(
                [container = QPointer<OpenContainer>(container)] {
                    if (!container)
                        return;
                    container->setPlaceholderSize(std::nullopt);
                    container->setCardVisible(true);
                },
                container);
        }
    }
    DragBack::dispose();
}

void OpenContainerRoute::didStartDragBack()
{
    // The page moves as a plain page now: the card shows in its place under it.
    returnClosedChild();
}

void OpenContainerRoute::didMove()
{
    DragBack::didMove();
    // A card that stayed behind (or went with the layout it was in) is no
    // place to close into: the page then closes where it is.
    OpenContainer *container = _container;
    Navigator *navigator = this->navigator();
    if (container && navigator && navigator->isAncestorOf(container))
        return;
    // Without a closed rectangle currentRect() starts from the whole box, so the page keeps its
    // full size and only fades.
    returnClosedChild();
    _closedRect.reset();
    _cardSnapshot = QPixmap();
}

// A call made when the route is not the current one is ignored and its result dropped, so closing
// twice cannot pop the route below.
void OpenContainerRoute::closeContainer(std::any result)
{
    if (Navigator *navigator = this->navigator(); navigator && isCurrent())
        navigator->pop(std::move(result));
}

void OpenContainerRoute::takeMeasurements(bool afterFrame)
{
    Navigator *navigator = this->navigator();
    if (!navigator)
        return;
    if (!afterFrame) {
        measure();
        return;
    }
    // Until the callback runs, the rectangle and snapshot of the last measurement stay in use.
    navigator->frames().addPostFrameCallback([self = QPointer<OpenContainerRoute>(this)] {
        if (self)
            self->measure();
    },
                                             this);
}

void OpenContainerRoute::measure()
{
    Navigator *navigator = this->navigator();
    OpenContainer *container = _container;
    // The card or the navigator has gone: the last rectangle stays.
    if (!navigator || !container || !navigator->isAncestorOf(container))
        return;
    if (QWidget *card = container->card()) {
        // A hidden card is grabbed as it would show.
        const bool shown = container->showsCard();
        if (!shown)
            container->_stack->setCurrentWidget(card);
        _cardSnapshot = card->grab();
        // updateStack() goes by the container's own state, so it undoes the switch made for the
        // grab.
        if (!shown)
            container->updateStack();
    }
    // Taken from the container, which keeps its place in the layout whichever widget it shows.
    // mapTo() needs the navigator to be an ancestor, as checked above.
    _closedRect = QRectF(QPointF(container->mapTo(navigator, QPoint(0, 0))), QSizeF(container->size()));
    // This swaps the card for the placeholder, so it comes after the grab.
    container->setPlaceholderSize(container->size());
    _closedHosted = true;
}

// Undoes the hiding done by measure(). The rectangle and the snapshot are kept, but with
// _closedHosted off the snapshot is no longer painted, as the live card shows in its place.
void OpenContainerRoute::returnClosedChild()
{
    if (OpenContainer *container = _container) {
        container->setPlaceholderSize(std::nullopt);
        container->setCardVisible(true);
    }
    _closedHosted = false;
}

void OpenContainerRoute::statusMoved(AnimationStatus status)
{
    // The previous status is kept so that transitionWasInterrupted() can see a change of
    // direction.
    _lastStatus = _currentStatus;
    _currentStatus = status;
    if (status == AnimationStatus::completed) {
        // Open with the card given back (a cancelled drag back, or no card
        // found): the card stays hidden until the page closes.
        if (!_closedHosted && _container)
            _container->setCardVisible(false);
    } else if (status == AnimationStatus::dismissed) {
        returnClosedChild();
    }
}

// Two running statuses in a row mean that the direction turned midway. Dismissed, forward, reverse
// ends with forward and reverse: interrupted. Completed, reverse is a plain close.
bool OpenContainerRoute::transitionWasInterrupted() const
{
    const auto running = [](AnimationStatus s) { return s == AnimationStatus::forward || s == AnimationStatus::reverse; };
    return running(_lastStatus) && running(_currentStatus);
}

// An opening that is turned round does not count as closing, so fade() keeps its window and the
// page does not jump: at value 0.3 the opening window gives 0.5, the closing one 0.
bool OpenContainerRoute::closing() const
{
    return _currentStatus == AnimationStatus::reverse && !transitionWasInterrupted();
}

bool OpenContainerRoute::settled() const
{
    return (animation() && animation()->isCompleted()) || isDraggingBack();
}

double OpenContainerRoute::progress() const
{
    const double value = animation() ? animation()->value() : 1;
    // The ends bypass the curve, so the first and last frames match the card and the box exactly.
    if (value <= 0 || value >= 1 || !_eased)
        return value;
    return _eased->value();
}

double OpenContainerRoute::fade() const
{
    if (settled())
        return 1;
    // Works on the raw value, not the eased one. Opening, the page fades in from 0.2 to 0.4, so
    // 0.3 gives 0.5. Closing, the value falls from 1: the page is whole down to 0.8, half at 0.7
    // and gone at 0.6, which leaves the rest to the card.
    const double start = closing() ? 0.6 : 0.2;
    return std::clamp((animation()->value() - start) / 0.2, 0.0, 1.0);
}

std::optional<QRectF> OpenContainerRoute::currentRect(const QRectF &box) const
{
    if (settled())
        return std::nullopt;
    const QRectF from = _closedRect.value_or(box);
    const double t = progress();
    // Each edge moves on its own. A card from 20 to 120 in a box from 0 to 400 lies from 10 to 260
    // at progress 0.5.
    const auto edge = [t](double a, double b) { return a + (b - a) * t; };
    return QRectF(QPointF(edge(from.left(), box.left()), edge(from.top(), box.top())),
                  QPointF(edge(from.right(), box.right()), edge(from.bottom(), box.bottom())));
}

std::optional<BorderRadius> OpenContainerRoute::currentRadius() const
{
    if (!_options.closedShape)
        return std::nullopt;
    // The corners flatten as the page grows: a radius of 20 is 15 at progress 0.25 and 0 when
    // open.
    return _options.closedShape->scaled(1 - progress());
}

QPainterPath OpenContainerRoute::outline(const QRectF &rect) const
{
    if (const auto radius = currentRadius())
        return superellipsePath(rect, *radius);
    QPainterPath path;
    path.addRect(rect);
    return path;
}

void OpenContainerRoute::paintTransition(QPainter &painter, const RouteFrame &frame) const
{
    // The cast relies on page() being the ContainerPage made in buildPage(), which is a View.
    const auto *page = static_cast<const View *>(this->page());
    const QColor surface = page ? surfaceOf(page->look()) : frame.fill;
    // The surface goes under the snapshot because ContainerPage fills its own background only when
    // settled.
    const auto paintPage = [&frame, &surface](QPainter &p) {
        p.fillRect(frame.box, surface);
        p.drawPixmap(frame.box.topLeft(), *frame.page);
    };
    // Must come before the rectangle test: currentRect() is empty during a drag too, and the page
    // would be painted without its slide.
    if (isDraggingBack()) {
        dragBackSlide(painter, frame, paintPage);
        return;
    }
    const std::optional<QRectF> rect = currentRect(frame.box);
    if (!rect) {
        paintPage(painter);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath path = outline(*rect);
    const double faded = fade();
    // This fill shows wherever neither snapshot covers the outline, and turns from the card's
    // colour to the page's in step with the fade.
    painter.fillPath(path, mix(_options.closedColor.value_or(surface), surface, faded));
    // Intersecting keeps a clip that the caller has already set.
    painter.setClipPath(path, Qt::IntersectClip);
    // A card measured at zero width has nothing to scale from.
    if (_closedHosted && !_cardSnapshot.isNull() && _closedRect && _closedRect->width() > 0) {
        painter.save();
        painter.translate(rect->topLeft());
        // The width alone sets the scale, so the card keeps its proportions: 100 by 40 in a
        // rectangle 250 wide is drawn 250 by 100, and what overhangs is clipped.
        const double scale = rect->width() / _closedRect->width();
        painter.scale(scale, scale);
        painter.drawPixmap(QPointF(0, 0), _cardSnapshot);
        painter.restore();
    }
    if (faded > 0) {
        painter.setOpacity(faded);
        // The page is not scaled: it is drawn full size from the rectangle's corner and the
        // growing outline uncovers it.
        painter.drawPixmap(rect->topLeft(), *frame.page);
    }
}

TransitionHit OpenContainerRoute::hitTestTransition(const QPointF &position) const
{
    QWidget *page = this->page();
    if (!page)
        return {};
    QPointF local = position;
    if (const Navigator *navigator = this->navigator(); !settled() && navigator) {
        const std::optional<QRectF> rect = currentRect(QRectF(navigator->rect()));
        // Points outside the outline hit nothing, nor does a page that has not begun to fade in.
        if (!rect || !outline(*rect).contains(position) || fade() <= 0)
            return {};
        // The page is painted unscaled from the rectangle's corner, so a shift is enough: with the
        // corner at (10, 30), (50, 70) becomes (40, 40).
        local = position - rect->topLeft();
    }
    // childAt() gives null where no child lies, and the page itself is then the target.
    QWidget *target = page->childAt(local.toPoint());
    if (!target)
        target = page;
    return {target, target->mapFrom(page, local)};
}

} // namespace ui

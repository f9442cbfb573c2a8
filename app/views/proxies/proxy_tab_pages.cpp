/*
 * Shows one live page and paints still pictures of its neighbours while the tab controller's
 * position lies between tabs. Drags and sideways wheel scrolls both end up in dragBy, which moves
 * the controller; its positionChanged signal runs place, which shifts the live page, makes the
 * pictures needed and asks for a repaint. settle ends either move by sending the controller to a
 * whole tab. Pointer events come from the grid's canvas through eventFilter, or straight to this
 * view where the live page does not cover it.
 */
#include "app/views/proxies/proxy_tab_pages.h"
#include "app/views/shared/proxies/proxies_style.h"

#include "app/views/shared/proxies/proxies_tab_content.h"
#include "app/views/shared/proxies/proxy_grid.h"
#include "app/widgets/scroll/page_storage.h"
#include "app/widgets/tabs/tab_controller.h"
#include "platform/cells_widgets/cell_watcher.h"
#include "platform/ui/controls/drag_recognizer.h"
#include "platform/ui/motion/frame_ticker.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

ProxyTabPages::ProxyTabPages(QWidget *parent)
    : ui::View(parent)
    , _page(new ProxyGroupView(this))
{
    _page->hide();
    // The recognizer is fed by hand, from eventFilter and the mouse handlers. A press is turned
    // down when there are fewer than two tabs to move between.
    _drag = new ui::DragRecognizer(
        this, ui::DragAxis::horizontal,
        {.onDown = [this](QPointF) { return _controller && _controller->length() > 1; },
         .onStart =
             [this] {
                 _dragFrom = _controller ? _controller->position() : 0;
                 _dragged = 0;
                 // The grid's press ends on no card: a swipe selects nothing.
                 if (_canvas) {
                     const QPointF away(-1e6, -1e6);
                     QMouseEvent cancel(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton,
                                        Qt::NoModifier);
                     // Lets eventFilter pass this made-up release on to the canvas. Otherwise it
                     // would reach the recognizer as the end of the drag that is just starting.
                     // sendEvent delivers before it returns, so the flag is needed only around the
                     // call.
                     _cancelling = true;
                     QCoreApplication::sendEvent(_canvas, &cancel);
                     _cancelling = false;
                 }
             },
         .onUpdate = [this](double delta) { dragBy(delta); },
         .onEnd = [this](double velocity) { settle(velocity); },
         .onCancel = [this] { settle(0); }},
        nullptr, ui::DragRecognizer::Feed::byOwner);
}

ProxyTabPages::~ProxyTabPages() = default;

void ProxyTabPages::setContent(ProxyTabPagesContent content)
{
    if (content == _content)
        return;
    _content = std::move(content);
    // Pictures are kept by tab number alone, so one of the old content could pass for the new
    // group at the same number.
    _pictures.clear();
    showIndex();
}

void ProxyTabPages::setController(TabController *controller)
{
    if (controller == _controller)
        return;
    // The pointer turns null by itself when the controller is destroyed; one still alive must be
    // cut off, or it would go on moving this view.
    if (_controller)
        disconnect(_controller, nullptr, this, nullptr);
    _controller = controller;
    _pictures.clear();
    if (_controller) {
        connect(_controller, &TabController::indexChanged, this, [this] { showIndex(); });
        connect(_controller, &TabController::positionChanged, this, [this] { place(); });
    }
    showIndex();
}

std::optional<ProxyGroupViewContent> ProxyTabPages::pageContent(int index) const
{
    const std::optional<Group> group = groupAtTab(_content.groups, index);
    if (!group)
        return std::nullopt;
    return ProxyGroupViewContent{.group = *group,
                                 .cardType = _content.cardType,
                                 .layout = _content.layout,
                                 .storageKey = proxiesTabPageKey(_content.profileId, group->name)};
}

void ProxyTabPages::showIndex()
{
    const std::optional<ProxyGroupViewContent> content =
        _controller ? pageContent(_controller->index()) : std::nullopt;
    if (content) {
        _page->setContent(*content);
        // setContent may have replaced the grid, and the event filter has to follow to the new
        // canvas.
        watchCanvas();
    }
    place();
}

void ProxyTabPages::watchCanvas()
{
    QWidget *canvas = _page->grid() ? _page->grid()->canvas() : nullptr;
    if (canvas == _canvas)
        return;
    if (_canvas)
        _canvas->removeEventFilter(this);
    _canvas = canvas;
    if (_canvas)
        _canvas->installEventFilter(this);
}

QList<int> ProxyTabPages::paintedPages() const
{
    if (!_controller || width() <= 0)
        return {};
    const double position = _controller->position();
    const int index = _controller->index();
    QList<int> pages;
    // The live tab is left out. At position 1.3 with index 1 this gives tab 2; with index 3, on a
    // run across several tabs, it gives 1 and 2. At a whole position floor and ceil agree, and
    // contains keeps the tab from being added twice.
    for (const int tab : {int(std::floor(position)), int(std::ceil(position))})
        if (tab != index && tab >= 0 && tab < _content.groups.size() && !pages.contains(tab))
            pages.append(tab);
    return pages;
}

bool ProxyTabPages::isDragging() const
{
    return _drag->isDragging() || _wheeling;
}

void ProxyTabPages::place()
{
    const bool shown = _controller && pageContent(_controller->index());
    if (!shown) {
        _page->hide();
        update();
        return;
    }
    // With index 1, position 1.25 and width 400, away is -0.25 and the live page sits at x = -100.
    // From a whole tab away it is out of view and hidden.
    const double away = _controller->index() - _controller->position();
    _page->setGeometry(int(std::lround(away * width())), 0, width(), height());
    _page->setVisible(std::abs(away) < 1);
    // Pictures last for one move: the next starts from fresh values. They
    // are made here, not while painting, as making one reads cells.
    if (!_controller->isMoving() && !isDragging())
        _pictures.clear();
    for (const int tab : paintedPages())
        pictureOf(tab);
    update();
}

// The reference points into _pictures and holds only until that hash next changes.
const QPixmap &ProxyTabPages::pictureOf(int index)
{
    // A pixmap's size is in device pixels: a view of 400 by 300 at ratio 2 needs a picture of 800
    // by 600. One made for another size or ratio is made again.
    if (const auto it = _pictures.constFind(index); it != _pictures.constEnd() && it->size() == size() * devicePixelRatioF())
        return *it;
    QPixmap picture(size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    // A new pixmap's pixels are undefined; this also leaves the picture clear when the tab has no
    // group.
    picture.fill(Qt::transparent);
    if (const std::optional<ProxyGroupViewContent> content = pageContent(index)) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        const double offset = PageStorage::global().offset(content->storageKey).value_or(0);
        ProxyGroupView::paintPage(painter, size(), *content, offset, _page->bottomPadding(),
                                  cells::containerOf(this), look(), layoutDirection());
    }
    return *_pictures.insert(index, picture);
}

void ProxyTabPages::paintEvent(QPaintEvent *)
{
    const QList<int> pages = paintedPages();
    if (pages.isEmpty())
        return;
    QPainter painter(this);
    const double position = _controller->position();
    // Uses the same measure as place: at position 1.25 and width 400, tab 2 is drawn at x = 300,
    // right where the live page at -100 ends.
    for (const int tab : pages)
        if (const auto it = _pictures.constFind(tab); it != _pictures.constEnd())
            painter.drawPixmap(int(std::lround((tab - position) * width())), 0, *it);
}

void ProxyTabPages::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _pictures.clear();
    place();
}

void ProxyTabPages::lookChanged()
{
    _pictures.clear();
    place();
}

void ProxyTabPages::dragBy(double dx)
{
    if (!_controller || width() <= 0)
        return;
    _dragged += dx;
    // A move to the left has a negative delta and leads to a higher tab: from tab 1, -100 pixels
    // of a width of 400 give 1.25.
    _controller->dragTo(_dragFrom - _dragged / width());
}

void ProxyTabPages::settle(double velocity)
{
    // Cleared before the controller is tested, so that isDragging does not stay true when the
    // controller is gone.
    _wheeling = false;
    if (!_controller)
        return;
    const double position = _controller->position();
    // A fling goes on to the page it heads for; else the nearer page.
    int target = int(std::lround(position));
    // From 1.2, a fling to the left heads for tab 2 and one to the right for tab 1. From exactly 1
    // they head for 2 and 0, as floor and ceil both give 1 there.
    if (velocity <= -defaultProxyTabPages.flingVelocity)
        target = int(std::floor(position)) + 1;
    else if (velocity >= defaultProxyTabPages.flingVelocity)
        target = int(std::ceil(position)) - 1;
    _controller->animateTo(target);
    // Clearing _wheeling sends no signal, so the pages are placed again here.
    place();
}

bool ProxyTabPages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _canvas || _cancelling)
        return ui::View::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _drag->handle(event);
        // The grid still takes its press: it may be a tap or a scroll.
        return false;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // Asked before and after handling, so that both the move that starts a drag and the
        // release that ends it are kept from the canvas.
        const bool was = _drag->isDragging();
        _drag->handle(event);
        return was || _drag->isDragging();
    }
    case QEvent::Hide:
    case QEvent::UngrabMouse:
        _drag->handle(event);
        return false;
    // Called directly, as the event was sent to the canvas. One that wheelEvent ignores, such as a
    // vertical scroll, goes on to the grid.
    case QEvent::Wheel:
        wheelEvent(static_cast<QWheelEvent *>(event));
        return event->isAccepted();
    default:
        return false;
    }
}

void ProxyTabPages::mousePressEvent(QMouseEvent *event)
{
    if (!_drag->handle(event))
        ui::View::mousePressEvent(event);
}

void ProxyTabPages::mouseMoveEvent(QMouseEvent *event)
{
    if (!_drag->handle(event))
        ui::View::mouseMoveEvent(event);
}

void ProxyTabPages::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_drag->handle(event))
        ui::View::mouseReleaseEvent(event);
}

void ProxyTabPages::wheelEvent(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    // Only a trackpad's sideways scroll moves the pages.
    if (!_controller || _controller->length() < 2 || pixels.isNull() || std::abs(pixels.x()) <= std::abs(pixels.y())
        || width() <= 0) {
        event->ignore();
        return;
    }
    event->accept();
    // The first event of a scroll fixes the start; later ones only add to the distance.
    if (!_wheeling) {
        _wheeling = true;
        _dragFrom = _controller->position();
        _dragged = 0;
    }
    dragBy(pixels.x());
    if (event->phase() == Qt::ScrollEnd) {
        settle(0);
        return;
    }
    // For a scroll that reports no end: each event starts a timer, and only the timer of the
    // latest one finds its serial unchanged and settles. After a settle at ScrollEnd, _wheeling is
    // false and a timer still running does nothing.
    const int serial = ++_wheelSerial;
    ui::FrameTicker::of(this).singleShot(defaultProxyTabPages.wheelSettle, this, [this, serial] {
        if (serial == _wheelSerial && _wheeling)
            settle(0);
    });
}

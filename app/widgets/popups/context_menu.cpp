/*
 * Wraps one child and opens a popup menu of the region's items on a right click, a long press, the
 * Menu key or Shift+F10. The mouse, key and touch handlers all end in open(), which checks
 * enabled() itself and pushes a modal route on the navigator. Right clicks come in through the
 * filter on the child or through the region's own event(); both paths use eventFilter() and share
 * _rightPressed. A long press is a start point plus a generation number, which its timer checks
 * before opening.
 */
#include "app/widgets/popups/context_menu.h"

#include "app/widgets/accessibility/accessibility.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/boxes/snapshot.h"
#include "app/widgets/lists/sortable.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTouchEvent>

ContextMenuRegion::ContextMenuRegion(QWidget *parent, std::optional<QList<CommonPopupMenuItem>> items, QWidget *child)
    : View(parent)
    , _items(std::move(items))
    , _child(child)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    if (_child) {
        _child->setParent(this);
        // The filter runs before the child's own handler, so while the menu is enabled the child
        // never gets a right press or release.
        _child->installEventFilter(this);
    }
}

void ContextMenuRegion::setItems(std::optional<QList<CommonPopupMenuItem>> items)
{
    _items = std::move(items);
}

bool ContextMenuRegion::enabled() const
{
    return _items && !_items->isEmpty() && !SortableItem::isSorting(const_cast<ContextMenuRegion *>(this));
}

CommonPopupRoute *ContextMenuRegion::open(QPointF globalPos, bool avoid)
{
    if (!enabled())
        return nullptr;
    ui::Navigator *nav = ui::Navigator::of(this);
    if (!nav || size().isEmpty())
        return nullptr;
    const QPointF point = nav->mapFromGlobal(globalPos);
    const QRectF row(mapTo(nav, QPoint(0, 0)), QSizeF(size()));
    // The builder captures copies of the items and the name, so it does not depend on this region,
    // whose items may be replaced while the route lives.
    const QList<CommonPopupMenuItem> items = *_items;
    // Readers name the menu after the row it acts on.
    const QString name = KitAccessibility::readerName(_child);
    auto route = std::make_unique<CommonPopupRoute>(
        [point]() -> std::optional<QRectF> { return QRectF(point, QSizeF(0, 0)); }, modalBarrierLabels(),
        [items, name] {
            auto *menu = new CommonPopupMenu(items, nullptr, 160, 280);
            menu->setAccessibleName(name);
            return menu;
        },
        CommonPopupOptions{.placement = PopupPlacement::belowPoint,
                           .modal = true,
                           .avoid = avoid ? std::optional<QRectF>(row) : std::nullopt});
    return static_cast<CommonPopupRoute *>(nav->pushRoute(std::move(route)));
}

CommonPopupRoute *ContextMenuRegion::openAtRow()
{
    if (size().isEmpty())
        return nullptr;
    // Without a pointer the menu hangs from the row's bottom left corner, and the row itself is
    // passed as the area to avoid.
    return open(mapToGlobal(QPointF(0, height())), true);
}

bool ContextMenuRegion::handleKey(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
                         || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier));
    if (!menuKey || !enabled())
        return false;
    // Repeats and the release are accepted without opening, so holding the key gives one menu.
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat())
        openAtRow();
    event->accept();
    return true;
}

bool ContextMenuRegion::handleTouch(QEvent *event)
{
    auto *touch = static_cast<QTouchEvent *>(event);
    if (touch->points().isEmpty())
        return false;
    const QPointF global = touch->points().first().globalPosition();
    switch (event->type()) {
    case QEvent::TouchBegin: {
        if (!enabled() || touch->points().size() != 1)
            return false;
        _touchStart = global;
        // The number tells an old timer from the current press: if a touch takes 5, lifting makes
        // it 6 and the next touch 7, so the first timer, still holding 5, does nothing although
        // _touchStart is set again.
        const int generation = ++_touchGeneration;
        ui::FrameTicker::of(this).singleShot(defaultContextMenu.longPress, this, [this, generation] {
            if (generation != _touchGeneration || !_touchStart)
                return;
            const QPointF at = *std::exchange(_touchStart, std::nullopt);
            open(at, true);
        });
        event->accept();
        return true;
    }
    case QEvent::TouchUpdate:
        // Moving past the slop ends the press for good; coming back to the start does not arm it
        // again.
        if (_touchStart && QLineF(*_touchStart, global).length() > defaultContextMenu.slop) {
            _touchStart.reset();
            ++_touchGeneration;
        }
        return true;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        _touchStart.reset();
        ++_touchGeneration;
        return true;
    default:
        return false;
    }
}

bool ContextMenuRegion::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (handleTouch(event))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // Right-button presses and releases that the row passed on.
        if (eventFilter(this, event))
            return true;
        break;
    default:
        break;
    }
    return View::event(event);
}

bool ContextMenuRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton && enabled()) {
            // The press only arms the menu and the release opens it, so a release without a press
            // seen here opens nothing.
            if (event->type() == QEvent::MouseButtonPress) {
                _rightPressed = true;
            } else if (std::exchange(_rightPressed, false)) {
                open(mouse->globalPosition());
            }
            event->accept();
            return true;
        }
    }
    // For the region's own events false lets event() carry on to View::event().
    return watched == this ? false : View::eventFilter(watched, event);
}

QSize ContextMenuRegion::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

int ContextMenuRegion::heightForWidth(int width) const
{
    return childHeightForWidth(_child, width);
}

void ContextMenuRegion::resizeEvent(QResizeEvent *)
{
    if (_child)
        _child->setGeometry(rect());
}

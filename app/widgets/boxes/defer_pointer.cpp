/*
 * Lets a child take the pointer outside its logical parent's bounds by parenting it to a handler
 * further up and moving it along with the logical parent. A DeferPointer finds the nearest
 * handler, hands it the child and watches the widgets in between: resolve() runs when their
 * parents change, sync() when one moves, hides or gets a new paint offset. That offset is a
 * dynamic property, so setting it reaches the markers as an event. A marker's geometry is in the
 * logical parent's coordinates.
 */
#include "app/widgets/boxes/defer_pointer.h"

#include <QDynamicPropertyChangeEvent>
#include <QEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kPaintOffset = "larkmoorPaintOffset";

} // namespace

void setPaintOffset(QWidget *widget, QPointF offset)
{
    if (paintOffset(widget) == offset)
        return;
    // The property change reaches the markers that watch this widget.
    widget->setProperty(kPaintOffset, offset);
}

QPointF paintOffset(const QWidget *widget)
{
    return widget->property(kPaintOffset).toPointF();
}

DeferredPointerHandler::DeferredPointerHandler(QWidget *parent)
    : View(parent)
{
}

DeferredPointerHandler::~DeferredPointerHandler()
{
    // The markers live in the subtree, which goes after this: they must not
    // reach back into a handler that has ended.
    for (DeferPointer *marker : std::exchange(_markers, {}))
        marker->_handler = nullptr;
}

void DeferredPointerHandler::setChild(QWidget *child)
{
    if (child == _child)
        return;
    delete _child.data();
    _child = child;
    if (!child)
        return;
    child->setParent(this);
    child->setGeometry(rect());
    // Kept below the markers' children, which attach() raises; on top it would cover them and take
    // their clicks.
    child->lower();
    child->show();
}

DeferredPointerHandler *DeferredPointerHandler::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *handler = dynamic_cast<const DeferredPointerHandler *>(w))
            return const_cast<DeferredPointerHandler *>(handler);
    }
    return nullptr;
}

int DeferredPointerHandler::heightForWidth(int width) const
{
    if (_child)
        return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    return 0;
}

QSize DeferredPointerHandler::sizeHint() const
{
    return _child ? _child->sizeHint() : QSize();
}

void DeferredPointerHandler::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

void DeferredPointerHandler::attach(DeferPointer *marker)
{
    _markers.push_back(marker);
    if (QWidget *child = marker->child()) {
        // Changing the parent hides a widget in Qt; the sync() at the end of resolve() shows it
        // again.
        child->setParent(this);
        child->raise();
    }
}

void DeferredPointerHandler::detach(DeferPointer *marker)
{
    std::erase(_markers, marker);
}

DeferPointer::DeferPointer(QWidget *child, QWidget *logicalParent)
    : QObject(logicalParent)
    , _child(child)
    , _logicalParent(logicalParent)
{
    if (_child) {
        _child->setParent(logicalParent);
        _child->hide();
    }
    resolve();
}

DeferPointer::~DeferPointer()
{
    for (const QPointer<QWidget> &watched : _watched) {
        if (watched)
            watched->removeEventFilter(this);
    }
    if (_handler)
        _handler->detach(this);
    // The child may hang under the handler, where the end of the logical parent would not reach
    // it. The marker is owned by the logical parent and so takes the child along.
    delete _child.data();
}

void DeferPointer::setGeometry(const QRect &rect)
{
    _geometry = rect;
    sync();
}

void DeferPointer::setVisible(bool visible)
{
    _wanted = visible;
    sync();
}

void DeferPointer::resolve()
{
    if (_resolving)
        return;
    // While this is set, nested calls to resolve() and sync() return at once, so nothing places
    // the child half way through a change of handler. It must be cleared before the closing
    // sync(), which would otherwise do nothing.
    _resolving = true;
    DeferredPointerHandler *found = _logicalParent ? DeferredPointerHandler::of(_logicalParent) : nullptr;
    if (found != _handler) {
        if (_handler)
            _handler->detach(this);
        _handler = found;
        if (found)
            found->attach(this);
    }
    if (!found && _child && _logicalParent) {
        if (_child->parentWidget() != _logicalParent)
            _child->setParent(_logicalParent);
        if (!_warned) {
            _warned = true;
            qWarning("a deferred-pointer child has no handler above it; it takes hits as an ordinary child");
        }
    }
    watchChain();
    _resolving = false;
    sync();
}

void DeferPointer::watchChain()
{
    for (const QPointer<QWidget> &watched : _watched) {
        if (watched)
            watched->removeEventFilter(this);
    }
    _watched.clear();
    // Every widget between the logical parent and the handler moves, hides
    // or leaves the subtree; without a handler, the whole way up, so that
    // one that appears later is found.
    for (QWidget *w = _logicalParent; w && w != _handler; w = w->parentWidget()) {
        // The handler itself is left out: the child lies in its coordinates, so the handler's own
        // moves change nothing.
        w->installEventFilter(this);
        _watched.emplace_back(w);
    }
}

bool DeferPointer::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        resolve();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        sync();
        break;
    case QEvent::DynamicPropertyChange:
        if (static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == kPaintOffset)
            sync();
        break;
    default:
        break;
    }
    // Only listens: the watched widget still gets its event.
    return false;
}

void DeferPointer::sync()
{
    if (!_child || _resolving)
        return;
    if (!_handler || !_logicalParent) {
        if (_geometry)
            _child->setGeometry(*_geometry);
        _child->setVisible(_wanted && _geometry.has_value());
        return;
    }
    // Under the handler the child is no longer hidden by Qt along with its logical parent, so the
    // visibility of that parent up to the handler is checked here instead.
    const bool shown = _wanted && _geometry.has_value() &&
                       (_logicalParent == _handler || _logicalParent->isVisibleTo(_handler));
    if (_geometry) {
        QPointF offset;
        for (QWidget *w = _logicalParent; w && w != _handler; w = w->parentWidget())
            offset += paintOffset(w);
        // The sum is rounded once, not each part, so that errors do not add up: (2.5, 0) and (0,
        // -30.4) make the shift (3, -30). A geometry at (10, 5) in a parent that lies at (100,
        // 200) in the handler then lands at (113, 175).
        const QPoint shift(int(std::lround(offset.x())), int(std::lround(offset.y())));
        const QPoint topLeft = _logicalParent->mapTo(_handler, _geometry->topLeft()) + shift;
        _child->setGeometry(QRect(topLeft, _geometry->size()));
    }
    _child->setVisible(shown);
}

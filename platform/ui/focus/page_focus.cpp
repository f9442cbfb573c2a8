/*
 * Moves keyboard focus with the arrow keys, by the position of widgets on screen. An application
 * event filter picks up a key once the focused widget has let it pass, and handleKey() decides
 * whether this group may take it. inDirection() then tries standardStep() inside the current
 * scope, which may retrace a remembered step, and falls back to _findOutside(), which climbs the
 * enclosing scopes. Both searches rank candidates through nearestInDirection(), and both end in
 * focusAndReveal(). Scopes and skipped widgets are marked by dynamic properties, so a widget of
 * any class can carry either mark.
 */
#include "platform/ui/focus/page_focus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace pagefocus {

constexpr const char *kSkipProperty = "kitSkipTraversal";
constexpr const char *kScopeProperty = "kitFocusScope";

std::optional<TraversalDirection> directionOf(const QKeyEvent *key)
{
    // Arrow keys may carry the keypad modifier, so it is masked out. Any other modifier, such as
    // Shift or Control, leaves the key to its usual meaning.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return std::nullopt;
    switch (key->key()) {
    case Qt::Key_Up:
        return TraversalDirection::up;
    case Qt::Key_Right:
        return TraversalDirection::right;
    case Qt::Key_Down:
        return TraversalDirection::down;
    case Qt::Key_Left:
        return TraversalDirection::left;
    default:
        return std::nullopt;
    }
}

bool isVertical(TraversalDirection d)
{
    return d == TraversalDirection::up || d == TraversalDirection::down;
}

TraversalDirection opposite(TraversalDirection d)
{
    switch (d) {
    case TraversalDirection::up:
        return TraversalDirection::down;
    case TraversalDirection::right:
        return TraversalDirection::left;
    case TraversalDirection::down:
        return TraversalDirection::up;
    case TraversalDirection::left:
        break;
    }
    return TraversalDirection::right;
}

QRectF globalRect(const QWidget *w)
{
    return QRectF(QPointF(w->mapToGlobal(QPoint(0, 0))), QSizeF(w->size()));
}

bool within(const QWidget *widget, const QWidget *ancestor)
{
    // A widget counts as within itself. isAncestorOf() does not look past a window, so a dialog
    // opened from the group is not within it. The ancestor must not be null.
    return widget == ancestor || ancestor->isAncestorOf(widget);
}

// Scrolls every scroll area around `target` so that it shows: aligned to
// the start for up and left, to the end for down and right, and only when
// that moves the area towards it.
void reveal(QWidget *target, TraversalDirection direction)
{
    const bool atStart = direction == TraversalDirection::up || direction == TraversalDirection::left;
    // Goes from the innermost area outwards and maps the target afresh for each one, since
    // scrolling an inner area has already moved it.
    for (QWidget *w = target->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w);
        // The target must lie in the viewport: a widget elsewhere in the area, such as one beside
        // a scroll bar, does not move with the content.
        if (!area || !area->viewport()->isAncestorOf(target))
            continue;
        const QRect rect(target->mapTo(area->viewport(), QPoint(0, 0)), target->size());
        const QSize view = area->viewport()->size();
        const auto follow = [atStart](QScrollBar *bar, int start, int end, int extent) {
            if (bar->maximum() <= bar->minimum())
                return;
            const int value = bar->value();
            if (atStart) {
                // The start is relative to the viewport, so adding the current value gives the
                // offset in the content. At value 100, a start of -30 scrolls to 70, while a start
                // of 30 would give 130 and is left alone.
                const int to = std::clamp(value + start, bar->minimum(), bar->maximum());
                if (to < value)
                    bar->setValue(to);
            } else {
                // Puts the target's end at the viewport's end. At value 100 and extent 400, an end
                // of 450 scrolls to 150, while an end of 300 would give 0 and is left alone.
                const int to = std::clamp(value + end - extent, bar->minimum(), bar->maximum());
                if (to > value)
                    bar->setValue(to);
            }
        };
        // The end is top plus height because QRect::bottom() is one pixel less than that.
        follow(area->verticalScrollBar(), rect.top(), rect.top() + rect.height(), view.height());
        follow(area->horizontalScrollBar(), rect.left(), rect.left() + rect.width(), view.width());
    }
}

} // namespace pagefocus

void setSkippedByTraversal(QWidget *widget, bool skip)
{
    widget->setProperty(pagefocus::kSkipProperty, skip);
}

bool isSkippedByTraversal(const QWidget *widget)
{
    return widget && widget->property(pagefocus::kSkipProperty).toBool();
}

PageFocusScope::PageFocusScope(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    markScope(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        setChild(child);
}

void PageFocusScope::setChild(QWidget *child)
{
    // Without this return, setting the same child again would delete it and then add the dead
    // pointer.
    if (_child == child)
        return;
    // The scope owns its child. The QPointer is null if the child was destroyed elsewhere, and
    // deleting null does nothing.
    delete _child;
    _child = child;
    if (child)
        layout()->addWidget(child);
}

void PageFocusScope::markScope(QWidget *widget, bool scope)
{
    widget->setProperty(pagefocus::kScopeProperty, scope);
}

bool PageFocusScope::isScope(const QWidget *widget)
{
    return widget && widget->property(pagefocus::kScopeProperty).toBool();
}

QWidget *PageFocusScope::enclosingScope(const QWidget *widget)
{
    if (!widget || widget->isWindow())
        return nullptr;
    QWidget *w = widget->parentWidget();
    // The walk also stops at a window that carries no mark, which is how the window becomes the
    // root scope.
    while (w && !w->isWindow() && !isScope(w))
        w = w->parentWidget();
    return w;
}

PageTraversalPolicy::PageTraversalPolicy(QWidget *group)
    : QObject(group)
    , _group(group)
{
    // Filtering at the application sees a key at every widget it climbs
    // through, so that it can be taken before a scroll area on the way turns
    // it into a scroll step.
    qApp->installEventFilter(this);
    // A focus moved otherwise than by a step ends the memory of the way.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (!_stepping)
            _memory.clear();
    });
}

PageTraversalPolicy::~PageTraversalPolicy()
{
    qApp->removeEventFilter(this);
}

QWidget *PageTraversalPolicy::currentScope(const QWidget *focused)
{
    if (!focused)
        return nullptr;
    // A focused scope starts the search among its own descendants and not in the scope around it.
    if (PageFocusScope::isScope(focused) || focused->isWindow())
        return const_cast<QWidget *>(focused);
    return PageFocusScope::enclosingScope(focused);
}

// The tab bit of the policy is required, so a widget that takes focus only by click is refused. A
// widget with a focus proxy is refused too, because the focus would land on the proxy, which can
// be a candidate itself. Subclasses of QScrollArea count as bare scrollers, but of
// QAbstractScrollArea only the exact class does, which lets item views and text editors through.
bool PageTraversalPolicy::isCandidate(const QWidget *widget)
{
    // A bare scroll container (Qt gives every scroll area strong focus) is
    // no control; lists and text fields are.
    const bool bareScroller = qobject_cast<const QScrollArea *>(widget)
                              || widget->metaObject() == &QAbstractScrollArea::staticMetaObject;
    return widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)
           && !widget->focusProxy() && !isSkippedByTraversal(widget) && !widget->isWindow() && !bareScroller;
}

bool PageTraversalPolicy::eventFilter(QObject *watched, QEvent *event)
{
    // The application filter also sees events for objects that are not widgets, such as windows of
    // the platform layer; the type check must come before the cast below.
    if (event->type() != QEvent::KeyPress || !_group || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (!pagefocus::within(receiver, _group))
        return false;
    return handleKey(receiver, static_cast<QKeyEvent *>(event));
}

bool PageTraversalPolicy::handleKey(QWidget *receiver, QKeyEvent *key)
{
    const std::optional<TraversalDirection> direction = pagefocus::directionOf(key);
    QWidget *focused = QApplication::focusWidget();
    // The focused widget gets the key first, so a text field can move its cursor. Only when it
    // ignores the key does Qt offer it to the parents, and the filter meets it again with another
    // receiver.
    if (!direction || !focused || receiver == focused || !pagefocus::within(focused, _group))
        return false;
    // The key reached the group (nothing below took it), or a scroll area
    // around the focused widget is about to scroll with it.
    if (receiver != _group && !qobject_cast<QAbstractScrollArea *>(receiver))
        return false;
    // When no step is possible the answer is false and the event goes on, so a scroll area can
    // still scroll with the key.
    return inDirection(focused, *direction);
}

bool PageTraversalPolicy::inDirection(QWidget *focused, TraversalDirection direction)
{
    QWidget *scope = currentScope(focused);
    if (!scope)
        return false;
    if (standardStep(focused, scope, direction))
        return true;
    QWidget *found = _findOutside(scope, pagefocus::globalRect(focused).toRect(), direction);
    if (!found)
        return false;
    // A jump out of the scope is not pushed as a step, and the memories of the scopes survive it
    // because focusAndReveal() sets _stepping.
    focusAndReveal(found, direction);
    return true;
}

bool PageTraversalPolicy::standardStep(QWidget *focused, QWidget *scope, TraversalDirection direction)
{
    // The map is keyed by raw pointer, so the entry has to go with the scope; otherwise a later
    // widget at the same address would inherit its history.
    if (!_memory.contains(scope))
        connect(scope, &QObject::destroyed, this, [this, scope] { _memory.erase(scope); });
    History &history = _memory[scope];

    if (!history.steps.empty()) {
        const Step last = history.steps.back();
        // Retraces the way by memory, not geometry. After right from A to B and right from B to C,
        // left at C pops the step that began at B and focuses B, and another left returns to A. If
        // the remembered widget is gone or no longer a candidate, the whole history is dropped and
        // the search below decides.
        if (last.direction == pagefocus::opposite(direction)) {
            history.steps.pop_back();
            if (last.from && isCandidate(last.from) && pagefocus::within(last.from, scope)) {
                focusAndReveal(last.from, direction);
                return true;
            }
            history.steps.clear();
        } else if (pagefocus::isVertical(last.direction) != pagefocus::isVertical(direction)) {
            // A turn between the vertical and horizontal axis ends the way back; a further step in
            // the same direction extends it.
            history.steps.clear();
        }
    }

    std::vector<QWidget *> candidates;
    for (QWidget *w : scope->findChildren<QWidget *>()) {
        // A null inner scope excludes nothing, so controls in nested scopes take part too, except
        // below scopes marked as skipped.
        if (w != focused && isCandidate(w) && _isOutside(w, nullptr, scope))
            candidates.push_back(w);
    }
    QWidget *next = _nearestInDirection(pagefocus::globalRect(focused).toRect(), candidates, direction);
    if (!next)
        return false;
    history.steps.push_back(Step{direction, focused});
    focusAndReveal(next, direction);
    return true;
}

QWidget *PageTraversalPolicy::_findOutside(QWidget *scope, const QRect &from, TraversalDirection direction) const
{
    QWidget *root = scope->window();
    // Each round widens the search by one scope and the first with a match wins. Distances are
    // measured from the focused widget's rectangle throughout, not from the scope being left. A
    // hidden or disabled scope is passed over, but the climb goes on.
    for (QWidget *searched = PageFocusScope::enclosingScope(scope); searched && searched != root;
         searched = PageFocusScope::enclosingScope(searched)) {
        if (!searched->isEnabled() || !searched->isVisible())
            continue;
        std::vector<QWidget *> candidates;
        for (QWidget *w : searched->findChildren<QWidget *>()) {
            if (w != scope && isCandidate(w) && _isOutside(w, scope, searched))
                candidates.push_back(w);
        }
        if (QWidget *found = _nearestInDirection(from, candidates, direction))
            return found;
    }
    return nullptr;
}

// Walks up from the candidate, and the first boundary it meets decides. Reaching `searched` is
// tested first, so a skip mark on the searched scope itself does not exclude its controls. Meeting
// the scope being left, or a skipped scope in between, does.
bool PageTraversalPolicy::_isOutside(const QWidget *candidate, const QWidget *scope, const QWidget *searched)
{
    for (const QWidget *w = candidate->parentWidget(); w; w = w->parentWidget()) {
        if (w == searched)
            return true;
        if (w == scope)
            return false;
        if (PageFocusScope::isScope(w) && isSkippedByTraversal(w))
            return false;
    }
    return true;
}

QWidget *PageTraversalPolicy::_nearestInDirection(const QRect &from, const std::vector<QWidget *> &candidates,
                                                  TraversalDirection direction)
{
    // Rectangles keep the order of the candidates, so the index found below fits both lists.
    std::vector<QRectF> rects;
    rects.reserve(candidates.size());
    for (const QWidget *w : candidates)
        rects.push_back(pagefocus::globalRect(w));
    const std::optional<std::size_t> index = nearestInDirection(QRectF(from), rects, direction);
    return index ? candidates[*index] : nullptr;
}

std::optional<std::size_t> PageTraversalPolicy::nearestInDirection(const QRectF &from,
                                                                   std::span<const QRectF> candidates,
                                                                   TraversalDirection direction)
{
    const bool vertical = pagefocus::isVertical(direction);
    // The centre has to be at or past the edge of `from`, so a candidate that overlaps it slightly
    // can still be ahead.
    const auto ahead = [&](const QRectF &r) {
        switch (direction) {
        case TraversalDirection::up:
            return r.center().y() <= from.top();
        case TraversalDirection::right:
            return r.center().x() >= from.right();
        case TraversalDirection::down:
            return r.center().y() >= from.bottom();
        case TraversalDirection::left:
            break;
        }
        return r.center().x() <= from.left();
    };
    // The band is the strip that `from` sweeps in the direction of travel. Merely touching does
    // not count: for x from 0 to 100, a candidate starting at 100 is outside.
    const auto inBand = [&](const QRectF &r) {
        return vertical ? r.right() > from.left() && r.left() < from.right()
                        : r.bottom() > from.top() && r.top() < from.bottom();
    };
    const auto along = [&](const QRectF &r) {
        double gap = 0;
        switch (direction) {
        case TraversalDirection::up:
            gap = from.top() - r.bottom();
            break;
        case TraversalDirection::right:
            gap = r.left() - from.right();
            break;
        case TraversalDirection::down:
            gap = r.top() - from.bottom();
            break;
        case TraversalDirection::left:
            gap = from.left() - r.right();
            break;
        }
        // An overlapping candidate would have a negative gap; it counts as 0, and the offset
        // across then decides.
        return std::max(gap, 0.0);
    };
    const auto across = [&](const QRectF &r) {
        return vertical ? std::abs(r.center().x() - from.center().x()) : std::abs(r.center().y() - from.center().y());
    };

    std::optional<std::size_t> banded;
    std::optional<std::size_t> outside;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const QRectF &r = candidates[i];
        if (!ahead(r))
            continue;
        // In the band the gap counts first. Going down from x 0, y 0, size 100 by 20, a control at
        // x 80, y 30 of the same size (gap 10, offset 80) beats one at x 0, y 40 (gap 20, offset
        // 0).
        if (inBand(r)) {
            if (!banded
                || std::pair(along(r), across(r)) < std::pair(along(candidates[*banded]), across(candidates[*banded])))
                banded = i;
        } else if (!outside
                   || std::pair(across(r), along(r))
                          < std::pair(across(candidates[*outside]), along(candidates[*outside]))) {
            // Outside the band the order is reversed: offset 30 with gap 200 beats offset 60 with
            // gap 20. The strict comparison keeps the earlier of two equals.
            outside = i;
        }
    }
    if (banded)
        return banded;
    if (vertical)
        return std::nullopt;
    return outside;
}

void PageTraversalPolicy::focusAndReveal(QWidget *target, TraversalDirection direction)
{
    // focusChanged is emitted during setFocus(), so the flag has to be up around the call; without
    // it each step would erase the history it has just recorded.
    _stepping = true;
    target->setFocus(Qt::TabFocusReason);
    _stepping = false;
    pagefocus::reveal(target, direction);
}

} // namespace ui

/*
 * Passes bottom padding and keyboard inset from the tree above to the child through two scopes
 * hosted on the hold itself. Changes in scopes, focus, navigator history or placement all lead to
 * rebuild(), which reads the live values, lets nextHeld() decide whether an older pair stays, and
 * publishes the result. _lastShown carries the previous result into the next decision, so it is
 * written only after nextHeld() has run.
 */
#include "platform/ui/scope/keyboard_inset_hold.h"

#include "platform/ui/scope/keyboard_inset.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scope/scopes.h"

#include <QApplication>
#include <QEvent>

namespace ui {

namespace {

constexpr const char *kFocusScopeProperty = "larkmoorFocusScope";

} // namespace

void markFocusScope(QWidget *widget)
{
    widget->setProperty(kFocusScopeProperty, true);
}

bool isFocusScope(const QWidget *widget)
{
    return widget && widget->property(kFocusScopeProperty).toBool();
}

KeyboardInsetHold::KeyboardInsetHold(QWidget *child, QWidget *parent)
    : View(parent)
    , _child(child)
    , _safeArea(new SafeAreaScope(this, QMarginsF()))
    , _keyboard(new KeyboardInsetScope(this, 0))
{
    if (child) {
        child->setParent(this);
        child->setGeometry(rect());
    }
    // Each reader registers its dependency; the rebuild reads every value
    // afresh, so a pair is never formed from values of two different trees.
    onScope<SafeAreaScope>([this](const QMarginsF &) { rebuild(); }, QMarginsF());
    onScope<PageActivityScope>([this](bool) { rebuild(); }, true);
    onKeyboardInset(this, [this](double) { rebuild(); });
    // Ended with the lifetime: focus moves inside ~QWidget, when the hold's
    // own members are gone.
    const QMetaObject::Connection focus = connect(qApp, &QApplication::focusChanged, this, [this] {
        // With nothing held the child already follows the live values, so gaining focus would
        // change nothing.
        if (_held && hasFocusInside())
            rebuild();
    });
    lifetime().add([focus] { QObject::disconnect(focus); });
    watchNavigator();
    rebuild();
}

InsetPair KeyboardInsetHold::shown() const
{
    return _held ? *_held : InsetPair{_liveSafeArea.bottom(), _liveInset};
}

bool KeyboardInsetHold::hasFocusInside() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && !isFocusScope(focus) && isAncestorOf(focus);
}

bool KeyboardInsetHold::isActive() const
{
    // A hold outside any route is judged by the page activity alone.
    if (const Route *route = Route::of(this); route && !route->isCurrent())
        return false;
    return _pageActive;
}

// Returns the pair to keep, or none to follow the live values. In front with nothing held, there
// is no base and the result is none.
std::optional<InsetPair> KeyboardInsetHold::nextHeld(const InsetPair &current) const
{
    if (hasFocusInside())
        return std::nullopt;
    const bool active = isActive();
    std::optional<InsetPair> base = _held;
    // Leaving the front starts from the pair shown before this change. If that inset was 0 and the
    // live one is now 300, the 0 is kept, also after the return to the front, until the live inset
    // is back to 0 or a field inside takes the focus.
    if (!base && !active)
        base = _lastShown;
    // Growth is ignored; a value that does not compare counts as growth.
    if (base && !(current.bottomInset <= base->bottomInset))
        return base;
    // Equal or shrinking while not in front: the live pair becomes the new held one, so from 300
    // to 120 holds 120, and a later 200 is ignored.
    if (!active)
        return current;
    return std::nullopt;
}

void KeyboardInsetHold::rebuild()
{
    // Look-ups start at the parent, so the hold does not read back the scopes it hosts itself.
    // Reading again also registers it with the scopes of a new tree after a move.
    _liveSafeArea = SafeAreaScope::of(this);
    _liveInset = keyboardInsetOf(this);
    _pageActive = PageActivityScope::isActiveOf(this);
    const InsetPair current{_liveSafeArea.bottom(), _liveInset};
    // Until the hold is placed, live values pass straight through and are not remembered, so
    // values from a half-built tree cannot become the base of a held pair.
    if (_placed) {
        _held = nextHeld(current);
        _lastShown = _held ? *_held : current;
    }
    const InsetPair shownPair = _held ? *_held : current;
    // Only the bottom margin can be held; the other three stay live.
    QMarginsF safeArea = _liveSafeArea;
    safeArea.setBottom(shownPair.bottomPadding);
    _safeArea->setValue(safeArea);
    _keyboard->setValue(shownPair.bottomInset);
}

void KeyboardInsetHold::watchNavigator()
{
    Navigator *navigator = Navigator::of(this);
    if (navigator == _navigator)
        return;
    // Without this, the history of the navigator left behind would go on triggering rebuilds.
    disconnect(_history);
    _navigator = navigator;
    // Whether the hold's route is the current one changes with the history.
    if (navigator)
        _history = connect(navigator, &Navigator::historyChanged, this, [this] { rebuild(); });
}

bool KeyboardInsetHold::event(QEvent *event)
{
    const bool handled = View::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        // A move while hidden does not count as placed; that waits for Polish or Show.
        _placed = _placed || isVisible();
        watchNavigator();
        rebuild();
        break;
    case QEvent::Polish:
    case QEvent::Show:
        _placed = true;
        watchNavigator();
        rebuild();
        break;
    default:
        break;
    }
    return handled;
}

void KeyboardInsetHold::resizeEvent(QResizeEvent *event)
{
    View::resizeEvent(event);
    if (_child)
        _child->setGeometry(rect());
}

} // namespace ui

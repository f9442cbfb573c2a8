/*
 * Carries one page through its stay in a navigator and delivers the result its pusher awaits.
 * install makes the controller and the page, so the hooks that drive the primary animation need it
 * to have run first. A back request is judged by popDisposition and carried out by didPop, which
 * either takes off a local back entry or completes the route and starts its exit. The result sits
 * in a shared state that awaiting coroutines hold too, so it can outlive the route. The secondary
 * animation borrows the primary one of the route above.
 */
#include "platform/ui/route/route.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace ui {

LocalBackEntry::LocalBackEntry(std::function<void()> onRemove, bool impliesAppBarDismissal)
    : _onRemove(std::move(onRemove))
    , _impliesAppBarDismissal(impliesAppBarDismissal)
{
}

void LocalBackEntry::remove()
{
    if (Route *route = _route) {
        // Removal needs the shared pointer the route holds, and only this is known here, hence the
        // search. The loop must end right after the call, which erases from the list being walked.
        for (const auto &entry : route->_localBackEntries) {
            if (entry.get() == this) {
                route->removeLocalBackEntry(entry);
                return;
            }
        }
    }
}

void leavePage(QWidget *page)
{
    if (!page)
        return;
    // Guarded: a part's leaving may delete widgets of the same tree.
    QList<QPointer<QWidget>> widgets{page};
    for (QWidget *widget : page->findChildren<QWidget *>())
        widgets.append(widget);
    for (const QPointer<QWidget> &widget : widgets) {
        if (auto *part = dynamic_cast<LeavingPart *>(widget.data()))
            part->pageLeft();
    }
}

Route::Route()
    : _secondary(new ProxyAnimation(this))
    , _completion(std::make_shared<RouteResultState>())
{
}

Navigator *Route::navigator() const
{
    return _navigator;
}

Route::~Route()
{
    // Whatever awaits the route is never left hanging.
    complete({});
    // Null when the page went with its parent widget or was given up through releasePage; deleting
    // null does nothing.
    delete _page.data();
}

std::chrono::milliseconds Route::transitionDuration() const
{
    return std::chrono::milliseconds(300);
}

std::chrono::milliseconds Route::reverseTransitionDuration() const
{
    return transitionDuration();
}

bool Route::isActive() const
{
    // A popped route stops being active while its exit still runs, so the route below can already
    // be the current one.
    return _navigator && (_lifecycle == Lifecycle::adding || _lifecycle == Lifecycle::pushing
                          || _lifecycle == Lifecycle::idle);
}

bool Route::isCurrent() const
{
    return isActive() && _navigator->currentRoute() == this;
}

bool Route::isFirst() const
{
    return isActive() && _navigator->firstRoute() == this;
}

void Route::setOffstage(bool offstage)
{
    if (offstage == _offstage)
        return;
    _offstage = offstage;
    emit offstageChanged(offstage);
    if (_navigator)
        _navigator->updatePresentation();
}

void Route::addLocalBackEntry(const std::shared_ptr<LocalBackEntry> &entry)
{
    // An entry sits on one route at a time. Adding it again first runs its onRemove, then puts it
    // last, where the next back request takes it.
    if (entry->_route)
        entry->remove();
    entry->_route = this;
    _localBackEntries.push_back(entry);
    emit localBackEntriesChanged();
}

bool Route::localBackEntriesImplyAppBarDismissal() const
{
    return std::any_of(_localBackEntries.begin(), _localBackEntries.end(),
                       [](const std::shared_ptr<LocalBackEntry> &entry) { return entry->impliesAppBarDismissal(); });
}

void Route::removeLocalBackEntry(std::shared_ptr<LocalBackEntry> entry)
{
    const auto it = std::find(_localBackEntries.begin(), _localBackEntries.end(), entry);
    if (it == _localBackEntries.end())
        return;
    _localBackEntries.erase(it);
    // Unlinked before the owner is told, so a remove() called from within onRemove finds no route
    // and does nothing.
    entry->_route = nullptr;
    if (entry->_onRemove)
        entry->_onRemove();
    emit localBackEntriesChanged();
}

void Route::registerPopEntry(PopEntry *entry)
{
    // The pointers are not owned: a guard must be unregistered before it is destroyed, as
    // popDisposition calls through them.
    if (std::find(_popEntries.begin(), _popEntries.end(), entry) == _popEntries.end())
        _popEntries.push_back(entry);
}

void Route::unregisterPopEntry(PopEntry *entry)
{
    std::erase(_popEntries, entry);
}

RoutePopDisposition Route::popDisposition() const
{
    // Guards come before local back entries: one refusal blocks the request even while an entry is
    // open. Entries come before the first-route test, so a first route with an open search field
    // answers pop, not bubble, and didPop can close the field.
    for (const PopEntry *entry : _popEntries) {
        if (!entry->canPop())
            return RoutePopDisposition::doNotPop;
    }
    if (willHandlePopInternally())
        return RoutePopDisposition::pop;
    return isFirst() ? RoutePopDisposition::bubble : RoutePopDisposition::pop;
}

void Route::notifyPopInvoked(bool didPop, const std::any &result)
{
    // A handler may unregister itself (or others) while it is told.
    const auto entries = _popEntries;
    for (PopEntry *entry : entries) {
        // Asks the live list again, because the copy may still hold a guard that an earlier
        // handler unregistered and destroyed.
        if (std::find(_popEntries.begin(), _popEntries.end(), entry) != _popEntries.end())
            entry->onPopInvoked(didPop, result);
    }
}

Route *Route::of(const QWidget *context)
{
    // A page is a direct child of its navigator, so each step tests the widget together with its
    // parent. Climbing from the inside gives the innermost route when navigators are nested.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (const auto *navigator = qobject_cast<const Navigator *>(w->parentWidget())) {
            if (Route *route = navigator->routeOfPage(w))
                return route;
        }
    }
    return nullptr;
}

std::unique_ptr<AnimationController> Route::createAnimationController()
{
    return std::make_unique<AnimationController>(_navigator->frames(), transitionDuration(),
                                                 reverseTransitionDuration());
}

void Route::install()
{
    // Made before the page, so that buildPage can already use animation().
    _controller = createAnimationController();
    _page = buildPage();
}

void Route::didAdd()
{
    _controller->setValue(1);
}

void Route::didPush()
{
    _controller->forward();
}

void Route::didReplace(Route *)
{
}

bool Route::didPop(const std::any &result)
{
    // With two entries open, the first two requests each remove one and return false; the third
    // completes the route.
    if (willHandlePopInternally()) {
        removeLocalBackEntry(_localBackEntries.back());
        return false;
    }
    // The pusher gets its result when the exit starts, not when it ends.
    didComplete(result);
    _controller->reverse();
    return true;
}

void Route::didComplete(const std::any &result)
{
    complete(result);
}

void Route::didChangePrevious(Route *)
{
}

void Route::didChangeNext(Route *next)
{
    _secondary->setSource(next ? next->animation() : nullptr);
}

void Route::didPopNext(Route *next)
{
    // Keeps following the popped route's animation, so this page moves back in step with that
    // exit. Unlike in didChangeNext, next must not be null.
    _secondary->setSource(next->animation());
}

void Route::didMove()
{
}

void Route::dispose()
{
    _controller->stop();
    // Entries still held are dropped without telling their owners: the page
    // goes with them.
    for (const auto &entry : _localBackEntries)
        entry->_route = nullptr;
    _localBackEntries.clear();
    _popEntries.clear();
}

void Route::paintTransition(QPainter &painter, const RouteFrame &frame) const
{
    painter.drawPixmap(frame.box.topLeft(), *frame.page);
}

TransitionHit Route::hitTestTransition(const QPointF &) const
{
    return {};
}

void Route::handOverResult(Route &to)
{
    if (_completion->done || &to == this)
        return;
    // Coroutines already waiting hold the same state object, so they resume when the other route
    // completes. The fresh state left here takes this route's own later completion, which then
    // reaches none of them.
    to._completion = std::exchange(_completion, std::make_shared<RouteResultState>());
}

QWidget *Route::releasePage(QWidget *keeper)
{
    QWidget *page = _page;
    // Cleared so that the destructor no longer deletes the page.
    _page = nullptr;
    if (page) {
        page->hide();
        page->setParent(keeper);
    }
    return page;
}

void Route::complete(const std::any &result)
{
    // The first result stands: the empty one from the destructor changes nothing after a pop.
    if (_completion->done)
        return;
    // Set before the waiters are taken, so that code awaiting from now on does not suspend and
    // reads the result at once.
    _completion->done = true;
    _completion->result = result;
    // Awaiting code resumes from the event loop, never inside the
    // navigator's own bookkeeping.
    for (const auto waiter : std::exchange(_completion->waiters, {})) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        else
            waiter.resume();
    }
}

PageRoute::PageRoute(QWidget *page)
    : _pending(page)
{
}

PageRoute::~PageRoute()
{
    delete _pending.data();
}

QWidget *PageRoute::buildPage()
{
    QWidget *page = _pending;
    // The page now belongs to the route's _page; clearing this keeps the destructor from deleting
    // it a second time.
    _pending = nullptr;
    return page;
}

} // namespace ui

#pragma once

// A route: one page of a navigator with its transition. The navigator calls
// the hooks below in a fixed order (install, then didAdd or didPush, then
// the neighbour changes; didPop or didReplace; dispose), so later kinds of
// route (drag back, deferred push, self-sizing sheet pages) add their
// behaviour by overriding them and calling the base.
//
// A route holds its page widget, a primary animation (its own transition)
// and a secondary one (the transition of the route pushed above it), its
// local back entries and pop guards, and the result its pusher awaits.

#include "platform/ui/motion/animation.h"

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <any>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace ui {

class Navigator;
class Route;

enum class RoutePopDisposition {
    pop,      // the route may be popped (or handles the request itself)
    doNotPop, // a pop guard refuses: its handler decides
    bubble,   // the first route: the request goes to whatever holds the navigator
};

// A part of a page that takes a back request before the page does (an open
// search field, an edit mode). While a route holds any, a back request
// removes the latest one and the route stays.
class LocalBackEntry final
{
public:
    explicit LocalBackEntry(std::function<void()> onRemove = {}, bool impliesAppBarDismissal = true);

    [[nodiscard]] Route *route() const { return _route; }
    [[nodiscard]] bool impliesAppBarDismissal() const { return _impliesAppBarDismissal; }
    // Takes the entry off its route; the owner is told through onRemove.
    void remove();

private:
    friend class Route;
    QPointer<Route> _route;
    std::function<void()> _onRemove;
    bool _impliesAppBarDismissal;
};

// A guard that may refuse to let its route leave.
class PopEntry
{
public:
    virtual ~PopEntry() = default;
    [[nodiscard]] virtual bool canPop() const = 0;
    // After every back request that reached the route: `didPop` false when
    // the request was refused, true after a pop that went through.
    virtual void onPopInvoked(bool didPop, const std::any &result) = 0;
};

// A part of a page that hears when its page is left for good: its route
// popped (alone or among several), replaced or removed, the sheet or page
// it lies in closed, or the page let go while the program runs. A route
// moved to another navigator is not left, nor is a route that goes with its
// navigator at the program's end.
class LeavingPart
{
public:
    virtual ~LeavingPart() = default;
    // Called once per leave of the page; a part inside a nested navigator
    // may hear it again when its outer page leaves later.
    virtual void pageLeft() = 0;
};

// Tells every LeavingPart of the tree under `page` (itself included) that
// the page was left. Null does nothing.
void leavePage(QWidget *page);

// The result of a route and the coroutines that await it.
struct RouteResultState
{
    bool done = false;
    std::any result;
    std::vector<std::coroutine_handle<>> waiters;
};

// What a route paints of itself in one frame of its navigator's motion.
struct RouteFrame
{
    QRectF box;
    const QPixmap *page = nullptr;
    QColor fill;
    double primary = 1;
    double secondary = 0;
    bool userGesture = false;
};

// A widget of a moving route that takes a press made on the navigator's
// transition surface, and the press's point in that widget.
struct TransitionHit
{
    QWidget *widget = nullptr;
    QPointF position;
};

class Route : public QObject
{
    Q_OBJECT

public:
    enum class Lifecycle {
        staging,  // made, not yet given to a navigator
        adding,   // placed without a transition
        pushing,  // its entrance runs
        idle,     // shown or covered
        popping,  // its exit runs
        removing, // replaced or removed; waits to be disposed
        disposed,
    };

    ~Route() override;

    [[nodiscard]] Navigator *navigator() const;
    [[nodiscard]] QWidget *page() const { return _page; }
    [[nodiscard]] Lifecycle lifecycle() const { return _lifecycle; }

    // Null before install.
    [[nodiscard]] AnimationController *controller() const { return _controller.get(); }
    [[nodiscard]] Animation *animation() const { return _controller.get(); }
    [[nodiscard]] Animation *secondaryAnimation() const { return _secondary; }

    [[nodiscard]] virtual std::chrono::milliseconds transitionDuration() const;
    [[nodiscard]] virtual std::chrono::milliseconds reverseTransitionDuration() const;
    // An opaque route hides the routes below it once its entrance is done.
    [[nodiscard]] virtual bool opaque() const { return true; }
    // A route whose page moves its own live widgets through its transition
    // (a sheet sliding in): the navigator paints no snapshots for its
    // animation, nor for the secondary animations it drives.
    [[nodiscard]] virtual bool animatesLive() const { return false; }

    // Added and not yet popped, replaced or removed.
    [[nodiscard]] bool isActive() const;
    // The topmost active route of its navigator.
    [[nodiscard]] bool isCurrent() const;
    // The bottom active route of its navigator.
    [[nodiscard]] bool isFirst() const;

    // An offstage route is in the history but not painted (a later kind of
    // route may hold it there until it has been measured).
    [[nodiscard]] bool offstage() const { return _offstage; }
    void setOffstage(bool offstage);

    void addLocalBackEntry(const std::shared_ptr<LocalBackEntry> &entry);
    // Takes its own reference: the owner may let go of the entry when told.
    void removeLocalBackEntry(std::shared_ptr<LocalBackEntry> entry);
    [[nodiscard]] bool willHandlePopInternally() const { return !_localBackEntries.empty(); }
    [[nodiscard]] int localBackEntryCount() const { return int(_localBackEntries.size()); }
    // Some local back entry asks the page's bar for a back button.
    [[nodiscard]] bool localBackEntriesImplyAppBarDismissal() const;

    void registerPopEntry(PopEntry *entry);
    void unregisterPopEntry(PopEntry *entry);
    // What a back request does now.
    [[nodiscard]] virtual RoutePopDisposition popDisposition() const;
    void notifyPopInvoked(bool didPop, const std::any &result);

    // The result its pusher receives: set once, by a pop (the popped value),
    // a replacement, a removal or the navigator's end (nothing).
    [[nodiscard]] bool isCompleted() const { return _completion->done; }
    // The pusher awaits `to` from now on (a page opened again on another
    // navigator): `to` completes what this route was pushed for, and this
    // route completes nothing more. Nothing happens once it has completed.
    void handOverResult(Route &to);
    // Gives the page up to the caller, hidden under `keeper` until it is
    // placed again: the route shows nothing from then on and no longer
    // deletes it.
    [[nodiscard]] QWidget *releasePage(QWidget *keeper);
    class Popped
    {
    public:
        [[nodiscard]] bool await_ready() const noexcept { return _state->done; }
        void await_suspend(std::coroutine_handle<> waiter) { _state->waiters.push_back(waiter); }
        [[nodiscard]] std::any await_resume() const { return _state->result; }

    private:
        friend class Route;
        explicit Popped(std::shared_ptr<RouteResultState> state)
            : _state(std::move(state))
        {
        }
        std::shared_ptr<RouteResultState> _state;
    };
    // `co_await route->popped()` gives the result once the route completes.
    [[nodiscard]] Popped popped() const { return Popped(_completion); }

    // The route whose page holds `context`, or null.
    [[nodiscard]] static Route *of(const QWidget *context);

signals:
    void localBackEntriesChanged();
    void offstageChanged(bool offstage);

protected:
    Route();

    // Makes the page; called once, at install. The navigator owns it then.
    [[nodiscard]] virtual QWidget *buildPage() = 0;
    // Makes the primary animation; called once, at install.
    [[nodiscard]] virtual std::unique_ptr<AnimationController> createAnimationController();

    virtual void install();
    // Placed without a transition: the primary animation stands at 1.
    virtual void didAdd();
    // Pushed: the entrance transition starts.
    virtual void didPush();
    virtual void didReplace(Route *old);
    // A pop request. False when the route handled it itself (it removed a
    // local back entry) and stays; otherwise it completes with `result` and
    // its exit starts.
    virtual bool didPop(const std::any &result);
    virtual void didComplete(const std::any &result);
    virtual void didChangePrevious(Route *previous);
    virtual void didChangeNext(Route *next);
    // The route above has been popped; its exit still runs.
    virtual void didPopNext(Route *next);
    // Moved to another navigator (Navigator::moveRoutes), at rest there.
    virtual void didMove();
    virtual void dispose();

    // Paints the page while the navigator is in motion. The default paints
    // it as it stands.
    virtual void paintTransition(QPainter &painter, const RouteFrame &frame) const;
    // Where a press at `position` on the transition surface (in the
    // navigator's coordinates) goes while the navigator is in motion; the
    // shown routes are asked topmost first. By default a route takes none.
    [[nodiscard]] virtual TransitionHit hitTestTransition(const QPointF &position) const;

private:
    friend class Navigator;
    friend class TransitionSurface;
    friend class LocalBackEntry;

    void complete(const std::any &result);

    QPointer<Navigator> _navigator;
    QPointer<QWidget> _page;
    std::unique_ptr<AnimationController> _controller;
    ProxyAnimation *_secondary;
    Lifecycle _lifecycle = Lifecycle::staging;
    bool _offstage = false;
    std::vector<std::shared_ptr<LocalBackEntry>> _localBackEntries;
    std::vector<PopEntry *> _popEntries;
    std::shared_ptr<RouteResultState> _completion;
    QPixmap _snapshot;
};

// A route over a page given at construction (owned until it is installed).
class PageRoute : public Route
{
public:
    explicit PageRoute(QWidget *page);
    ~PageRoute() override;

protected:
    QWidget *buildPage() override;

private:
    QPointer<QWidget> _pending;
};

} // namespace ui

#pragma once

// A stack of routes. The top route's page is shown live; while any shown
// route moves (a push, a pop, a drag), the navigator paints snapshots of the
// pages through each route's transition on a surface above them and shows
// the live pages again when the motion ends.
//
// Results: `co_await navigator.push<T>(route)` gives the value the route is
// popped with (nothing when it leaves without one). Completion resumes the
// awaiting coroutine from the event loop.
//
// Leaving: a route popped, replaced or removed tells its page's parts once
// it is let go (leavePage in route.h); moving routes does not.

#include "platform/ui/route/route.h"

#include <QCoroTask>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class FrameTicker;
class TransitionSurface;

class Navigator : public QWidget
{
    Q_OBJECT

public:
    // `frames` null: the frame ticker above the navigator, looked up when
    // first needed.
    explicit Navigator(QWidget *parent = nullptr, FrameTicker *frames = nullptr);
    // Every route still held completes with nothing; only those already on
    // their way out are left (leavePage).
    ~Navigator() override;

    // The nearest navigator above `context` (not `context` itself), or null.
    [[nodiscard]] static Navigator *of(const QWidget *context);

    // Places a route without a transition (the first page).
    Route *add(std::unique_ptr<Route> route);
    // Pushes a route with its entrance transition.
    Route *pushRoute(std::unique_ptr<Route> route);
    // Pushes `route` and replaces the current route, which completes with
    // `oldResult` and leaves once the new entrance has ended.
    Route *pushReplacementRoute(std::unique_ptr<Route> route, std::any oldResult = {});

    template <class T>
    QCoro::Task<std::optional<T>> push(std::unique_ptr<Route> route)
    {
        Route::Popped popped = pushRoute(std::move(route))->popped();
        co_return resultAs<T>(co_await popped);
    }
    template <class T>
    QCoro::Task<std::optional<T>> pushReplacement(std::unique_ptr<Route> route, std::any oldResult = {})
    {
        Route::Popped popped = pushReplacementRoute(std::move(route), std::move(oldResult))->popped();
        co_return resultAs<T>(co_await popped);
    }

    // Pops the current route with `result`; a route with local back entries
    // removes its latest entry instead and stays. Pop guards are not asked
    // (maybePop asks them). False when there is no route.
    bool pop(std::any result = {});
    // A back request: asks the current route's disposition. False when it
    // bubbles (the first route), so the holder of the navigator may act.
    bool maybePop(std::any result = {});
    // Pops every route above the first one that satisfies `predicate`: the
    // current one with its exit transition, those between at once. Local
    // back entries of the routes that leave are not asked.
    void popUntil(const std::function<bool(const Route &)> &predicate);
    // More than one active route.
    [[nodiscard]] bool canPop() const;
    // Moves `moving` (active routes of this navigator, bottom first) to
    // `to`, in the same order right above `below` (on top when null), at
    // rest: nothing completes and no transition runs, so their pushers go on
    // awaiting them where they lie now, and their pages keep their state.
    // Routes this navigator does not hold as active ones stay.
    void moveRoutes(const std::vector<Route *> &moving, Navigator &to, Route *below = nullptr);

    [[nodiscard]] Route *currentRoute() const;
    [[nodiscard]] Route *firstRoute() const;
    // The active routes, bottom first.
    [[nodiscard]] std::vector<Route *> routes() const;
    // The route of a page of this navigator.
    [[nodiscard]] Route *routeOfPage(const QWidget *page) const;
    // Whether a route is held at all (active or on its way out).
    [[nodiscard]] bool holds(const Route *route) const;

    // A user gesture (a drag back) moves a route by hand.
    void didStartUserGesture();
    void didStopUserGesture();
    [[nodiscard]] bool userGestureInProgress() const { return _userGestures > 0; }

    // The navigator inside sheets, whose pages arrive with their sheet.
    [[nodiscard]] virtual bool isSheetPagesNavigator() const { return false; }

    [[nodiscard]] FrameTicker &frames() const;
    // False below a disabled TickerModeScope: route tickers stay muted.
    [[nodiscard]] bool tickersEnabled();
    // True while the navigator paints snapshots instead of live pages.
    [[nodiscard]] bool inMotion() const { return _inMotion; }

signals:
    void userGestureInProgressChanged(bool inProgress);
    // A route was added, pushed, popped, replaced or removed.
    void historyChanged();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class Route;
    friend class TransitionSurface;

    template <class T>
    static std::optional<T> resultAs(const std::any &result)
    {
        if (const T *value = std::any_cast<T>(&result))
            return *value;
        if (result.has_value())
            reportWrongResult(result);
        return std::nullopt;
    }
    static void reportWrongResult(const std::any &result);

    Route *adopt(std::unique_ptr<Route> route);
    // The connections and parentage every held route has to its navigator.
    void attach(Route *route);
    Route *pushOver(std::unique_ptr<Route> route, bool replace, std::any oldResult);
    void link(Route *previous, Route *route);
    void routeStatusChanged(Route *route, AnimationStatus status);
    // Runs `operation` (the bookkeeping of one change) and settles after it.
    void operate(const std::function<void()> &operation);
    // Moves finished entrances to idle and lets finished exits go.
    void settle();
    void finalize(Route *route);
    // The routes painted now, bottom first: down to the first opaque route
    // whose entrance is done.
    [[nodiscard]] std::vector<Route *> shownRoutes() const;
    void updatePresentation();
    void applyTickerMode();
    void emitHistoryChanged();

    mutable FrameTicker *_frames;
    std::vector<Route *> _history;
    TransitionSurface *_surface;
    int _userGestures = 0;
    bool _inMotion = false;
    bool _busy = false;
    bool _tickersEnabled = true;
};

} // namespace ui

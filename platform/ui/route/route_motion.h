#pragma once

// Work of a page-level view that waits for its route to stand still.
//
// RouteMotionHold runs a view's frequent updates at once while its route
// stands still and keeps only the latest one while the route moves: its own
// transition or the one of a route above runs, or a user gesture (a drag
// back) is in progress on its navigator. The held update runs, once, as
// soon as nothing moves any more.
//
// RouteSettled tells a view once, after its route and the routes that bring
// it in have finished arriving, so that it can start what it kept back.
//
// Both are owned by the view (members, declared after what their callbacks
// use) and find the route with Route::of when the view is placed or shown.
//
//   ui::RouteMotionHold _hold{this};
//   void applyPoll(List list) { _hold.updateWhenRouteSettled([this, list] { _model.setRows(list); }); }
//
//   ui::RouteSettled _settled{this, [this] { startLoading(); }};

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace ui {

class Navigator;
class Route;

class RouteMotionHold final : public QObject
{
public:
    explicit RouteMotionHold(QWidget *view);
    // A held update is dropped without running.
    ~RouteMotionHold() override;

    // Runs `update` now when the route stands still (dropping one held
    // before); otherwise holds it in place of the one held before.
    void updateWhenRouteSettled(std::function<void()> update);

    [[nodiscard]] bool isRouteMoving() const;
    [[nodiscard]] bool hasHeldUpdate() const { return bool(_held); }
    [[nodiscard]] Route *route() const;

    // Looks the route up again and moves the listeners when it changed.
    // The hold does so itself when the view is placed, polished or shown.
    void refreshRoute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void releaseHeld();
    void detach();

    QPointer<QWidget> _view;
    QPointer<Route> _route;
    QPointer<Navigator> _navigator;
    std::vector<QMetaObject::Connection> _listeners;
    std::function<void()> _held;
};

class RouteSettled final : public QObject
{
public:
    // `didSettleRoute` runs at most once, from the event loop.
    RouteSettled(QWidget *view, std::function<void()> didSettleRoute);
    ~RouteSettled() override;

    // True once the route has settled.
    [[nodiscard]] bool routeSettled() const { return _settled; }

    // Starts the wait, the first time only. The view starts it itself when
    // it is first polished or shown.
    void start();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void settle();

    QPointer<QWidget> _view;
    std::function<void()> _didSettleRoute;
    bool _started = false;
    bool _settled = false;
};

} // namespace ui

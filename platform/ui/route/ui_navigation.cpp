/*
 * Tells page code where it lies and lets it wait until it has arrived. The layout and sheet
 * questions are answered from the scopes around a widget, and a pop goes to the sheet or to the
 * nearest navigator. Arrival is followed outwards: from a route inside a sheet's pages navigator
 * to the route that hosts this navigator, until a navigator of another kind or none is met.
 * whenRouteSettled waits along that path, while isRouteArriving looks at it once.
 */
#include "platform/ui/route/ui_navigation.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/look/look.h"
#include "platform/ui/scope/scopes.h"

#include <QPointer>

#include <memory>
#include <stdexcept>

namespace ui {

namespace {

std::function<bool(const QWidget *)> &mobileViewSource()
{
    static std::function<bool(const QWidget *)> source;
    return source;
}

// Resumes once `animation` reaches completed or dismissed, or goes.
class AnimationSettled
{
public:
    explicit AnimationSettled(Animation *animation)
        : _animation(animation)
    {
    }

    // An animation at rest may send no further status change, so suspending on it could wait for
    // ever.
    [[nodiscard]] bool await_ready() const noexcept { return !_animation || !_animation->isAnimating(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // The guard holds both connections; the first that fires ends
        // them, so the listener removes itself.
        auto *guard = new QObject(_animation);
        // Shared because both connections hold a copy of the lambda. The guard lives on until the
        // event loop deletes it, so the second signal can still come, and resuming a coroutine
        // twice is undefined.
        auto fired = std::make_shared<bool>(false);
        auto resume = [guard, fired, waiter] {
            if (*fired)
                return;
            *fired = true;
            // Deferred, since this runs inside a slot that belongs to the guard.
            guard->deleteLater();
            waiter.resume();
        };
        // A run that only turns round, from forward to reverse, does not resume the waiter.
        QObject::connect(_animation, &Animation::statusChanged, guard, [resume](AnimationStatus status) {
            if (status == AnimationStatus::completed || status == AnimationStatus::dismissed)
                resume();
        });
        // Qt emits destroyed before it deletes the children, so the guard still hears it.
        QObject::connect(_animation, &QObject::destroyed, guard, resume);
    }
    void await_resume() const noexcept {}

private:
    QPointer<Animation> _animation;
};

// A present route: held by its navigator and not on its way out.
bool present(const Route *route)
{
    return route && route->navigator() && route->navigator()->holds(route) && route->isActive();
}

QCoro::Task<> whenSettled(QPointer<Route> route)
{
    // Looks again after each frame. The route is held weakly and tested each time, as it may be
    // deleted or popped in between.
    while (route && route->offstage()) {
        if (!present(route))
            co_return;
        co_await route->navigator()->frames().endOfFrame();
    }
    if (route && route->animation() && route->animation()->isAnimating())
        co_await AnimationSettled(route->animation());
}

} // namespace

void setMobileViewSource(std::function<bool(const QWidget *)> source)
{
    mobileViewSource() = std::move(source);
}

// A width equal to the limit still counts as mobile. An empty size counts as none and leaves the
// answer to the source.
bool isMobileView(const QWidget *context)
{
    // The window's view size decides; a tree outside any window with one
    // asks the installed source.
    if (const ViewSizeScope *size = ViewSizeScope::nearest(context); size && !size->value().isEmpty())
        return size->value().width() <= kNarrowLayoutMaxWidth;
    const auto &source = mobileViewSource();
    if (!source)
        throw std::logic_error("the layout of a page was asked before the application installed its view mode");
    return source(context);
}

bool isInBottomSheet(QWidget *context)
{
    const SheetProvider *sheet = SheetProvider::of(context);
    return sheet && sheet->type() == SheetType::bottomSheet;
}

void safeNestedPop(QWidget *context, std::any result)
{
    // A sheet that brings its own pop goes first; without one the nearest navigator pops, and with
    // neither the result is dropped.
    if (const SheetProvider *sheet = SheetProvider::of(context); sheet && sheet->value().popWithResult) {
        sheet->value().popWithResult(result);
        return;
    }
    if (Navigator *navigator = Navigator::of(context))
        navigator->pop(std::move(result));
}

// Innermost first: a page in a sheet's pages navigator, whose sheet lies on a page of an ordinary
// navigator, gives two routes, the inner and then the outer.
std::vector<Route *> arrivalRoutes(const QWidget *context)
{
    std::vector<Route *> chain;
    for (Route *route = Route::of(context); route;) {
        chain.push_back(route);
        const Navigator *navigator = route->navigator();
        if (!navigator || !navigator->isSheetPagesNavigator())
            break;
        route = Route::of(navigator);
    }
    return chain;
}

QCoro::Task<> whenRouteSettled(QWidget *context)
{
    // The chain is walked lazily: the next route is found only once the one
    // before it has settled, from where the previous one was hosted.
    QPointer<Route> route = Route::of(context);
    while (route) {
        // The context is not used after this first wait, so the widget may go meanwhile.
        co_await whenSettled(route);
        if (!route)
            co_return;
        const Navigator *navigator = route->navigator();
        if (!navigator || !navigator->isSheetPagesNavigator())
            co_return;
        route = Route::of(navigator);
    }
}

bool isRouteArriving(const QWidget *context)
{
    for (const Route *route : arrivalRoutes(context)) {
        // An offstage route counts as arriving although its animation may not have started.
        if (route->offstage() || (route->animation() && route->animation()->isAnimating()))
            return true;
    }
    return false;
}

Navigator &navigatorOf(const QWidget *context)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        throw std::logic_error("a navigator was asked for from a widget that lies in no navigator");
    return *navigator;
}

} // namespace ui

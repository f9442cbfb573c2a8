/*
 * Ties a pop guard and a back layer to the route around their host widget. Both filter the host's
 * events and look the route up again when it is shown or reparented, moving over if it changed.
 * The guard answers a refused request with a coroutine that may pop later; the layer adds its
 * entry only after the frame, and a generation number voids callbacks overtaken by a newer change.
 */
#include "platform/ui/route/pop_scope.h"

#include "platform/cells/task.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/scope/scopes.h"

#include <QWidget>

namespace ui {

namespace {

bool attachesOn(const QEvent *event)
{
    return event->type() == QEvent::ParentChange || event->type() == QEvent::Show;
}

// A refused back request: asks the handler and pops the guarded route when
// it answers yes, unless the page has gone or left meanwhile.
QCoro::Task<> askAndPop(QPointer<QWidget> host, QPointer<Route> route, CommonPopScope::PopHandler onPop,
                        CommonPopScope::AfterPop afterPop)
{
    const bool leave = co_await onPop(host);
    // Host and route may be gone after the await. pop() names no route, so the guarded one must
    // still be current.
    if (!leave || !host || !route || !route->isCurrent())
        co_return;
    route->navigator()->pop();
    if (afterPop)
        co_await afterPop();
}

} // namespace

CommonPopScope::CommonPopScope(QWidget *host, PopHandler onPop, AfterPop afterPop)
    : QObject(host)
    , _host(host)
    , _onPop(std::move(onPop))
    , _afterPop(std::move(afterPop))
{
    host->installEventFilter(this);
    attach();
}

CommonPopScope::~CommonPopScope()
{
    if (_route)
        _route->unregisterPopEntry(this);
}

bool CommonPopScope::canPop() const
{
    return !_onPop || (_route && _route->willHandlePopInternally());
}

void CommonPopScope::onPopInvoked(bool didPop, const std::any &)
{
    if (didPop || !_onPop)
        return;
    // The coroutine takes copies of the handlers and guarded pointers, so it can outlive this
    // scope.
    cells::spawn(askAndPop(_host, _route, _onPop, _afterPop), QStringLiteral("pop guard"));
}

void CommonPopScope::attach()
{
    Route *route = Route::of(_host);
    if (route == _route)
        return;
    // Leaves the old route first, so the guard is registered on one route at most.
    if (_route)
        _route->unregisterPopEntry(this);
    _route = route;
    if (route)
        route->registerPopEntry(this);
}

bool CommonPopScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && attachesOn(event))
        attach();
    return false;
}

BackLayerScope::BackLayerScope(QWidget *host, std::function<void()> onClose)
    : QObject(host)
    , _host(host)
    , _onClose(std::move(onClose))
{
    host->installEventFilter(this);
    dependenciesChanged();
}

BackLayerScope::~BackLayerScope()
{
    // Voids a callback still waiting for its frame.
    ++_generation;
    detach();
}

bool BackLayerScope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && (attachesOn(event) || ScopeChangeEvent::is<PageActivityScope>(event)))
        dependenciesChanged();
    return false;
}

void BackLayerScope::dependenciesChanged()
{
    Route *route = Route::of(_host);
    const bool active = PageActivityScope::isActiveOf(_host);
    // _active starts out true, so a host that is inactive from the start counts as a change, and
    // its layer is closed after the frame.
    if (route == _route && active == _active)
        return;
    detach();
    _route = route;
    _active = active;
    const int generation = ++_generation;
    // Only the latest change acts, after the frame it happened in.
    FrameTicker &frames = route ? route->navigator()->frames() : FrameTicker::of(_host);
    frames.addPostFrameCallback(
        [this, generation] {
            // If the page turns inactive and active again within one frame, two callbacks wait but
            // only the second acts, so the layer stays open.
            if (generation != _generation)
                return;
            if (!_active) {
                if (_onClose)
                    _onClose();
                return;
            }
            if (!_route)
                return;
            _entry = std::make_shared<LocalBackEntry>([this] { handleRemove(); }, false);
            _route->addLocalBackEntry(_entry);
        },
        this);
}

void BackLayerScope::detach()
{
    if (!_entry)
        return;
    const auto entry = std::exchange(_entry, nullptr);
    // Tells handleRemove() that the removal comes from here and not from a back request, so the
    // layer is not closed. _entry is emptied beforehand.
    _removing = true;
    entry->remove();
    _removing = false;
}

void BackLayerScope::handleRemove()
{
    _entry = nullptr;
    if (!_removing && _onClose)
        _onClose();
}

} // namespace ui

/*
 * Combines three conditions, the first frame, the resumed program and the active page, into one
 * wish to watch. Each callback updates its flag and calls sync, which acts only when the combined
 * result changes, so watch and unwatch alternate.
 */
#include "app/shell/poll_demand.h"

#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/scope/app_lifecycle.h"
#include "platform/ui/scope/scopes.h"

PollDemand::PollDemand(ui::View *owner, std::function<Hooks()> bind)
    : QObject(owner)
    , _bind(std::move(bind))
{
    ui::AppLifecycle &lifecycle = ui::AppLifecycle::instance();
    _resumed = lifecycle.isResumed();
    connect(&lifecycle, &ui::AppLifecycle::resumedChanged, this, [this](bool resumed) {
        _resumed = resumed;
        sync();
    });
    owner->onScope<ui::PageActivityScope>(
        [self = QPointer<PollDemand>(this)](bool active) {
            if (!self)
                return;
            self->_pageActive = active;
            self->sync();
        },
        true);
    ui::FrameTicker::of(owner).addPostFrameCallback(
        [this] {
            _framed = true;
            // The hooks must be bound before sync reads them; empty ones, from a screen already
            // gone, keep the wish false.
            _hooks = _bind();
            sync();
        },
        this);
}

PollDemand::~PollDemand()
{
    // Balances a watch still in force.
    if (_watching && _hooks.unwatch)
        _hooks.unwatch();
}

void PollDemand::sync()
{
    const bool wanted = _framed && _resumed && _pageActive && _hooks.watch;
    if (wanted == _watching)
        return;
    _watching = wanted;
    if (_watching)
        _hooks.watch();
    else
        _hooks.unwatch();
}

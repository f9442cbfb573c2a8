#pragma once

// Work deferred until the code that runs now has returned to the event
// loop: a microtask runs on the loop's next turn (a posted event), in the
// order it was queued; microtasks queued by a microtask run in the same
// turn. Cells use it for steps that must see the state after the current
// change has settled (a listener that wants the final value of a batch of
// writes, a reset that a quick re-subscribe may overtake).

#include <QObject>

#include <functional>

namespace cells {

// Queues `fn` on this thread's queue. It is skipped when `context` has been
// destroyed by then (a null context never is). A failure of `fn` goes to
// the error reporter (errors.h), never to the event loop.
void queueMicrotask(QObject *context, std::function<void()> fn);

// Runs every queued microtask now, those they queue included; the queued
// turn then finds nothing to do. For code that must not wait for the loop.
void drainMicrotasks();

// The number of microtasks waiting on this thread.
[[nodiscard]] int pendingMicrotasks();

} // namespace cells

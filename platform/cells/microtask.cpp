/*
 * Keeps a first-in, first-out queue per thread, so it needs no lock. A task queued while no turn
 * is pending posts one; later tasks share it.
 */
#include "platform/cells/microtask.h"

#include "platform/cells/errors.h"

#include <QPointer>

#include <deque>
#include <memory>

namespace cells {

namespace {

struct Microtask
{
    QPointer<QObject> context;
    // Tells a task queued without a context from one whose context died: `context` reads null in
    // both cases.
    bool hasContext = false;
    std::function<void()> fn;
};

struct MicrotaskQueue
{
    std::deque<Microtask> tasks;
    // One posted turn drains everything queued before it runs.
    bool posted = false;
    // Receives the posted turn on this thread's event loop.
    std::unique_ptr<QObject> poster = std::make_unique<QObject>();
};

MicrotaskQueue &queue()
{
    thread_local MicrotaskQueue instance;
    return instance;
}

void runOne(Microtask task)
{
    if (task.hasContext && !task.context)
        return;
    try {
        task.fn();
    } catch (...) {
        reportError(QStringLiteral("microtask"), std::current_exception());
    }
}

} // namespace

void queueMicrotask(QObject *context, std::function<void()> fn)
{
    MicrotaskQueue &q = queue();
    q.tasks.push_back(Microtask{context, context != nullptr, std::move(fn)});
    if (q.posted)
        return;
    q.posted = true;
    QMetaObject::invokeMethod(
        q.poster.get(),
        [] {
            queue().posted = false;
            drainMicrotasks();
        },
        Qt::QueuedConnection);
}

void drainMicrotasks()
{
    MicrotaskQueue &q = queue();
    while (!q.tasks.empty()) {
        // Taken off the queue before it runs, since the task may queue more or drain again itself.
        // With A and B waiting, a C queued by A runs after B.
        Microtask task = std::move(q.tasks.front());
        q.tasks.pop_front();
        runOne(std::move(task));
    }
}

int pendingMicrotasks()
{
    return int(queue().tasks.size());
}

} // namespace cells

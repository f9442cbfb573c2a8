#pragma once

// The dependency graph shared by a root container and its nested scopes.
//
// A change marks everything downstream as "check" (stale unless proven
// otherwise) and queues the listeners and parts found there; nothing is
// recomputed yet. Delivering the queue pulls each listener's cell up to
// date: an element in "check" first brings its own dependencies up to date
// and recomputes only if one of them really changed version (and, for a
// selection, changed the selected part). So a cell recomputes once per
// change of what it watches, never for an equal value, and never while
// nobody needs it. Bringing a stale chain up to date walks an explicit
// stack, so long chains do not recurse; only a cell's first build recurses
// into the first builds of what it watches.

#include "platform/cells/node.h"
#include "platform/cells/ref.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QThread;

namespace cells::detail {

class Graph
{
public:
    Graph();
    ~Graph();
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    void ensureFresh(NodeBase &node);
    void rebuild(NodeBase &node) { node.rebuildStep(*this, node); }
    // One rebuild of `node`, `step(ref)` being its build (which stores the
    // result): inline, so that a kind can make its rebuild one function.
    // The usual rebuild has nothing set up by the last build to end first
    // and no links kept open on it; a failed build ends like any other,
    // then fails.
    template <class Step>
    [[gnu::always_inline]] void rebuildWith(NodeBase &node, Step &&step)
    {
        if (node.building) [[unlikely]]
            throwCycle(node);
        if (node.setUp) [[unlikely]] {
            rebuildAfterSetUp(node);
            return;
        }
        beginBuild(node);
        try {
            Ref ref = RefAccess::building(node);
            step(ref);
        } catch (...) {
            endBuild(node);
            node.fail(std::current_exception());
            return;
        }
        endBuild(node);
    }
    void propagate(NodeBase &changed);
    void invalidate(NodeBase &node);

    void enqueueEffect(NodeBase &effect)
    {
        if (effect.queued)
            return;
        effect.queued = true;
        _effects.push_back(&effect);
    }
    void requestFlush();
    void defer(std::function<void()> fn);
    void beginBatch() { ++_batchDepth; }
    void endBatch();
    [[nodiscard]] bool building() const { return !_buildStack.empty(); }
    [[nodiscard]] QThread *thread() const;

    int addDependent(NodeBase &dependency, NodeBase &dependent, int depIndex);
    void removeDependent(NodeBase &dependency, int backIndex);

    void scheduleDisposeCheck(NodeBase &node);
    // Disposes an element or an effect now and frees it (after the current
    // delivery, if one runs).
    void dispose(NodeBase &node);
    // What disposal does before freeing: the clean-ups of the last build
    // (last first), the kind's own state, the watches.
    void releaseNode(NodeBase &node);
    void retire(std::unique_ptr<NodeBase> node);
    // Takes the element out of the queues.
    void forget(NodeBase &node);
    void collect();

    [[noreturn]] void throwCycle(const NodeBase &node) const;
    [[nodiscard]] std::uint64_t nextSerial() { return ++_serials; }

private:
    struct WatchScan
    {
        size_t next;
        NodeBase *stale;
        bool changed;
    };
    // Inlined: it runs at every step of every pull.
    [[nodiscard, gnu::always_inline]] static WatchScan scanWatches(NodeBase &node, size_t next);
    // ensureFresh, inlined into the delivery of effects.
    [[gnu::always_inline]] inline void settle(NodeBase &root);
    // Brings a stale element up to date on the pull stack, its watches
    // looked through from `next` on.
    [[gnu::noinline]] void pull(NodeBase &root, size_t next);
    struct PullFrame;
    // Doubles the pull stack, keeping its first `used` frames.
    [[gnu::noinline]] PullFrame *growPullStack(size_t used);
    // Only effects bring themselves up to date their own way; a cell is
    // rebuilt here, without a look at its ledger.
    [[gnu::always_inline]] void recompute(NodeBase &node)
    {
        if (node.isEffect())
            node.recompute();
        else
            node.rebuildStep(*this, node);
    }
    // A rebuild whose last build set something up (a context, clean-ups,
    // open links): that ends first, and the element may be disposable after.
    [[gnu::noinline, gnu::cold]] void rebuildAfterSetUp(NodeBase &node);
    [[gnu::noinline]] void dropSpareDeps(NodeBase &node);
    // The stack goes first, so that what is set next is known to the build
    // made inline after it.
    [[gnu::always_inline]] void beginBuild(NodeBase &node)
    {
        _buildStack.push_back(&node);
        node.diverged = false;
        node.keptDeps = 0;
        node.building = true;
    }
    [[gnu::always_inline]] void endBuild(NodeBase &node)
    {
        _buildStack.pop_back();
        node.building = false;
        // A build that ended its own element (a part closing its
        // subscription) has nothing left to register.
        if (node.disposed) [[unlikely]]
            dropSpareDeps(node);
        else if (node.diverged || node.keptDeps != node.deps.size())
            commitDeps(node, node.keptDeps);
        node.state = NodeBase::State::clean;
    }
    void commitDeps(NodeBase &node, size_t kept);
    void compact(NodeBase &node);
    void runCleanups(NodeBase &node);
    void runEffect(NodeBase &effect);
    void flush();
    void postSweep();
    void sweep();
    [[nodiscard]] bool idle() const { return _buildStack.empty() && !_flushing; }
    [[nodiscard]] static bool disposable(const NodeBase &node);

    struct PullFrame
    {
        NodeBase *node;
        size_t next;
    };

    std::vector<NodeBase *> _buildStack;
    std::vector<NodeBase *> _markStack;
    // Shared by nested pulls: each works above the frames of the one it is
    // in, from `_pullTop` on.
    std::unique_ptr<PullFrame[]> _pullFrames;
    size_t _pullCapacity = 0;
    size_t _pullTop = 0;
    // Queued effects from `_nextEffect` on; the ones before it have run.
    std::vector<NodeBase *> _effects;
    size_t _nextEffect = 0;
    std::deque<std::function<void()>> _deferred;
    std::deque<NodeBase *> _disposeQueue;
    std::vector<std::unique_ptr<NodeBase>> _graveyard;
    std::unique_ptr<QObject> _scheduler;
    std::uint64_t _serials = 0;
    int _batchDepth = 0;
    bool _flushing = false;
    bool _sweepPosted = false;
};

} // namespace cells::detail

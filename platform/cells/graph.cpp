#include "platform/cells/graph.h"

#include "platform/cells/container.h"
#include "platform/cells/errors.h"
#include "platform/cells/ref.h"

#include <QObject>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <new>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define LARKMOOR_CELLS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARKMOOR_CELLS_POISON 1
#endif
#endif
#if defined(LARKMOOR_CELLS_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace cells::detail {

// ---- the element pools --------------------------------------------------------

namespace node_pool {

constexpr std::size_t line = 64;
constexpr std::size_t largest = 1024;
constexpr std::size_t slabSize = 64 * 1024;

// Under the address sanitizer the pool runs as it does in the shipped
// program, but every byte no element owns is poisoned: the rest of a slab
// not cut yet, a free slot, and the tail of a slot past its element. A use
// after free of an element (or a read past its end) is then reported as a
// use of poisoned memory, as long as the slot was not handed out again.
inline void poison(void *region, std::size_t size)
{
#if defined(LARKMOOR_CELLS_POISON)
    ASAN_POISON_MEMORY_REGION(region, size);
#else
    (void)region;
    (void)size;
#endif
}

inline void unpoison(void *region, std::size_t size)
{
#if defined(LARKMOOR_CELLS_POISON)
    ASAN_UNPOISON_MEMORY_REGION(region, size);
#else
    (void)region;
    (void)size;
#endif
}

// Slots of one size are cut from slabs of their own, in order, and a freed
// slot is the next one handed out. Slabs are kept for the life of the
// process: elements freed during static destruction still find their pool.
class Pools
{
public:
    void *take(std::size_t size)
    {
        const std::size_t index = (size + line - 1) / line - 1;
        const std::lock_guard lock(_mutex);
        Pool &pool = _pools[index];
        if (pool.free) {
            void *slot = pool.free;
            // The link to the next free slot is the slot's first word.
            unpoison(slot, sizeof(void *));
            pool.free = *static_cast<void **>(slot);
            unpoison(slot, size);
            return slot;
        }
        const std::size_t slot = (index + 1) * line;
        // A pool that has no slab yet holds null pointers, and null plus an
        // offset is undefined: compare the room left instead.
        if (std::size_t(pool.end - pool.next) < slot) {
            auto *slab = static_cast<std::byte *>(::operator new(slabSize, std::align_val_t(line)));
            poison(slab, slabSize);
            _slabs.push_back(slab);
            pool.next = slab;
            pool.end = slab + slabSize;
        }
        void *taken = pool.next;
        pool.next += slot;
        unpoison(taken, size);
        return taken;
    }

    void give(void *slot, std::size_t size)
    {
        const std::size_t index = (size + line - 1) / line - 1;
        const std::lock_guard lock(_mutex);
        Pool &pool = _pools[index];
        *static_cast<void **>(slot) = pool.free;
        pool.free = slot;
        poison(slot, (index + 1) * line);
    }

private:
    struct Pool
    {
        void *free = nullptr;
        std::byte *next = nullptr;
        std::byte *end = nullptr;
    };

    std::mutex _mutex;
    std::array<Pool, largest / line> _pools{};
    std::vector<std::byte *> _slabs;
};

Pools &pools()
{
    static auto *shared = new Pools;
    return *shared;
}

} // namespace node_pool

void *NodeBase::operator new(std::size_t size)
{
    if (size > node_pool::largest)
        return ::operator new(size, std::align_val_t(node_pool::line));
    return node_pool::pools().take(size);
}

void NodeBase::operator delete(void *pointer, std::size_t size)
{
    if (size > node_pool::largest) {
        ::operator delete(pointer, size, std::align_val_t(node_pool::line));
        return;
    }
    node_pool::pools().give(pointer, size);
}

// ---- NodeBase ---------------------------------------------------------------

NodeBase::NodeBase(ProviderContainer &home, DefinitionPtr definition, KeyPtr key, bool effect)
    : _effect(effect)
    , _keyPointer(key.get())
    , ledger(std::make_unique<Ledger>(Ledger{&ContainerAccess::graph(home), std::move(key), &home, std::move(definition)}))
{
}

NodeBase::~NodeBase()
{
    // Whatever outlives the element sees it gone.
    ledger->life->alive = false;
    if (ledger->link)
        ledger->link->effect = nullptr;
}

QString NodeBase::name() const
{
    const QString base = ledger->definition ? ledger->definition->name() : QStringLiteral("cell");
    return ledger->key ? base + u'(' + ledger->key->text() + u')' : base;
}

void NodeBase::recompute()
{
    graph().rebuild(*this);
}

void NodeBase::refreshStale()
{
    graph().ensureFresh(*this);
}

void NodeBase::requireWritable() const
{
    if (disposed)
        throw StateError(name() + QStringLiteral(" was changed after it was disposed"));
    if (graph().building())
        throw StateError(name() + QStringLiteral(" was changed while a cell was being built; "
                                                 "a build must not change other cells"));
}

bool NodeBase::graphBuilding() const
{
    return graph().building();
}

void NodeBase::flush()
{
    graph().requestFlush();
}

void NodeBase::defer(std::function<void()> fn)
{
    graph().defer(std::move(fn));
}

void NodeBase::pin()
{
    ++ledger->pins;
}

void NodeBase::unpin()
{
    if (--ledger->pins == 0)
        graph().scheduleDisposeCheck(*this);
}

void NodeBase::markDependents()
{
    graph().propagate(*this);
}

// ---- Graph ------------------------------------------------------------------

Graph::Graph()
    : _scheduler(std::make_unique<QObject>())
{
}

Graph::~Graph() = default;

QThread *Graph::thread() const
{
    return _scheduler->thread();
}

void rebuildOfKind(Graph &graph, NodeBase &node)
{
    graph.rebuildWith(node, [&node](Ref &ref) { node.build(ref); });
}

void Graph::rebuildAfterSetUp(NodeBase &node)
{
    ++node.ledger->generation;
    node.setUp = false;
    const bool hadLinks = node.keepAliveLinks > 0;
    node.keepAliveLinks = 0;
    if (node.extras)
        runCleanups(node);
    beginBuild(node);
    std::exception_ptr failure;
    try {
        Ref ref = RefAccess::building(node);
        node.build(ref);
    } catch (...) {
        failure = std::current_exception();
    }
    endBuild(node);
    if (failure)
        node.fail(std::move(failure));
    if (hadLinks)
        scheduleDisposeCheck(node);
}

// Looks through the watches of an element in "check" from `next` on, for
// the first whose element is stale (to be brought up to date first, then
// looked at again) or really changed.
inline Graph::WatchScan Graph::scanWatches(NodeBase &node, size_t next)
{
    for (const size_t count = node.deps.size(); next < count; ++next) {
        Dep &dep = node.deps[next];
        NodeBase *dependency = dep.node;
        if (dependency->state != NodeBase::State::clean && !dependency->disposed)
            return {next, dependency, false};
        if (dependency->version != dep.seenVersion) {
            if (!dep.filter || dep.filter->changed(*dependency))
                return {next, nullptr, true};
            dep.seenVersion = dependency->version;
        }
    }
    return {next, nullptr, false};
}

inline void Graph::settle(NodeBase &root)
{
    if (root.state == NodeBase::State::clean)
        return;
    size_t next = 0;
    // The usual case: what the element watches is up to date already, so it
    // is settled without the pull stack.
    if (root.state == NodeBase::State::check && !root.disposed) {
        const WatchScan scan = scanWatches(root, 0);
        if (!scan.stale) {
            if (!scan.changed) {
                root.state = NodeBase::State::clean;
                return;
            }
            root.state = NodeBase::State::dirty;
            recompute(root);
            return;
        }
        next = scan.next;
    }
    pull(root, next);
}

void Graph::ensureFresh(NodeBase &root)
{
    settle(root);
}

// The frames from `base` up to `top` are this pull's. The top stays in a
// register between calls, so that a walk down or up a chain does not wait
// on memory for it; `_pullTop` is told where it is before anything that may
// pull in turn (a rebuild, a selector), which then works above it.
void Graph::pull(NodeBase &root, size_t next)
{
    const size_t base = _pullTop;
    size_t top = base;
    PullFrame *frames = top == _pullCapacity ? growPullStack(top) : _pullFrames.get();
    frames[top++] = {&root, next};
    while (top > base) {
        NodeBase *node = frames[top - 1].node;
        if (node->disposed || node->state == NodeBase::State::clean) {
            --top;
            continue;
        }
        if (node->state == NodeBase::State::check) {
            _pullTop = top;
            const WatchScan scan = scanWatches(*node, frames[top - 1].next);
            frames = _pullFrames.get();
            frames[top - 1].next = scan.next;
            if (scan.stale) {
                // Down a chain: while the element reached waits first of all
                // on a stale element, that one goes on the stack at once.
                NodeBase *stale = scan.stale;
                for (;;) {
                    if (top == _pullCapacity) [[unlikely]]
                        frames = growPullStack(top);
                    frames[top++] = {stale, 0};
                    if (stale->state != NodeBase::State::check || stale->deps.empty())
                        break;
                    NodeBase *first = stale->deps.front().node;
                    if (first->state == NodeBase::State::clean || first->disposed)
                        break;
                    stale = first;
                }
                continue;
            }
            if (!scan.changed) {
                node->state = NodeBase::State::clean;
                --top;
                continue;
            }
            node->state = NodeBase::State::dirty;
        }
        for (;;) {
            _pullTop = top;
            try {
                recompute(*node);
            } catch (...) {
                _pullTop = base;
                throw;
            }
            frames = _pullFrames.get();
            --top;
            // Up a chain: the element below waited for this one as its last
            // plain watch, so what this one's version says settles it here.
            if (top <= base)
                break;
            const PullFrame &below = frames[top - 1];
            NodeBase *waiting = below.node;
            if (waiting->state != NodeBase::State::check || waiting->disposed || below.next + 1 != waiting->deps.size())
                break;
            Dep &dep = waiting->deps[below.next];
            if (dep.node != node || dep.filter)
                break;
            if (node->version == dep.seenVersion) {
                waiting->state = NodeBase::State::clean;
                --top;
                break;
            }
            waiting->state = NodeBase::State::dirty;
            node = waiting;
        }
    }
    _pullTop = base;
}

Graph::PullFrame *Graph::growPullStack(size_t used)
{
    const size_t capacity = std::max<size_t>(64, 2 * _pullCapacity);
    auto frames = std::make_unique<PullFrame[]>(capacity);
    std::copy(_pullFrames.get(), _pullFrames.get() + used, frames.get());
    _pullFrames = std::move(frames);
    _pullCapacity = capacity;
    return _pullFrames.get();
}

void Graph::dropSpareDeps(NodeBase &node)
{
    node.ledger->spareDeps.clear();
}

// The first `kept` watches repeated the last build's and were updated in
// place; the rest of the last build's are replaced by the new ones waiting
// in `spareDeps`. A new watch at the position of an old one of the same
// element reuses its registration.
void Graph::commitDeps(NodeBase &node, size_t kept)
{
    auto &deps = node.deps;
    std::vector<Dep> &fresh = node.ledger->spareDeps;
    const size_t oldSize = deps.size();
    // The new watches take their places after the kept ones; the old ones
    // they replace wait at the end of `fresh` until they are let go.
    const size_t added = fresh.size();
    for (size_t i = kept; i < oldSize; ++i)
        fresh.push_back(std::move(deps[i]));
    deps.resize(kept);
    for (size_t i = 0; i < added; ++i)
        deps.push_back(std::move(fresh[i]));
    const auto old = [&](size_t position) -> Dep * {
        const size_t at = added + (position - kept);
        return position < oldSize ? &fresh[at] : nullptr;
    };
    for (size_t i = kept; i < deps.size(); ++i) {
        Dep &dep = deps[i];
        Dep *previous = old(i);
        if (previous && previous->node == dep.node) {
            dep.backIndex = previous->backIndex;
            previous->node = nullptr;
        } else {
            dep.backIndex = -1;
        }
    }
    // Registrations go before new ones are made: making one may compact a
    // list of dependents, which rewrites the positions of the live ones.
    for (size_t i = kept; i < oldSize; ++i) {
        Dep &gone = *old(i);
        if (gone.node)
            removeDependent(*gone.node, gone.backIndex);
    }
    fresh.clear();
    for (size_t i = kept; i < deps.size(); ++i) {
        if (deps[i].backIndex < 0)
            deps[i].backIndex = addDependent(*deps[i].node, node, int(i));
    }
}

int Graph::addDependent(NodeBase &dependency, NodeBase &dependent, int depIndex)
{
    if (dependency.holes > 8 && dependency.holes * 2 > int(dependency.dependents.size()))
        compact(dependency);
    dependency.dependents.push_back({&dependent, depIndex});
    return int(dependency.dependents.size()) - 1;
}

// Removal leaves a hole, so that no other registration moves; holes are
// squeezed out when they make up half of the list.
void Graph::removeDependent(NodeBase &dependency, int backIndex)
{
    dependency.dependents[size_t(backIndex)] = {};
    ++dependency.holes;
    if (dependency.holes == int(dependency.dependents.size())) {
        dependency.dependents.clear();
        dependency.holes = 0;
    }
    if (dependency.liveDependents() == 0)
        scheduleDisposeCheck(dependency);
}

void Graph::compact(NodeBase &node)
{
    size_t kept = 0;
    for (size_t i = 0; i < node.dependents.size(); ++i) {
        const DependentLink link = node.dependents[i];
        if (!link.node)
            continue;
        if (i != kept) {
            node.dependents[kept] = link;
            link.node->deps[size_t(link.depIndex)].backIndex = int(kept);
        }
        ++kept;
    }
    node.dependents.resize(kept);
    node.holes = 0;
}

// Marks everything downstream of a changed element. An element already
// marked has had its own downstream marked, so the walk stops there.
void Graph::propagate(NodeBase &changed)
{
    NodeBase *node = &changed;
    for (;;) {
        // A run of cells each watched by one cell alone is walked without
        // the stack; it ends at an effect, or at a cell marked already,
        // with nothing else there to mark.
        bool runEnded = false;
        while (node->dependents.size() == 1) {
            NodeBase *dependent = node->dependents.front().node;
            if (!dependent || dependent->state != NodeBase::State::clean) {
                runEnded = true;
                break;
            }
            dependent->state = NodeBase::State::check;
            if (dependent->isEffect()) {
                enqueueEffect(*dependent);
                runEnded = true;
                break;
            }
            node = dependent;
        }
        if (!runEnded) {
            for (const DependentLink &link : node->dependents) {
                NodeBase *dependent = link.node;
                if (!dependent || dependent->state != NodeBase::State::clean)
                    continue;
                dependent->state = NodeBase::State::check;
                if (dependent->isEffect())
                    enqueueEffect(*dependent);
                else if (!dependent->dependents.empty())
                    _markStack.push_back(dependent);
            }
        }
        if (_markStack.empty())
            return;
        node = _markStack.back();
        _markStack.pop_back();
    }
}

void Graph::invalidate(NodeBase &node)
{
    if (node.disposed || node.state == NodeBase::State::unbuilt)
        return;
    if (building()) {
        defer([this, life = node.ledger->life, target = &node] {
            if (life->alive)
                invalidate(*target);
        });
        return;
    }
    const bool wasClean = node.state == NodeBase::State::clean;
    node.state = NodeBase::State::dirty;
    if (wasClean)
        propagate(node);
    requestFlush();
}

void Graph::defer(std::function<void()> fn)
{
    _deferred.push_back(std::move(fn));
}

void Graph::endBatch()
{
    if (--_batchDepth == 0)
        requestFlush();
}

void Graph::requestFlush()
{
    if (!idle() || _batchDepth > 0)
        return;
    flush();
}

// An effect with one watch (every listener) is brought up to date as the
// pull would, without its stack.
void Graph::runEffect(NodeBase &effect)
{
    if (effect.state != NodeBase::State::check || effect.deps.size() != 1 || effect.disposed) {
        ensureFresh(effect);
        return;
    }
    NodeBase &target = *effect.deps.front().node;
    if (target.state != NodeBase::State::clean && !target.disposed)
        settle(target);
    if (effect.disposed)
        return;
    Dep &dep = effect.deps.front();
    if (target.version != dep.seenVersion) {
        if (!dep.filter || dep.filter->changed(target)) {
            effect.state = NodeBase::State::dirty;
            effect.recompute();
            return;
        }
        dep.seenVersion = target.version;
    }
    effect.state = NodeBase::State::clean;
}

void Graph::flush()
{
    _flushing = true;
    for (;;) {
        if (_nextEffect < _effects.size()) {
            NodeBase *effect = _effects[_nextEffect++];
            effect->queued = false;
            try {
                if (effect->runsLater)
                    effect->postpone();
                else
                    runEffect(*effect);
            } catch (...) {
                reportError(effect->name(), std::current_exception());
            }
            continue;
        }
        _effects.clear();
        _nextEffect = 0;
        if (!_deferred.empty()) {
            auto fn = std::move(_deferred.front());
            _deferred.pop_front();
            try {
                fn();
            } catch (...) {
                reportError(QStringLiteral("cell work after a change"), std::current_exception());
            }
            continue;
        }
        break;
    }
    _flushing = false;
    collect();
}

void Graph::collect()
{
    if (idle())
        _graveyard.clear();
}

bool Graph::disposable(const NodeBase &node)
{
    return !node.disposed && !node.isEffect() && !node.building
           && node.definition().lifetime() == Lifetime::autoDispose && node.liveDependents() == 0
           && node.keepAliveLinks == 0 && node.ledger->pins == 0;
}

void Graph::scheduleDisposeCheck(NodeBase &node)
{
    if (node.ledger->inDisposeQueue || !disposable(node))
        return;
    node.ledger->inDisposeQueue = true;
    _disposeQueue.push_back(&node);
    postSweep();
}

// Disposal waits for the event loop, so that a cell read and dropped in the
// same turn (or re-watched by a rebuild) is not thrown away in between.
void Graph::postSweep()
{
    if (_sweepPosted)
        return;
    _sweepPosted = true;
    QMetaObject::invokeMethod(_scheduler.get(), [this] { sweep(); }, Qt::QueuedConnection);
}

void Graph::sweep()
{
    _sweepPosted = false;
    if (!idle()) {
        postSweep();
        return;
    }
    while (!_disposeQueue.empty()) {
        NodeBase *node = _disposeQueue.front();
        _disposeQueue.pop_front();
        node->ledger->inDisposeQueue = false;
        if (disposable(*node))
            dispose(*node);
    }
    collect();
}

void Graph::dispose(NodeBase &node)
{
    if (node.disposed)
        return;
    node.disposed = true;
    node.ledger->life->alive = false;
    if (node.ledger->link)
        node.ledger->link->effect = nullptr;
    forget(node);
    releaseNode(node);
    retire(ContainerAccess::take(node.home(), node));
}

void Graph::releaseNode(NodeBase &node)
{
    if (node.extras)
        runCleanups(node);
    try {
        node.release();
    } catch (...) {
        reportError(node.name(), std::current_exception());
    }
    for (Dep &dep : node.deps) {
        if (dep.node && dep.backIndex >= 0)
            removeDependent(*dep.node, dep.backIndex);
    }
    node.deps.clear();
}

void Graph::retire(std::unique_ptr<NodeBase> node)
{
    if (!node)
        return;
    if (idle())
        node.reset();
    else
        _graveyard.push_back(std::move(node));
}

void Graph::forget(NodeBase &node)
{
    if (node.queued) {
        node.queued = false;
        // Only the part not run yet holds queued effects.
        _effects.erase(std::remove(_effects.begin() + std::ptrdiff_t(_nextEffect), _effects.end(), &node),
                       _effects.end());
    }
    if (node.ledger->inDisposeQueue) {
        node.ledger->inDisposeQueue = false;
        std::erase(_disposeQueue, &node);
    }
}

void Graph::runCleanups(NodeBase &node)
{
    auto cleanups = std::move(node.extras->cleanups);
    node.extras->cleanups.clear();
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            reportError(node.name(), std::current_exception());
        }
    }
}

void Graph::throwCycle(const NodeBase &node) const
{
    QStringList path;
    auto it = std::find(_buildStack.begin(), _buildStack.end(), &node);
    for (; it != _buildStack.end(); ++it)
        path.append((*it)->name());
    path.append(node.name());
    throw CycleError(QStringLiteral("Cycle of cell watches: ") + path.join(QStringLiteral(" -> ")));
}

} // namespace cells::detail

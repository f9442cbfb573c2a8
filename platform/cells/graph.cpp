#include "platform/cells/graph.h"

#include "platform/cells/container.h"
#include "platform/cells/errors.h"
#include "platform/cells/ref.h"

#include <QObject>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>

namespace cells::detail {

// ---- NodeBase ---------------------------------------------------------------

NodeBase::NodeBase(ProviderContainer &home, DefinitionPtr definition, KeyPtr key, bool effect)
    : _effect(effect)
    , _home(&home)
    , _definition(std::move(definition))
    , _key(std::move(key))
{
}

NodeBase::~NodeBase()
{
    if (link)
        link->effect = nullptr;
}

QString NodeBase::name() const
{
    const QString base = _definition ? _definition->name() : QStringLiteral("cell");
    return _key ? base + u'(' + _key->text() + u')' : base;
}

Graph &NodeBase::graph() const
{
    return ContainerAccess::graph(*_home);
}

void NodeBase::recompute()
{
    graph().rebuild(*this);
}

void NodeBase::refresh()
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
    ++pins;
}

void NodeBase::unpin()
{
    if (--pins == 0)
        graph().scheduleDisposeCheck(*this);
}

void NodeBase::changed()
{
    ++version;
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

void Graph::ensureFresh(NodeBase &root)
{
    if (root.state == NodeBase::State::clean)
        return;
    const size_t base = _pullStack.size();
    _pullStack.push_back({&root, 0});
    while (_pullStack.size() > base) {
        NodeBase *node = _pullStack.back().node;
        if (node->disposed || node->state == NodeBase::State::clean) {
            _pullStack.pop_back();
            continue;
        }
        if (node->state != NodeBase::State::check) {
            try {
                node->recompute();
            } catch (...) {
                _pullStack.resize(base);
                throw;
            }
            _pullStack.pop_back();
            continue;
        }
        const size_t next = _pullStack.back().next;
        if (next >= node->deps.size()) {
            node->state = NodeBase::State::clean;
            _pullStack.pop_back();
            continue;
        }
        Dep &dep = node->deps[next];
        NodeBase *dependency = dep.node;
        if (dependency->state != NodeBase::State::clean && !dependency->disposed) {
            _pullStack.push_back({dependency, 0});
            continue;
        }
        if (dependency->version != dep.seenVersion) {
            if (!dep.filter || dep.filter->changed(*dependency)) {
                node->state = NodeBase::State::dirty;
                continue;
            }
            dep.seenVersion = dependency->version;
        }
        ++_pullStack.back().next;
    }
}

void Graph::rebuild(NodeBase &node)
{
    if (node.building)
        throwCycle(node);
    ++node.life->generation;
    const bool hadLinks = node.keepAliveLinks > 0;
    node.keepAliveLinks = 0;
    if (node.extras)
        runCleanups(node);

    std::vector<Dep> fresh = std::move(node.spareDeps);
    fresh.clear();
    // A context that an earlier build's coroutine or sink still holds must
    // keep telling it that its build is over; otherwise it is reused.
    std::shared_ptr<RefCore> core = std::move(node.core);
    if (core && core.use_count() == 1)
        *core = RefCore{&node, node.life, node.life->generation, &fresh};
    else
        core = std::make_shared<RefCore>(RefCore{&node, node.life, node.life->generation, &fresh});
    RefCore &building = *core;

    std::exception_ptr failure;
    node.building = true;
    _buildStack.push_back(&node);
    {
        Ref ref(std::move(core));
        try {
            node.build(ref);
        } catch (...) {
            failure = std::current_exception();
        }
        core = RefAccess::take(ref);
    }
    _buildStack.pop_back();
    node.building = false;
    building.collecting = nullptr;
    node.core = std::move(core);
    commitDeps(node, fresh);
    node.state = NodeBase::State::clean;
    if (failure)
        node.fail(failure);
    if (hadLinks)
        scheduleDisposeCheck(node);
}

// Watches kept at the same position reuse their registration, so a cell
// that watches the same cells again (the usual case) changes no lists.
void Graph::commitDeps(NodeBase &node, std::vector<Dep> &fresh)
{
    std::vector<Dep> old = std::move(node.deps);
    node.deps = std::move(fresh);
    const auto keepSpare = qScopeGuard([&] {
        old.clear();
        node.spareDeps = std::move(old);
    });
    for (size_t i = 0; i < node.deps.size(); ++i) {
        Dep &dep = node.deps[i];
        if (i < old.size() && old[i].node == dep.node) {
            dep.backIndex = old[i].backIndex;
            old[i].node = nullptr;
        } else {
            dep.backIndex = -1;
        }
    }
    for (Dep &gone : old) {
        if (gone.node)
            removeDependent(*gone.node, gone.backIndex);
    }
    for (size_t i = 0; i < node.deps.size(); ++i) {
        if (node.deps[i].backIndex < 0)
            node.deps[i].backIndex = addDependent(*node.deps[i].node, node, int(i));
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
    const auto visit = [this](NodeBase *node) {
        if (!node || node->state != NodeBase::State::clean)
            return;
        node->state = NodeBase::State::check;
        if (node->isEffect())
            enqueueEffect(*node);
        else
            _markStack.push_back(node);
    };
    for (const DependentLink &link : changed.dependents)
        visit(link.node);
    while (!_markStack.empty()) {
        NodeBase *node = _markStack.back();
        _markStack.pop_back();
        for (const DependentLink &link : node->dependents)
            visit(link.node);
    }
}

void Graph::invalidate(NodeBase &node)
{
    if (node.disposed || node.state == NodeBase::State::unbuilt)
        return;
    if (building()) {
        defer([this, life = node.life, target = &node] {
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

void Graph::enqueueEffect(NodeBase &effect)
{
    if (effect.queued)
        return;
    effect.queued = true;
    _effects.push_back(&effect);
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

void Graph::flush()
{
    _flushing = true;
    for (;;) {
        if (!_effects.empty()) {
            NodeBase *effect = _effects.front();
            _effects.pop_front();
            effect->queued = false;
            try {
                ensureFresh(*effect);
            } catch (...) {
                reportError(effect->name(), std::current_exception());
            }
            continue;
        }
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
           && node.keepAliveLinks == 0 && node.pins == 0;
}

void Graph::scheduleDisposeCheck(NodeBase &node)
{
    if (node.inDisposeQueue || !disposable(node))
        return;
    node.inDisposeQueue = true;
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
        node->inDisposeQueue = false;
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
    node.life->alive = false;
    if (node.link)
        node.link->effect = nullptr;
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
        std::erase(_effects, &node);
    }
    if (node.inDisposeQueue) {
        node.inDisposeQueue = false;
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

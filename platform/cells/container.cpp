/*
 * Finds, builds and owns the elements behind cells, listeners and watching parts, and takes them
 * down again. A read passes through resolve(), which asks homeFor() for the container the cell
 * lives in and creates the element there on first use; the graph then brings it up to date. Nested
 * scopes share their parent's graph and clock, so serial numbers run in one sequence across them.
 * Listeners and parts are adopted by a container before their first run and reached from outside
 * through a shared link that does not own them. Teardown clears those links, so a subscription may
 * outlive its container.
 */
#include "platform/cells/container.h"

#include "platform/cells/clock.h"
#include "platform/cells/graph.h"
#include "platform/cells/ref.h"

#include <QObject>
#include <QThread>

#include <algorithm>
#include <queue>
#include <unordered_map>
#include <vector>

namespace cells {

namespace container_detail {

// A watching part: a build without a value, run again when what it watched
// changes.
class PartEffect final : public detail::NodeBase
{
public:
    PartEffect(ProviderContainer &home, std::function<void(Ref &)> part, QString name)
        : NodeBase(home, nullptr, nullptr, true)
        , _part(std::move(part))
        , _name(name.isEmpty() ? QStringLiteral("watching part") : std::move(name))
    {
    }

    [[nodiscard]] QString name() const override { return _name; }
    void build(Ref &ref) override { _part(ref); }
    void fail(std::exception_ptr error) override { reportError(_name, error); }

private:
    std::function<void(Ref &)> _part;
    QString _name;
};

// A watching part whose reruns wait for its owner: a change that reaches
// it leaves it stale (its watches stay) and asks, once, for a run.
class DeferredPartEffect final : public detail::NodeBase
{
public:
    DeferredPartEffect(ProviderContainer &home, std::function<void(Ref &)> part, std::function<void()> schedule,
                       QString name)
        : NodeBase(home, nullptr, nullptr, true)
        , _part(std::move(part))
        , _schedule(std::move(schedule))
        , _name(name.isEmpty() ? QStringLiteral("deferred watching part") : std::move(name))
    {
        runsLater = true;
    }

    [[nodiscard]] QString name() const override { return _name; }
    void build(Ref &ref) override { _part(ref); }
    void fail(std::exception_ptr error) override { reportError(_name, error); }

    // Several changes before a run make one request: the first sets the flag and calls _schedule,
    // the later ones return at the check until runNow() clears it.
    void postpone() override
    {
        // Run since it was queued (a runNow inside a batch), or asked already.
        if (state == State::clean || disposed || _scheduled)
            return;
        // Set before the call, because _schedule may call runNow() directly. Set afterwards, the
        // flag would stay true with no run to come, and later changes would ask for nothing.
        _scheduled = true;
        if (_schedule)
            _schedule();
    }

    void runNow()
    {
        // Cleared first: a change during the run asks for the next one.
        _scheduled = false;
        // A run asked for earlier may come after the part has been disposed or brought up to date,
        // and then there is nothing to do.
        if (disposed || state == State::clean)
            return;
        detail::Graph &graph = this->graph();
        if (graph.building()) {
            // A part cannot run in the middle of another build, so the run is put off. The lambda
            // shares ownership of the life record, which it can still ask after the element itself
            // is gone.
            defer([life = this->ledger->life, self = this] {
                if (life->alive)
                    self->runNow();
            });
            return;
        }
        try {
            graph.ensureFresh(*this);
        } catch (...) {
            reportError(_name, std::current_exception());
        }
        // What the run set up (listeners that fire at once, invalidations)
        // is delivered now, or by the delivery this run is part of.
        graph.requestFlush();
        graph.collect();
    }

    [[nodiscard]] bool scheduled() const { return _scheduled; }

private:
    std::function<void(Ref &)> _part;
    std::function<void()> _schedule;
    QString _name;
    // True from the request for a run until the next runNow().
    bool _scheduled = false;
};

// The elements in an order where each comes before every element of the
// same container that it watches, and, among those that nothing left
// watches, the newest first. Watchers in nested scopes are gone by now, and
// no cell of a parent watches a scope's cell.
std::vector<detail::NodeBase *> dependantsFirst(const std::vector<detail::NodeBase *> &nodes)
{
    // Counts, for each element, the watches on it from within `nodes`; an element is ready once
    // that count reaches zero. With A (serial 1) watched by B (2) and C (3), A starts at 2 while B
    // and C are ready. C goes first as the newest and lowers A to 1, B lowers it to 0, and the
    // order is C, B, A.
    std::unordered_map<const detail::NodeBase *, int> watchers;
    watchers.reserve(nodes.size());
    for (const detail::NodeBase *node : nodes)
        watchers.emplace(node, 0);
    for (const detail::NodeBase *node : nodes) {
        for (const detail::Dep &dep : node->deps) {
            // A watched cell that lives in another container is not in the map and takes no part
            // in the order.
            if (const auto it = watchers.find(dep.node); it != watchers.end())
                ++it->second;
        }
    }
    // priority_queue keeps its greatest element on top, so comparing by serial with < yields the
    // newest first.
    const auto older = [](const detail::NodeBase *a, const detail::NodeBase *b) { return a->ledger->serial < b->ledger->serial; };
    std::priority_queue<detail::NodeBase *, std::vector<detail::NodeBase *>, decltype(older)> ready(older);
    for (detail::NodeBase *node : nodes) {
        if (watchers[node] == 0)
            ready.push(node);
    }
    std::vector<detail::NodeBase *> order;
    order.reserve(nodes.size());
    while (order.size() < nodes.size()) {
        if (ready.empty()) {
            // Only a watch made after an asynchronous build's first wait can
            // close a cycle; it is broken at its newest element.
            detail::NodeBase *newest = nullptr;
            for (detail::NodeBase *node : nodes) {
                if (watchers[node] > 0 && (!newest || node->ledger->serial > newest->ledger->serial))
                    newest = node;
            }
            // The count is forced to zero although watches on the element remain. Its watchers
            // come later in the order, and find it already placed.
            watchers[newest] = 0;
            ready.push(newest);
        }
        detail::NodeBase *node = ready.top();
        ready.pop();
        // Minus one marks the element as placed. The tests for a count above zero then pass over
        // it, so a remaining watch in a broken cycle cannot queue it a second time.
        watchers[node] = -1;
        order.push_back(node);
        for (const detail::Dep &dep : node->deps) {
            const auto it = watchers.find(dep.node);
            if (it != watchers.end() && it->second > 0 && --it->second == 0)
                ready.push(dep.node);
        }
    }
    return order;
}

} // namespace container_detail

// ---- Subscription -----------------------------------------------------------

Subscription &Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // The effect held so far ends before the new link is taken over; assigning to itself must
        // not end it.
        close();
        _link = std::move(other._link);
    }
    return *this;
}

Subscription::~Subscription()
{
    close();
}

void Subscription::close()
{
    if (!_link)
        return;
    // The link is moved out first, so a close() reached again during the disposal finds nothing to
    // do, while the local pointer keeps the link itself alive. A null effect means the element has
    // already gone.
    auto link = std::move(_link);
    if (link->effect)
        link->effect->graph().dispose(*link->effect);
}

// ---- DeferredEffect -----------------------------------------------------------

void DeferredEffect::runNow()
{
    // The cast relies on the subscription having come from makeDeferredPart(); a DeferredEffect
    // must not be made around any other kind of element.
    if (auto *effect = detail::ContainerAccess::effectOf(_subscription))
        static_cast<container_detail::DeferredPartEffect *>(effect)->runNow();
}

bool DeferredEffect::isScheduled() const
{
    const auto *effect = detail::ContainerAccess::effectOf(_subscription);
    return effect && static_cast<const container_detail::DeferredPartEffect *>(effect)->scheduled();
}

// ---- ContainerAccess ----------------------------------------------------------

namespace detail {

NodeKey nodeKey(const Definition *definition, const KeyBase *key)
{
    return NodeKey{definition, key, qHashMulti(0, quintptr(definition), key ? key->hash() : size_t(0))};
}

Graph &ContainerAccess::graph(const ProviderContainer &container)
{
    return *container._graph;
}

const std::shared_ptr<Graph> &ContainerAccess::sharedGraph(const ProviderContainer &container)
{
    return container._graph;
}

// Returns the element for the definition and key, creating it when its home has none yet. It does
// not bring the value up to date; readNode() does that.
NodeBase &ContainerAccess::resolve(ProviderContainer &container, const DefinitionPtr &definition, const KeyPtr &key)
{
    Q_ASSERT_X(QThread::currentThread() == container._graph->thread(), "cells", "used off its thread");
    DefinitionPtr builder;
    ProviderContainer *home = container.homeFor(definition.get(), key.get(), &builder);
    const NodeKey lookup = nodeKey(definition.get(), key.get());
    auto it = home->_nodes.find(lookup);
    if (it != home->_nodes.end())
        return *it->second;
    // `builder` is set only when an override applies and brings a replacement; otherwise the
    // cell's own definition makes the element.
    auto node = (builder ? builder : definition)->createNode(*home, key);
    // The identity is the definition that was asked for, even when a replacement built the
    // element. take() looks the element up by it, and would miss an overridden cell under the
    // replacement's address.
    node->identity = definition.get();
    node->ledger->serial = home->_graph->nextSerial();
    NodeBase &created = *node;
    // The map is keyed with the key object the element holds, not with the caller's, which may be
    // gone before the element is.
    home->_nodes.emplace(nodeKey(definition.get(), created.key().get()), std::move(node));
    return created;
}

// Looks without creating. A container already torn down gives null here, whereas resolve() throws.
NodeBase *ContainerAccess::find(const ProviderContainer &container, const DefinitionPtr &definition, const KeyPtr &key)
{
    auto *self = const_cast<ProviderContainer *>(&container);
    if (self->_dead)
        return nullptr;
    ProviderContainer *home = self->homeFor(definition.get(), key.get(), nullptr);
    const auto it = home->_nodes.find(nodeKey(definition.get(), key.get()));
    return it == home->_nodes.end() ? nullptr : it->second.get();
}

// Hands over ownership and removes the entry, or returns null when the container does not hold
// this element.
std::unique_ptr<NodeBase> ContainerAccess::take(ProviderContainer &container, NodeBase &node)
{
    std::unique_ptr<NodeBase> owned;
    if (node.isEffect()) {
        auto it = container._effects.find(&node);
        if (it != container._effects.end()) {
            owned = std::move(it->second);
            container._effects.erase(it);
        }
        return owned;
    }
    auto it = container._nodes.find(nodeKey(node.identity, node.key().get()));
    // The entry must be this very element: another one found under the same definition and key
    // stays where it is.
    if (it != container._nodes.end() && it->second.get() == &node) {
        owned = std::move(it->second);
        container._nodes.erase(it);
    }
    return owned;
}

NodeBase &ContainerAccess::adoptEffect(ProviderContainer &container, std::unique_ptr<NodeBase> effect)
{
    if (container._dead)
        throw StateError(QStringLiteral("a scope was used after its parent container was destroyed"));
    NodeBase &adopted = *effect;
    adopted.ledger->serial = container._graph->nextSerial();
    // The link points back to the element without owning it. Subscriptions share the link, so they
    // can tell that the element is gone once its pointer is cleared.
    adopted.ledger->link = std::make_shared<EffectLink>(EffectLink{&adopted});
    container._effects.emplace(&adopted, std::move(effect));
    return adopted;
}

Subscription ContainerAccess::subscription(NodeBase &effect)
{
    return Subscription(effect.ledger->link);
}

NodeBase &ContainerAccess::attachListener(ProviderContainer &home, NodeBase &target, std::unique_ptr<NodeBase> listener,
                                          bool fireImmediately)
{
    Graph &graph = *home._graph;
    // The target is refreshed first, so the version noted below belongs to an up-to-date value,
    // and a throw here leaves no listener adopted. A target in the middle of its own build is
    // taken at its present version.
    if (!target.building)
        graph.ensureFresh(target);
    NodeBase &effect = adoptEffect(home, std::move(listener));
    Dep dep{&target, target.version, -1, nullptr};
    dep.backIndex = graph.addDependent(target, effect, 0);
    effect.deps.push_back(std::move(dep));
    effect.state = NodeBase::State::clean;
    if (!fireImmediately) {
        effect.markSeen();
    } else if (graph.building()) {
        // A listener may change cells and a build must not, so one attached during a build is
        // marked dirty and queued instead of being called here.
        effect.state = NodeBase::State::dirty;
        graph.enqueueEffect(effect);
    } else {
        effect.recompute();
    }
    return effect;
}

NodeBase &ContainerAccess::makePart(ProviderContainer &home, std::function<void(Ref &)> part, QString name)
{
    // Adopted before the first run, so the part already has its owner, serial and link while it
    // builds.
    auto &effect = adoptEffect(home, std::make_unique<container_detail::PartEffect>(home, std::move(part), std::move(name)));
    home._graph->rebuild(effect);
    return effect;
}

NodeBase &ContainerAccess::makeDeferredPart(ProviderContainer &home, std::function<void(Ref &)> part,
                                            std::function<void()> schedule, QString name)
{
    auto &effect = adoptEffect(home, std::make_unique<container_detail::DeferredPartEffect>(
                                         home, std::move(part), std::move(schedule), std::move(name)));
    // The first run is asked of the graph directly, as for an ordinary part; `schedule` serves the
    // changes that come after it.
    home._graph->rebuild(effect);
    return effect;
}

DeferredEffect ContainerAccess::deferredEffect(Subscription subscription)
{
    return DeferredEffect(std::move(subscription));
}

NodeBase *ContainerAccess::effectOf(const Subscription &subscription)
{
    return subscription._link ? subscription._link->effect : nullptr;
}

void ContainerAccess::closeWith(QObject *owner, Subscription subscription)
{
    Q_ASSERT(owner);
    // `destroyed` comes after the widget's own destructor, too late for
    // callbacks that touch its members.
    Q_ASSERT_X(!owner->isWidgetType(), "cells", "a widget watches cells through a CellWatcher member");
    auto link = subscription._link;
    // Emptied here, or the destructor of `subscription` would dispose the effect on return.
    subscription._link.reset();
    // If the container goes before the owner, teardown has cleared the link's effect and this
    // close does nothing.
    QObject::connect(owner, &QObject::destroyed, [link] { Subscription(link).close(); });
}

NodeBase &ContainerAccess::readNode(ProviderContainer &container, const DefinitionPtr &definition, const KeyPtr &key)
{
    NodeBase &node = resolve(container, definition, key);
    // A cell that is still building can only be read here from within its own build, directly or
    // through other cells, which is a cycle.
    if (node.building)
        container._graph->throwCycle(node);
    container._graph->ensureFresh(node);
    // A read leaves no watcher behind, so a cell that nothing else holds has to be considered for
    // disposal afterwards.
    container._graph->scheduleDisposeCheck(node);
    return node;
}

void ContainerAccess::settle(ProviderContainer &container)
{
    container._graph->requestFlush();
    container._graph->collect();
}

void ContainerAccess::beginBatch(ProviderContainer &container)
{
    container._graph->beginBatch();
}

void ContainerAccess::endBatch(ProviderContainer &container)
{
    container._graph->endBatch();
}

void ContainerAccess::invalidate(ProviderContainer &container, NodeBase &node)
{
    container._graph->invalidate(node);
}

} // namespace detail

// ---- ProviderContainer ---------------------------------------------------------

ProviderContainer::ProviderContainer(QList<Override> overrides, Clock *clock)
    : _graph(std::make_shared<detail::Graph>())
    , _clock(clock ? clock : &Clock::system())
{
    addOverrides(overrides);
}

ProviderContainer::ProviderContainer(ProviderContainer &parent, QList<Override> overrides)
    : _graph(parent._graph)
    , _parent(&parent)
    , _clock(parent._clock)
{
    if (parent._dead)
        throw StateError(QStringLiteral("a scope was opened in a container that was destroyed"));
    addOverrides(overrides);
    // Registered last: if the constructor throws earlier, the parent is not left with a pointer to
    // a scope that never came to be.
    parent._children.push_back(this);
}

void ProviderContainer::addOverrides(const QList<Override> &overrides)
{
    for (const Override &o : overrides)
        _overrides[detail::nodeKey(o.target().get(), o.key().get())] = OverrideEntry{o.key(), o.replacement()};
}

ProviderContainer::~ProviderContainer()
{
    // Walks a copy, because a child's teardown erases it from _children.
    for (ProviderContainer *child : std::vector(_children))
        child->teardown();
    teardown();
}

// Walks outwards from this container to the nearest scope with a matching override; without one
// the cell lives in the root and is shared. Within a scope an override of the single member comes
// before one of the whole family, but nearness decides first: if this scope overrides a family and
// its parent overrides member "a", reading "a" here uses this scope's family override. `builder`
// may be null when only the home is wanted, and is left untouched when no override matches.
ProviderContainer *ProviderContainer::homeFor(const detail::Definition *definition, const detail::KeyBase *key,
                                              detail::DefinitionPtr *builder)
{
    if (_dead)
        throw StateError(QStringLiteral("a scope was used after its parent container was destroyed"));
    for (ProviderContainer *scope = this; scope; scope = scope->_parent) {
        if (!scope->_overrides.empty()) {
            auto it = scope->_overrides.find(detail::nodeKey(definition, key));
            if (it == scope->_overrides.end() && key)
                it = scope->_overrides.find(detail::nodeKey(definition, nullptr));
            if (it != scope->_overrides.end()) {
                if (builder)
                    *builder = it->second.replacement;
                return scope;
            }
        }
        if (!scope->_parent)
            return scope;
    }
    return this;
}

// Every element goes, nested scopes before their parent. Nothing is rebuilt
// or told of a change once the teardown has begun. Then each element ends
// what it set up, before the elements it watches end theirs, so a clean-up
// still finds what it relied on in place; the memory goes last.
void ProviderContainer::teardown()
{
    // A scope torn down by its parent comes here again from its own destructor.
    if (_dead)
        return;
    for (ProviderContainer *child : std::vector(_children))
        child->teardown();
    // Set before any clean-up runs: from here on resolve() and adoptEffect() throw, so a clean-up
    // cannot add elements to the lists being emptied.
    _dead = true;
    detail::Graph &graph = *_graph;
    std::vector<detail::NodeBase *> all;
    all.reserve(_nodes.size() + _effects.size());
    for (auto &[node, owned] : _effects)
        all.push_back(node);
    for (auto &[key, node] : _nodes)
        all.push_back(node.get());
    // Every element is marked before the first one is released. A subscription closed by a
    // clean-up then finds no effect, and a coroutine awaiting a cell sees on resuming that its
    // life has ended and throws a StateError instead of touching the cell.
    for (detail::NodeBase *node : all) {
        node->disposed = true;
        node->ledger->life->alive = false;
        if (node->ledger->link)
            node->ledger->link->effect = nullptr;
        graph.forget(*node);
    }
    const std::vector<detail::NodeBase *> order = container_detail::dependantsFirst(all);
    for (detail::NodeBase *node : order)
        graph.releaseNode(*node);
    for (detail::NodeBase *node : order)
        graph.retire(detail::ContainerAccess::take(*this, *node));
    _effects.clear();
    _nodes.clear();
    if (_parent)
        std::erase(_parent->_children, this);
    // A scope may outlive its parent, and must not keep a pointer to it.
    _parent = nullptr;
    _children.clear();
}

Subscription ProviderContainer::effect(std::function<void(Ref &)> part, QString name)
{
    auto &effect = detail::ContainerAccess::makePart(*this, std::move(part), std::move(name));
    // Taken before settle(), since the changes delivered there can dispose the element that
    // `effect` refers to.
    auto subscription = detail::ContainerAccess::subscription(effect);
    detail::ContainerAccess::settle(*this);
    return subscription;
}

DeferredEffect ProviderContainer::deferredEffect(std::function<void(Ref &)> part, std::function<void()> schedule,
                                                 QString name)
{
    auto &effect =
        detail::ContainerAccess::makeDeferredPart(*this, std::move(part), std::move(schedule), std::move(name));
    auto handle = detail::ContainerAccess::deferredEffect(detail::ContainerAccess::subscription(effect));
    detail::ContainerAccess::settle(*this);
    return handle;
}

void ProviderContainer::effect(QObject *owner, std::function<void(Ref &)> part, QString name)
{
    detail::ContainerAccess::closeWith(owner, effect(std::move(part), std::move(name)));
}

} // namespace cells

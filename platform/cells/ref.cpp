#include "platform/cells/ref.h"

#include "platform/cells/graph.h"

#include <QObject>

namespace cells {

void KeepAliveLink::close()
{
    if (!_state || !_state->open)
        return;
    _state->open = false;
    const auto &core = _state->core;
    if (!core->current())
        return;
    detail::NodeBase &node = *core->node;
    if (--node.keepAliveLinks == 0)
        node.graph().scheduleDisposeCheck(node);
}

bool KeepAliveLink::isOpen() const
{
    return _state && _state->open && _state->core->current();
}

std::shared_ptr<detail::RefCore> Ref::makeCore(detail::NodeBase &node)
{
    // The next rebuild ends this generation.
    node.setUp = true;
    const std::uint64_t generation = node.ledger->generation;
    auto &core = node.ledger->core;
    if (core && core->generation == generation)
        return core;
    // The last context made is reused unless something still holds it,
    // which must go on being told that its build is over.
    if (core && core.use_count() == 1)
        core->generation = generation;
    else
        core = std::make_shared<detail::RefCore>(detail::RefCore{&node, node.ledger->life, generation});
    return core;
}

detail::NodeBase &Ref::current() const
{
    if (_self) {
        if (_self->disposed)
            throw StateError(QStringLiteral("a cell was used after it rebuilt or was disposed"));
        return *_self;
    }
    if (!_core->current())
        throw StateError(QStringLiteral("a cell was used after it rebuilt or was disposed"));
    return *_core->node;
}

detail::NodeBase &Ref::prepare(const detail::DefinitionPtr &definition, const detail::KeyPtr &key)
{
    detail::NodeBase &self = current();
    detail::NodeBase *node = nullptr;
    // The usual rebuild watches the same cells in the same order: take the
    // element from the last build instead of looking it up.
    if (self.building) {
        const size_t index = self.keptDeps + self.ledger->spareDeps.size();
        if (index < self.deps.size()) {
            detail::NodeBase *previous = self.deps[index].node;
            if (previous->identity == definition.get() && detail::sameKey(previous->key().get(), key.get()))
                node = previous;
        }
    }
    if (!node)
        node = &detail::ContainerAccess::resolve(self.home(), definition, key);
    if (node->building)
        self.graph().throwCycle(*node);
    node->refresh();
    return *node;
}

detail::NodeBase &Ref::watchElement(const detail::DefinitionPtr &definition, const detail::KeyPtr &key)
{
    detail::NodeBase &node = prepare(definition, key);
    depend(node, nullptr);
    return node;
}

detail::NodeBase &Ref::prepareRead(const detail::DefinitionPtr &definition, const detail::KeyPtr &key)
{
    detail::NodeBase &self = current();
    detail::NodeBase &node = detail::ContainerAccess::resolve(self.home(), definition, key);
    detail::Graph &graph = self.graph();
    if (node.building)
        graph.throwCycle(node);
    node.refresh();
    graph.scheduleDisposeCheck(node);
    return node;
}

void Ref::depend(detail::NodeBase &node, std::unique_ptr<detail::DepFilter> filter)
{
    detail::NodeBase &self = current();
    if (self.building) {
        // The same watch at the same place as in the last build: its
        // registration stays, only what it saw changes.
        if (!self.diverged && self.keptDeps < self.deps.size() && self.deps[self.keptDeps].node == &node) {
            detail::Dep &same = self.deps[self.keptDeps++];
            same.seenVersion = node.version;
            same.filter = std::move(filter);
            return;
        }
        self.diverged = true;
        self.ledger->spareDeps.push_back(detail::Dep{&node, node.version, -1, std::move(filter)});
        return;
    }
    // A watch after the build's first wait (asynchronous builds) registers at once.
    detail::Dep dep{&node, node.version, -1, std::move(filter)};
    const int index = int(self.deps.size());
    dep.backIndex = self.graph().addDependent(node, self, index);
    self.deps.push_back(std::move(dep));
}

void Ref::own(detail::NodeBase &effect)
{
    current().madeExtras().cleanups.push_back([target = &effect, life = effect.ledger->life] {
        if (life->alive)
            target->graph().dispose(*target);
    });
}

void Ref::invalidateSelf()
{
    detail::NodeBase &self = current();
    self.graph().invalidate(self);
}

void Ref::onDispose(std::function<void()> fn)
{
    current().madeExtras().cleanups.push_back(std::move(fn));
}

KeepAliveLink Ref::keepAlive()
{
    ++current().keepAliveLinks;
    return KeepAliveLink(std::make_shared<KeepAliveLink::State>(KeepAliveLink::State{core(), true}));
}

QObject *Ref::context()
{
    auto &extras = current().madeExtras();
    if (!extras.context) {
        extras.context = std::make_unique<QObject>();
        // Its connections end at the point of the build where it was made.
        extras.cleanups.push_back([&extras] { extras.context.reset(); });
    }
    return extras.context.get();
}

QString Ref::name() const
{
    if (_self)
        return _self->disposed ? QStringLiteral("a disposed cell") : _self->name();
    return _core->node && _core->life->alive ? _core->node->name() : QStringLiteral("a disposed cell");
}

Clock &Ref::clock() const
{
    return container().clock();
}

ProviderContainer &Ref::container() const
{
    return current().home();
}

void mustBeOverridden(const Ref &ref)
{
    throw StateError(ref.name() + QStringLiteral(" must be overridden before it is read"));
}

} // namespace cells

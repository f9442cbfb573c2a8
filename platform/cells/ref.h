#pragma once

// What a cell's build (and a watching part) works with: it watches other
// cells, which makes it recompute when they change, reads them without
// watching, listens to them, and registers clean-up for its next rebuild or
// its disposal.

#include "platform/cells/container.h"

#include <memory>

namespace cells {

// Keeps a cell from being disposed while the link is open (see
// Ref::keepAlive). Copies share one link.
class KeepAliveLink
{
public:
    KeepAliveLink() = default;

    void close();
    [[nodiscard]] bool isOpen() const;

private:
    friend class Ref;
    struct State
    {
        std::shared_ptr<detail::RefCore> core;
        bool open = true;
    };
    explicit KeepAliveLink(std::shared_ptr<State> state)
        : _state(std::move(state))
    {
    }

    std::shared_ptr<State> _state;
};

namespace detail {

// A watch through a selector: the watcher recomputes only when the selected
// part changes by value.
template <class V, class S, class F>
class SelectFilter final : public DepFilter
{
public:
    explicit SelectFilter(F select)
        : _select(std::move(select))
    {
    }

    [[nodiscard]] bool changed(NodeBase &dependency) override
    {
        try {
            S next = _select(typedNode<V>(dependency).get());
            if (_last && sameValue(*_last, next))
                return false;
            _last = std::move(next);
        } catch (...) {
            _last.reset();
        }
        return true;
    }
    void seen(S value) { _last = std::move(value); }

private:
    F _select;
    std::optional<S> _last;
};

} // namespace detail

namespace detail {
struct RefAccess;
}

class Ref
{
public:
    explicit Ref(std::shared_ptr<detail::RefCore> core)
        : _core(std::move(core))
    {
    }
    // A copy shares the build context; only the running build's own Ref
    // takes the inline paths.
    Ref(const Ref &other)
        : _core(other.core())
    {
    }
    Ref &operator=(const Ref &) = delete;

    // The cell's value (a selection's part), recorded as a dependency: this
    // cell recomputes when it changes. Rethrows the failure of a cell in error.
    template <class Source>
    auto watch(const Source &source)
    {
        if constexpr (isSelection<Source>) {
            using V = typename Source::Source::Value;
            using S = typename Source::Value;
            using F = decltype(source.select);
            auto &node = prepare(source.provider.definition(), source.provider.key());
            auto filter = std::make_unique<detail::SelectFilter<V, S, F>>(source.select);
            auto *seen = filter.get();
            depend(node, std::move(filter));
            S value = source.select(detail::typedNode<V>(node).get());
            seen->seen(value);
            return value;
        } else {
            using V = typename Source::Value;
            if (detail::NodeBase *node = repeatWatch(source.definition(), source.key())) [[likely]]
                return V(detail::typedNode<V>(*node).get());
            return watchAnew<V>(source.definition(), source.key());
        }
    }

    // The value without watching it.
    template <class Source>
    auto read(const Source &source)
    {
        const auto &handle = detail::handleOf(source);
        using V = typename std::decay_t<decltype(handle)>::Value;
        auto &node = prepareRead(handle.definition(), handle.key());
        if constexpr (isSelection<Source>)
            return typename Source::Value(source.select(detail::typedNode<V>(node).get()));
        else
            return V(detail::typedNode<V>(node).get());
    }

    template <class P>
    typename P::Notifier &notifier(const P &provider)
    {
        return P::notifierOf(prepareRead(provider.definition(), provider.key()));
    }

    // A listener that lives until this cell rebuilds or is disposed. With
    // fireImmediately inside a build, the first call comes right after the
    // build.
    template <class Source, class F>
    void listen(const Source &source, F callback, ListenOptions options = {})
    {
        const auto &handle = detail::handleOf(source);
        using V = typename std::decay_t<decltype(handle)>::Value;
        auto &home = container();
        auto &target = detail::ContainerAccess::resolve(home, handle.definition(), handle.key());
        const bool fire = options.fireImmediately;
        own(detail::ContainerAccess::attachListener(
            home, target, detail::makeListener<V>(home, source, std::move(callback), std::move(options)), fire));
    }

    // Awaits the settled data of an asynchronous cell and recomputes this cell
    // when that cell settles on a different outcome (its loading phases do
    // not count).
    template <class P>
    auto watchFuture(const P &provider)
    {
        auto &node = prepare(provider.definition(), provider.key());
        depend(node, P::settledFilter(node));
        return P::awaitSettled(node);
    }

    template <class P>
    void invalidate(const P &provider)
    {
        if (auto *node = detail::ContainerAccess::find(container(), provider.definition(), provider.key()))
            detail::ContainerAccess::invalidate(container(), *node);
    }
    void invalidateSelf();

    // Runs when this cell rebuilds or is disposed, whichever comes first.
    // The clean-ups of a build (these, and the end of its listeners and
    // context) run last-registered first.
    void onDispose(std::function<void()> fn);
    // Keeps an auto-dispose cell alive until the link is closed or the cell
    // rebuilds.
    [[nodiscard]] KeepAliveLink keepAlive();
    // A context object for Qt connections, destroyed when this cell rebuilds
    // or is disposed.
    [[nodiscard]] QObject *context();

    // False once the cell has rebuilt or been disposed: late work of this
    // build must stop.
    [[nodiscard]] bool mounted() const { return _self ? !_self->disposed : _core->current(); }
    [[nodiscard]] QString name() const;
    [[nodiscard]] Clock &clock() const;
    // The container this cell lives in.
    [[nodiscard]] ProviderContainer &container() const;
    // The build context, for work that outlives the build's call.
    [[nodiscard]] const std::shared_ptr<detail::RefCore> &core() const
    {
        if (!_core)
            _core = makeCore(*_self);
        return _core;
    }

private:
    friend struct detail::RefAccess;

    // The running build's own Ref.
    explicit Ref(detail::NodeBase &building)
        : _self(&building)
    {
    }

    [[nodiscard]] static std::shared_ptr<detail::RefCore> makeCore(detail::NodeBase &node);
    [[nodiscard]] detail::NodeBase &current() const;
    // The usual watch of a rebuild, made inline: the same cell at the same
    // place as in the last build, whose registration stays. Null for any
    // other watch, which takes the general path (prepare, depend): a watch
    // that was through a selector, a stale element (brought up to date
    // there) or one being built (a cycle, reported there).
    detail::NodeBase *repeatWatch(const detail::DefinitionPtr &definition, const detail::KeyPtr &key)
    {
        detail::NodeBase *self = _self;
        if (!self || self->disposed || self->diverged || self->keptDeps >= self->deps.size())
            return nullptr;
        detail::Dep &dep = self->deps[self->keptDeps];
        detail::NodeBase *node = dep.node;
        if (node->identity != definition.get() || !detail::sameKey(node->keyPointer(), key.get())
            || node->state != detail::NodeBase::State::clean || dep.filter)
            return nullptr;
        ++self->keptDeps;
        dep.seenVersion = node->version;
        return node;
    }
    // Any other plain watch, out of line, so that the usual one keeps few
    // values across a call.
    template <class V>
    [[gnu::noinline]] V watchAnew(const detail::DefinitionPtr &definition, const detail::KeyPtr &key)
    {
        return V(detail::typedNode<V>(watchElement(definition, key)).get());
    }
    detail::NodeBase &watchElement(const detail::DefinitionPtr &definition, const detail::KeyPtr &key);
    detail::NodeBase &prepare(const detail::DefinitionPtr &definition, const detail::KeyPtr &key);
    detail::NodeBase &prepareRead(const detail::DefinitionPtr &definition, const detail::KeyPtr &key);
    void depend(detail::NodeBase &node, std::unique_ptr<detail::DepFilter> filter);
    void own(detail::NodeBase &effect);

    // Made on first use when `_self` is set.
    mutable std::shared_ptr<detail::RefCore> _core;
    // Set only in the Ref handed to a running build, which lives no longer
    // than the build's call.
    detail::NodeBase *_self = nullptr;
};

namespace detail {
struct RefAccess
{
    static Ref building(NodeBase &node) { return Ref(node); }
};
} // namespace detail

// For cells that have no value until a scope gives them one: throws
// "<name> must be overridden before it is read".
[[noreturn]] void mustBeOverridden(const Ref &ref);

} // namespace cells

#pragma once

// The state container: it builds each cell on first use, keeps the value,
// tracks who watches it and drops it when nobody does (unless it is kept
// alive). See cells.h for how cells are declared and used.

#include "platform/cells/node.h"

#include <QList>

#include <QCoroTask>

#include <deque>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

class QObject;

namespace cells {

class Clock;
class ProviderContainer;
class Ref;

namespace detail {
struct ContainerAccess;
}

// Replaces the build of one cell (or of every member of a family) in the
// container that is given it. Made by the cells' overrideWith… and inScope.
class Override
{
public:
    Override(detail::DefinitionPtr target, detail::KeyPtr key, detail::DefinitionPtr replacement)
        : _target(std::move(target))
        , _key(std::move(key))
        , _replacement(std::move(replacement))
    {
    }

    [[nodiscard]] const detail::DefinitionPtr &target() const { return _target; }
    [[nodiscard]] const detail::KeyPtr &key() const { return _key; }
    [[nodiscard]] const detail::DefinitionPtr &replacement() const { return _replacement; }

private:
    detail::DefinitionPtr _target;
    detail::KeyPtr _key;
    detail::DefinitionPtr _replacement;
};

// A part of a cell's value: watched through it, a watcher is told only when
// the part changes. Made by `provider.select(fn)`.
template <class P, class F>
struct Selection
{
    using Source = P;
    using Value = std::decay_t<std::invoke_result_t<const F &, const typename P::Value &>>;

    P provider;
    F select;
};

template <class S>
inline constexpr bool isSelection = false;
template <class P, class F>
inline constexpr bool isSelection<Selection<P, F>> = true;

struct ListenOptions
{
    // Call the listener at once with the current value (no previous one).
    bool fireImmediately = false;
    // Receives the failure when the cell fails; without it the failure is
    // reported (errors.h).
    std::function<void(const std::exception_ptr &)> onError;
};

// Owns one listener or watching part; closing or destroying it ends that.
// A subscription outliving its container is inert.
class Subscription
{
public:
    Subscription() = default;
    Subscription(Subscription &&other) noexcept = default;
    Subscription &operator=(Subscription &&other) noexcept;
    ~Subscription();

    void close();
    [[nodiscard]] bool isActive() const { return _link && _link->effect; }

private:
    friend struct detail::ContainerAccess;
    explicit Subscription(std::shared_ptr<detail::EffectLink> link)
        : _link(std::move(link))
    {
    }

    std::shared_ptr<detail::EffectLink> _link;
};

// Owns a deferred watching part (ProviderContainer::deferredEffect);
// closing or destroying it ends the part, and a run it had asked for does
// not happen. A handle outliving its container is inert.
class DeferredEffect
{
public:
    DeferredEffect() = default;

    // Runs the part if a change has reached it since its last run (and a
    // cell it watched really differs); otherwise does nothing. Inside a
    // build it runs once that build's delivery is over.
    void runNow();
    // True from the `schedule` call until the next `runNow`.
    [[nodiscard]] bool isScheduled() const;
    void close() { _subscription.close(); }
    [[nodiscard]] bool isActive() const { return _subscription.isActive(); }

private:
    friend struct detail::ContainerAccess;
    explicit DeferredEffect(Subscription subscription)
        : _subscription(std::move(subscription))
    {
    }

    Subscription _subscription;
};

namespace detail {

struct NodeKey
{
    const Definition *definition = nullptr;
    const KeyBase *key = nullptr;
    size_t hash = 0;

    friend bool operator==(const NodeKey &a, const NodeKey &b)
    {
        return a.definition == b.definition && sameKey(a.key, b.key);
    }
};

struct NodeKeyHash
{
    size_t operator()(const NodeKey &k) const { return k.hash; }
};

NodeKey nodeKey(const Definition *definition, const KeyBase *key);

// What a listener without a selector hears: the whole value.
struct WholeValue
{
};

// A listener: fires its callback when the selected part of the watched
// cell changes by value. The selector and the callback are kept as given,
// so a delivery calls them directly.
template <class V, class S, class Select, class F>
class ListenerEffect final : public NodeBase
{
public:
    ListenerEffect(ProviderContainer &home, Select select, F callback, ListenOptions options)
        : NodeBase(home, nullptr, nullptr, true)
        , _callback(std::move(callback))
        , _select(std::move(select))
        , _onError(std::move(options.onError))
    {
    }

    [[nodiscard]] QString name() const override
    {
        return deps.empty() ? QStringLiteral("listener") : QStringLiteral("listener of ") + deps.front().node->name();
    }
    void build(Ref &) override {}
    void fail(std::exception_ptr) override {}

    void markSeen() override
    {
        try {
            _last = selected(typedNode<V>(*deps.front().node).get());
        } catch (...) {
            _last.reset();
        }
    }

    void recompute() override
    {
        Dep &target = deps.front();
        target.seenVersion = target.node->version;
        state = State::clean;
        std::optional<S> next;
        try {
            next.emplace(selected(typedNode<V>(*target.node).get()));
        } catch (...) {
            const auto error = std::current_exception();
            if (_onError)
                invokeGuarded([&] { _onError(error); });
            else
                reportError(name(), error);
            return;
        }
        if (_last && sameValue(*_last, *next))
            return;
        if constexpr (std::is_invocable_v<F &, const std::optional<S> &, const S &>) {
            auto previous = std::exchange(_last, std::move(next));
            invokeGuarded([&] { _callback(previous, *_last); });
        } else {
            _last = std::move(next);
            invokeGuarded([&] { _callback(*_last); });
        }
    }

private:
    [[nodiscard]] S selected(const V &value) const
    {
        if constexpr (std::is_same_v<Select, WholeValue>)
            return value;
        else
            return _select(value);
    }

    template <class Fn>
    void invokeGuarded(Fn &&fn)
    {
        try {
            fn();
        } catch (...) {
            reportError(name(), std::current_exception());
        }
    }

    F _callback;
    std::optional<S> _last;
    [[no_unique_address]] Select _select;
    std::function<void(const std::exception_ptr &)> _onError;
};

template <class Source>
const auto &handleOf(const Source &source)
{
    if constexpr (isSelection<Source>)
        return source.provider;
    else
        return source;
}

// Reaches the container's internals for the graph and the cell kinds.
struct ContainerAccess
{
    static Graph &graph(const ProviderContainer &container);
    static const std::shared_ptr<Graph> &sharedGraph(const ProviderContainer &container);
    static NodeBase &resolve(ProviderContainer &container, const DefinitionPtr &definition, const KeyPtr &key);
    static NodeBase *find(const ProviderContainer &container, const DefinitionPtr &definition, const KeyPtr &key);
    static std::unique_ptr<NodeBase> take(ProviderContainer &container, NodeBase &node);
    static NodeBase &adoptEffect(ProviderContainer &container, std::unique_ptr<NodeBase> effect);
    static Subscription subscription(NodeBase &effect);
    // Watches `target` from a new listener made in `home`; fires it now or
    // after the current build when asked to.
    static NodeBase &attachListener(ProviderContainer &home, NodeBase &target, std::unique_ptr<NodeBase> listener,
                                    bool fireImmediately);
    static NodeBase &makePart(ProviderContainer &home, std::function<void(Ref &)> part, QString name);
    static NodeBase &makeDeferredPart(ProviderContainer &home, std::function<void(Ref &)> part,
                                      std::function<void()> schedule, QString name);
    static DeferredEffect deferredEffect(Subscription subscription);
    static NodeBase *effectOf(const Subscription &subscription);
    static void closeWith(QObject *owner, Subscription subscription);
    // Reads a value for a caller outside any build: fresh, then let go.
    static NodeBase &readNode(ProviderContainer &container, const DefinitionPtr &definition, const KeyPtr &key);
    static void settle(ProviderContainer &container);
    static void beginBatch(ProviderContainer &container);
    static void endBatch(ProviderContainer &container);
    static void invalidate(ProviderContainer &container, NodeBase &node);
};

template <class Source>
struct ListenedPart
{
    using Value = typename Source::Value;
    using Select = WholeValue;
    static Select selector(const Source &) { return {}; }
};
template <class P, class F>
struct ListenedPart<Selection<P, F>>
{
    using Value = typename Selection<P, F>::Value;
    using Select = F;
    static Select selector(const Selection<P, F> &source) { return source.select; }
};

template <class V, class Source, class F>
std::unique_ptr<NodeBase> makeListener(ProviderContainer &home, const Source &source, F callback, ListenOptions options)
{
    using Part = ListenedPart<Source>;
    using S = typename Part::Value;
    static_assert(std::is_invocable_v<F &, const std::optional<S> &, const S &> || std::is_invocable_v<F &, const S &>,
                  "a listener takes (next) or (previous, next)");
    return std::make_unique<ListenerEffect<V, S, typename Part::Select, F>>(home, Part::selector(source), std::move(callback),
                                                                           std::move(options));
}

} // namespace detail

class ProviderContainer
{
public:
    // The root container, with the overrides given at start-up; `clock`
    // (the system clock when null) must outlive it.
    explicit ProviderContainer(QList<Override> overrides = {}, Clock *clock = nullptr);
    // A nested scope: the cells it overrides live here, every other cell is
    // the parent's. It must not outlive its parent; if it does, it is inert.
    ProviderContainer(ProviderContainer &parent, QList<Override> overrides);
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer &) = delete;
    ProviderContainer &operator=(const ProviderContainer &) = delete;

    // The cell's value (a selection's part); rethrows the failure of a cell
    // in error.
    template <class Source>
    [[nodiscard]] auto read(const Source &source)
    {
        const auto &handle = detail::handleOf(source);
        using V = typename std::decay_t<decltype(handle)>::Value;
        auto &node = detail::ContainerAccess::readNode(*this, handle.definition(), handle.key());
        auto value = [&] {
            if constexpr (isSelection<Source>)
                return typename Source::Value(source.select(detail::typedNode<V>(node).get()));
            else
                return V(detail::typedNode<V>(node).get());
        }();
        detail::ContainerAccess::settle(*this);
        return value;
    }

    // The notifier of a cell with operations.
    template <class P>
    [[nodiscard]] typename P::Notifier &notifier(const P &provider)
    {
        auto &node = detail::ContainerAccess::readNode(*this, provider.definition(), provider.key());
        auto &notifier = P::notifierOf(node);
        detail::ContainerAccess::settle(*this);
        return notifier;
    }

    // Waits for an asynchronous cell to settle and gives its data (or throws
    // its failure); the cell is kept while it is awaited.
    template <class P>
    [[nodiscard]] auto future(const P &provider)
    {
        auto &node = detail::ContainerAccess::readNode(*this, provider.definition(), provider.key());
        auto task = P::awaitSettled(node);
        detail::ContainerAccess::settle(*this);
        return task;
    }

    // Calls `callback(next)` or `callback(previous, next)` whenever the cell
    // (or the selected part) changes by value, until the subscription ends.
    template <class Source, class F>
    [[nodiscard]] Subscription listen(const Source &source, F callback, ListenOptions options = {})
    {
        const auto &handle = detail::handleOf(source);
        using V = typename std::decay_t<decltype(handle)>::Value;
        auto &target = detail::ContainerAccess::resolve(*this, handle.definition(), handle.key());
        const bool fire = options.fireImmediately;
        auto &listener = detail::ContainerAccess::attachListener(
            *this, target, detail::makeListener<V>(*this, source, std::move(callback), std::move(options)), fire);
        auto subscription = detail::ContainerAccess::subscription(listener);
        detail::ContainerAccess::settle(*this);
        return subscription;
    }

    // The same, ended when `owner` is destroyed: when QObject's destructor
    // starts, after the owner's own destructor has run. A widget watches
    // through a CellWatcher member instead (cells_widgets/cell_watcher.h),
    // which ends in the widget's own destructor.
    template <class Source, class F>
    void listen(QObject *owner, const Source &source, F callback, ListenOptions options = {})
    {
        detail::ContainerAccess::closeWith(owner, listen(source, std::move(callback), std::move(options)));
    }

    // Runs `part` now and again whenever a cell it watched changes; the
    // watches of each run replace those of the run before.
    [[nodiscard]] Subscription effect(std::function<void(Ref &)> part, QString name = {});
    // The same, ended when `owner` is destroyed (see listen).
    void effect(QObject *owner, std::function<void(Ref &)> part, QString name = {});

    // A watching part that runs now and, after a change, when its owner
    // says: the first change to reach it since its last run calls
    // `schedule` (during the delivery of that change), and the part runs at
    // the handle's `runNow()`. Any number of changes before then make one
    // run. Meanwhile it keeps its watches, so the cells it watches are not
    // disposed and no change is missed; what it watches is brought up to
    // date at the run, not at each change. `schedule` should only ask for
    // the run (a frame, a timer): a failure of it is reported, and the part
    // then waits for a `runNow` that nothing asked for.
    [[nodiscard]] DeferredEffect deferredEffect(std::function<void(Ref &)> part, std::function<void()> schedule,
                                                QString name = {});

    // Throws the cell's value away: it is built again when next needed, at
    // once when something watches it.
    template <class P>
    void invalidate(const P &provider)
    {
        if (auto *node = detail::ContainerAccess::find(*this, provider.definition(), provider.key()))
            detail::ContainerAccess::invalidate(*this, *node);
    }

    // Whether the cell is built in the container that holds it for this one.
    template <class P>
    [[nodiscard]] bool exists(const P &provider) const
    {
        return detail::ContainerAccess::find(*this, provider.definition(), provider.key()) != nullptr;
    }

    // Runs `change`, telling watchers about all its changes once, at the end.
    template <class F>
    void batch(F &&change)
    {
        detail::ContainerAccess::beginBatch(*this);
        try {
            change();
        } catch (...) {
            detail::ContainerAccess::endBatch(*this);
            throw;
        }
        detail::ContainerAccess::endBatch(*this);
    }

    [[nodiscard]] Clock &clock() const { return *_clock; }
    [[nodiscard]] ProviderContainer *parent() const { return _parent; }

private:
    friend struct detail::ContainerAccess;

    struct OverrideEntry
    {
        detail::KeyPtr key;
        detail::DefinitionPtr replacement;
    };

    void addOverrides(const QList<Override> &overrides);
    ProviderContainer *homeFor(const detail::Definition *definition, const detail::KeyBase *key,
                               detail::DefinitionPtr *builder);
    void teardown();

    std::shared_ptr<detail::Graph> _graph;
    ProviderContainer *_parent = nullptr;
    Clock *_clock = nullptr;
    bool _dead = false;
    std::vector<ProviderContainer *> _children;
    std::unordered_map<detail::NodeKey, OverrideEntry, detail::NodeKeyHash> _overrides;
    std::unordered_map<detail::NodeKey, std::unique_ptr<detail::NodeBase>, detail::NodeKeyHash> _nodes;
    std::unordered_map<detail::NodeBase *, std::unique_ptr<detail::NodeBase>> _effects;
};

} // namespace cells

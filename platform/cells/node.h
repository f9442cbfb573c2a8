#pragma once

// The inside of the cell layer: the cell element that a container keeps for
// each cell it has built. Cell kinds derive from `TypedNode`; the graph work
// (freshness, marking, disposal) lives in graph.cpp.

#include "platform/cells/async_value.h"
#include "platform/cells/key.h"
#include "platform/cells/small_vector.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace cells {

class ProviderContainer;
class Ref;

// Whether a cell is dropped when nothing watches or listens to it any more
// (its next read builds it again from its start), or kept for the life of
// the container once built.
enum class Lifetime { autoDispose, keepAlive };

namespace detail {

class Graph;
class NodeBase;

// The rebuild of a kind that has nothing of its own to make inline: its
// `build` between the graph's bookkeeping (graph.cpp).
void rebuildOfKind(Graph &graph, NodeBase &node);

// What a cell declaration carries: its name, its lifetime and how to make
// its element. An override is another definition for the same cell.
class Definition : public std::enable_shared_from_this<Definition>
{
public:
    Definition(QString name, Lifetime lifetime)
        : _name(std::move(name))
        , _lifetime(lifetime)
    {
    }
    virtual ~Definition() = default;
    Definition(const Definition &) = delete;
    Definition &operator=(const Definition &) = delete;

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] Lifetime lifetime() const { return _lifetime; }

    // A new, unbuilt element of this cell for `key` in `home`.
    [[nodiscard]] virtual std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const = 0;

private:
    QString _name;
    Lifetime _lifetime;
};

using DefinitionPtr = std::shared_ptr<const Definition>;

// Shared with everything that may outlive an element (refs, links, awaiting
// coroutines): whether it still exists.
struct Life
{
    bool alive = true;
};

// Decides, for a watch through a selector, whether a new value of the
// watched cell matters to the watcher.
class DepFilter
{
public:
    virtual ~DepFilter() = default;
    [[nodiscard]] virtual bool changed(NodeBase &dependency) = 0;
};

// One watch: the watched element, the version seen, and where the watcher
// sits in the watched element's list of dependents.
struct Dep
{
    NodeBase *node = nullptr;
    std::uint64_t seenVersion = 0;
    int backIndex = -1;
    std::unique_ptr<DepFilter> filter;
};

struct DependentLink
{
    NodeBase *node = nullptr;
    int depIndex = -1;
};

// The build context of one generation of one element, for whatever outlives
// that build's call (a coroutine, a sink, a notifier, a keep-alive link).
// The running build's own Ref makes it only when asked for it.
struct RefCore
{
    NodeBase *node = nullptr;
    std::shared_ptr<Life> life;
    std::uint64_t generation = 0;

    [[nodiscard]] bool current() const;
};

// Lets a Subscription close its effect as long as that exists.
struct EffectLink
{
    NodeBase *effect = nullptr;
};

class NodeBase
{
public:
    enum class State : std::uint8_t { unbuilt, clean, check, dirty };

    NodeBase(ProviderContainer &home, DefinitionPtr definition, KeyPtr key, bool effect = false);
    virtual ~NodeBase();
    NodeBase(const NodeBase &) = delete;
    NodeBase &operator=(const NodeBase &) = delete;

    // The cell's name; a family member adds its key in parentheses.
    [[nodiscard]] virtual QString name() const;
    [[nodiscard]] ProviderContainer &home() const { return *ledger->home; }
    [[nodiscard]] Graph &graph() const { return *ledger->graph; }
    [[nodiscard]] const Definition &definition() const { return *ledger->definition; }
    [[nodiscard]] const KeyPtr &key() const { return ledger->key; }
    [[nodiscard]] const KeyBase *keyPointer() const { return _keyPointer; }

    // The kind's build step. A throw becomes the cell's failure (`fail`).
    virtual void build(Ref &ref) = 0;
    // What a rebuild runs: `rebuildOfKind`, or, where the kind knows its
    // build function's type, the graph's bookkeeping and the build made
    // one function (Graph::rebuildWith).
    using RebuildStep = void (*)(Graph &graph, NodeBase &node);
    virtual void fail(std::exception_ptr error) = 0;
    // Brings a dirty element up to date; listeners fire instead.
    virtual void recompute();
    // Lets go of what the kind holds (its notifier, waiting coroutines).
    virtual void release() {}
    // A listener takes the current value as seen, so only later changes fire.
    virtual void markSeen() {}
    // A change reached a queued effect that `runsLater`: it is left stale,
    // keeping its watches, and asks its owner to run it.
    virtual void postpone() {}
    // Listeners and watching parts: nothing watches them, and a change that
    // reaches them queues them.
    [[nodiscard]] bool isEffect() const { return _effect; }

    // Brings the value up to date with what it watches.
    void refresh()
    {
        if (state != State::clean)
            refreshStale();
    }
    // Throws a StateError while cells are being built: a build must not change
    // other cells.
    void requireWritable() const;
    [[nodiscard]] bool graphBuilding() const;
    // Delivers the changes made so far to listeners and watching widgets,
    // unless a build or a batch is under way (they deliver when they end).
    void flush();
    // Runs `fn` once the current delivery of changes is over.
    void defer(std::function<void()> fn);
    void pin();
    void unpin();

    [[nodiscard]] int liveDependents() const { return int(dependents.size()) - holes; }

    // What a build set up for its end; most cells set up nothing. The
    // clean-ups (its onDispose callbacks, the end of its listeners and of its
    // context object) run in reverse order of setting up, so each one still
    // finds in place what was set up before it.
    struct Extras
    {
        std::vector<std::function<void()>> cleanups;
        std::unique_ptr<QObject> context;
    };

    [[nodiscard]] Extras &madeExtras()
    {
        setUp = true;
        if (!extras)
            extras = std::make_unique<Extras>();
        return *extras;
    }

    // Elements come from pools of cache-line-aligned slots, one pool per
    // slot size, so that elements made one after another (a chain, a
    // fan-out) lie side by side and their fields fall on the same lines in
    // each.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size);

    // ---- graph state (graph.cpp and the cell kinds) ----
    // What a change, a pull and a repeated watch touch comes first, right
    // after the vtable pointer, in the first two cache lines (a pool slot
    // starts a line); what a rebuild
    // touches besides comes last, next to the kind's value; the rest lies
    // in the ledger.
    State state = State::unbuilt;
    bool building = false;
    // While a build runs synchronously (`building`) its watches are
    // collected: those that repeat the last build's, in order, are updated
    // in place in `deps` (`keptDeps` of them); from the first one that
    // differs on (`diverged`), they go to the ledger's `spareDeps` and the
    // list is rewritten when the build ends. (Next to `building`: a build's
    // start sets both at once.)
    bool diverged = false;
    bool queued = false;
    bool disposed = false;
    // An effect that a delivery does not run but postpones (a deferred part).
    bool runsLater = false;
    // Something is to end before the next build: a build context was made
    // (so the next build starts a new generation), a keep-alive link was
    // opened or a clean-up registered. The usual rebuild has none of these
    // and looks at this flag alone.
    bool setUp = false;

private:
    const bool _effect;

public:
    // The first watch lies on the first line with the state, so that a pull
    // walking down a stale chain touches one line per element.
    SmallVector<Dep> deps;
    std::uint64_t version = 0;
    const Definition *identity = nullptr;

private:
    const KeyBase *_keyPointer;

public:
    std::uint32_t keptDeps = 0;
    int holes = 0;
    SmallVector<DependentLink> dependents;

    // What the container, disposal and the holders that outlive the
    // element need: nothing a change or a rebuild touches.
    struct Ledger
    {
        // The graph of the home container, which outlives its elements.
        Graph *graph;
        KeyPtr key;
        ProviderContainer *home;
        DefinitionPtr definition;
        std::vector<Dep> spareDeps;
        std::shared_ptr<Life> life = std::make_shared<Life>();
        // The last build context made, reused when nothing else holds it.
        std::shared_ptr<RefCore> core;
        std::shared_ptr<EffectLink> link;
        // Creation order within the graph: among elements that nothing left
        // watches, a container's teardown takes the newest first.
        std::uint64_t serial = 0;
        // A build context is current while its generation is the element's:
        // a rebuild after one was made starts the next generation (`setUp`).
        std::uint64_t generation = 0;
        int pins = 0;
        bool inDisposeQueue = false;
    };
    const std::unique_ptr<Ledger> ledger;

public:
    int keepAliveLinks = 0;
    std::unique_ptr<Extras> extras;
    RebuildStep rebuildStep = &rebuildOfKind;

protected:
    // The value changed: bump the version, mark what watches this element.
    void changed()
    {
        ++version;
        // Usually what watches this element was marked already, when the
        // change that led to this rebuild went by.
        for (const DependentLink &link : dependents) {
            if (link.node && link.node->state == State::clean) {
                markDependents();
                return;
            }
        }
    }

private:
    void refreshStale();
    void markDependents();
};

inline bool RefCore::current() const
{
    return life->alive && node->ledger->generation == generation;
}

// An element holding a value of type V, or the failure of its build.
template <class V>
class TypedNode : public NodeBase
{
public:
    using NodeBase::NodeBase;

    // The value; rethrows the failure of the build.
    [[nodiscard]] const V &get() const
    {
        if (!_value) [[unlikely]]
            throwMissing();
        return *_value;
    }
    [[nodiscard]] const std::optional<V> &stored() const { return _value; }

    // Replaces the value, unless the new one equals it: then nothing happens
    // and nobody is told. A new value that `notifies` turns down is kept
    // without telling anyone.
    void set(V next) { store<true>(std::move(next)); }
    void setError(std::exception_ptr error)
    {
        if (_error == error)
            return;
        _value.reset();
        _error = std::move(error);
        changed();
    }
    void fail(std::exception_ptr error) override { setError(std::move(error)); }

protected:
    // `set` for a kind that leaves `notifies` as it is: every new value is
    // told, without a call to ask.
    void setTellingAll(V next) { store<false>(std::move(next)); }

    // Whether watchers hear of a change from `previous` to the unequal
    // `next`; cells with operations may narrow it (notifier.h).
    [[nodiscard]] virtual bool notifies(const V &previous, const V &next) const
    {
        (void)previous;
        (void)next;
        return true;
    }

    // A failed element holds no value (`setError` drops it).
    std::optional<V> _value;
    std::exception_ptr _error;

private:
    template <bool AskNotifies>
    void store(V next)
    {
        // Holding a value means holding no failure.
        if (_value && sameValue(*_value, next))
            return;
        bool tell = true;
        if constexpr (AskNotifies)
            tell = !_value || notifies(*_value, next);
        if (!_value)
            _error = nullptr;
        _value = std::move(next);
        if (tell)
            changed();
    }

    [[noreturn, gnu::cold, gnu::noinline]] void throwMissing() const
    {
        if (_error)
            std::rethrow_exception(_error);
        throw StateError(name() + QStringLiteral(" has no value yet"));
    }
};

// The typed element behind a handle: every handle's element holds its Value.
template <class V>
TypedNode<V> &typedNode(NodeBase &node)
{
    return static_cast<TypedNode<V> &>(node);
}

} // namespace detail
} // namespace cells

#pragma once

// Cells with operations: the state lives in a notifier object, a class that
// derives from Notifier<T> (a plain state) or AsyncNotifier<T> (an
// AsyncValue<T> state with a coroutine build), gives the start value in
// `build` and adds the cell's operations. `value()`/`state()`, `setValue()`
// and `update()` are the same for all of them; a new state that equals the
// current one (==) changes nothing and tells nobody.
//
// A notifier class may narrow when its watchers hear of a new state with
// `static bool updateShouldNotify(const Value &previous, const Value &next)`,
// asked only for states that differ (==); a state turned down is still
// taken, silently.
//
// The notifier lives as long as its cell; it is built again (same object,
// `build` called again) when a cell it watched in `build` changes. An
// operation that awaits must hold `retain()` across the wait and check
// `mounted()` after it: the cell may be gone by then.

#include "platform/cells/async_node.h"

namespace cells {

namespace detail {

struct NotifierAccess;

class NotifierBase : public std::enable_shared_from_this<NotifierBase>
{
public:
    virtual ~NotifierBase() = default;

    // Whether the cell still exists.
    [[nodiscard]] bool mounted() const { return _core && _core->life->alive; }
    // Keeps this object (not its cell) alive, for operations that await.
    [[nodiscard]] std::shared_ptr<NotifierBase> retain() { return shared_from_this(); }

protected:
    // The cell's current build context: read, listen, clock, container.
    [[nodiscard]] Ref ref() const { return Ref(core()); }
    [[nodiscard]] NodeBase &node() const { return *core()->node; }

private:
    friend struct NotifierAccess;

    [[nodiscard]] const std::shared_ptr<RefCore> &core() const
    {
        if (!mounted())
            throw StateError(QStringLiteral("a notifier was used after its cell was disposed"));
        return _core;
    }

    std::shared_ptr<RefCore> _core;
};

struct NotifierAccess
{
    static void attach(NotifierBase &notifier, std::shared_ptr<RefCore> core) { notifier._core = std::move(core); }
};

} // namespace detail

template <class T>
class Notifier : public detail::NotifierBase
{
public:
    using Value = T;

    // The start value; watch other cells here to rebuild with them.
    virtual T build(Ref &ref) = 0;

    // The current state; rethrows the failure of `build`.
    [[nodiscard]] T value() const
    {
        auto &node = detail::typedNode<T>(this->node());
        node.refresh();
        return node.get();
    }
    // Replaces the state unless `next` equals it.
    void setValue(T next)
    {
        auto &node = detail::typedNode<T>(this->node());
        node.requireWritable();
        node.set(std::move(next));
        node.flush();
    }
    // Sets the state to `change(state)` unless that equals the state.
    template <class F>
    void update(F &&change)
    {
        setValue(std::forward<F>(change)(value()));
    }
};

template <class T>
class AsyncNotifier : public detail::NotifierBase
{
public:
    using Value = AsyncValue<T>;
    using Data = T;

    // The first data; watch other cells here to rebuild with them.
    virtual QCoro::Task<T> build(Ref &ref) = 0;

    [[nodiscard]] AsyncValue<T> state() const
    {
        auto &node = detail::asyncNode<T>(this->node());
        node.refresh();
        return node.get();
    }
    // Replaces the state unless the new one equals it.
    void setState(AsyncValue<T> next)
    {
        auto &node = detail::asyncNode<T>(this->node());
        node.requireWritable();
        node.settle(std::move(next));
        node.flush();
    }
    void setValue(T value) { setState(AsyncValue<T>::data(std::move(value))); }
    // Sets the data to `change(data)`; fails while there is none yet.
    template <class F>
    void update(F &&change)
    {
        const auto current = state();
        setValue(std::forward<F>(change)(current.requireValue()));
    }
};

namespace detail {

template <class N>
concept AsyncNotifierClass = requires { typename N::Data; };

// What an override's start value is: the state, or the data of an
// asynchronous notifier.
template <class N>
struct SeedOf
{
    using type = typename N::Value;
};
template <AsyncNotifierClass N>
struct SeedOf<N>
{
    using type = typename N::Data;
};

template <class N>
class NotifierDefinition final : public Definition
{
public:
    using Factory = std::function<std::shared_ptr<N>(const KeyBase *)>;
    using Seed = std::function<typename SeedOf<N>::type(Ref &)>;

    NotifierDefinition(QString name, Lifetime lifetime, Factory factory, Seed seed = {})
        : Definition(std::move(name), lifetime)
        , factory(std::move(factory))
        , seed(std::move(seed))
    {
    }

    [[nodiscard]] std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const override;

    const Factory factory;
    // Replaces the notifier's own build (a start value given by an override).
    const Seed seed;
};

template <class N, class V>
bool notifierTells(const V &previous, const V &next)
{
    if constexpr (requires { { N::updateShouldNotify(previous, next) } -> std::convertible_to<bool>; })
        return N::updateShouldNotify(previous, next);
    else
        return true;
}

template <class N>
class NotifierNode final : public TypedNode<typename N::Value>
{
public:
    NotifierNode(ProviderContainer &home, std::shared_ptr<const NotifierDefinition<N>> definition, KeyPtr key)
        : TypedNode<typename N::Value>(home, definition, std::move(key))
        , _make(definition.get())
    {
    }

    void build(Ref &ref) override
    {
        if (!_notifier)
            _notifier = _make->factory(this->key().get());
        NotifierAccess::attach(*_notifier, ref.core());
        this->set(_make->seed ? _make->seed(ref) : _notifier->build(ref));
    }
    void release() override { _notifier.reset(); }

    [[nodiscard]] N &notifier() { return *_notifier; }

protected:
    [[nodiscard]] bool notifies(const typename N::Value &previous, const typename N::Value &next) const override
    {
        return notifierTells<N>(previous, next);
    }

private:
    const NotifierDefinition<N> *_make;
    std::shared_ptr<N> _notifier;
};

template <class N>
class AsyncNotifierNode final : public AsyncNode<typename N::Data>
{
public:
    using T = typename N::Data;

    AsyncNotifierNode(ProviderContainer &home, std::shared_ptr<const NotifierDefinition<N>> definition, KeyPtr key)
        : AsyncNode<T>(home, definition, std::move(key))
        , _make(definition.get())
    {
    }

    void build(Ref &ref) override
    {
        if (!_notifier)
            _notifier = _make->factory(this->key().get());
        NotifierAccess::attach(*_notifier, ref.core());
        this->startLoading();
        if (_make->seed) {
            this->settleData(_make->seed(ref));
            return;
        }
        // The notifier stays alive while its build runs, even if the cell goes.
        startBuild<T>(ref.core(), [notifier = _notifier](Ref &r) { return notifier->build(r); });
    }
    void release() override
    {
        AsyncNode<T>::release();
        _notifier.reset();
    }

    [[nodiscard]] N &notifier() { return *_notifier; }

protected:
    [[nodiscard]] bool notifies(const AsyncValue<T> &previous, const AsyncValue<T> &next) const override
    {
        return notifierTells<N>(previous, next);
    }

private:
    const NotifierDefinition<N> *_make;
    std::shared_ptr<N> _notifier;
};

template <class N>
using NotifierNodeOf = std::conditional_t<AsyncNotifierClass<N>, AsyncNotifierNode<N>, NotifierNode<N>>;

template <class N>
std::unique_ptr<NodeBase> NotifierDefinition<N>::createNode(ProviderContainer &home, KeyPtr key) const
{
    return std::make_unique<NotifierNodeOf<N>>(home, selfAs<NotifierDefinition<N>>(*this), std::move(key));
}

template <class Self, class N>
struct NotifierHandleBase
{
    using type = Handle<Self, typename N::Value>;
};
template <class Self, AsyncNotifierClass N>
struct NotifierHandleBase<Self, N>
{
    using type = AsyncHandle<Self, typename N::Data>;
};

} // namespace detail

// A cell with operations, held by a notifier of class N (a Notifier<T> or an
// AsyncNotifier<T>).
template <class N>
class NotifierProvider : public detail::NotifierHandleBase<NotifierProvider<N>, N>::type
{
    using Base = typename detail::NotifierHandleBase<NotifierProvider<N>, N>::type;
    using Definition = detail::NotifierDefinition<N>;

public:
    using Notifier = N;
    using Seed = typename detail::SeedOf<N>::type;
    template <class K>
    using FamilyBuild = std::function<std::shared_ptr<N>(const K &)>;

    explicit NotifierProvider(QString name, Lifetime lifetime = Lifetime::autoDispose)
        : Base(std::make_shared<Definition>(std::move(name), lifetime,
                                            [](const detail::KeyBase *) { return std::make_shared<N>(); }),
               nullptr)
    {
    }

    // Starts the cell from `value` instead of the notifier's build.
    [[nodiscard]] Override overrideWithValue(Seed value) const
    {
        const auto &original = *detail::definitionAs<Definition>(this->_def);
        return Override(this->_def, this->_key,
                        std::make_shared<Definition>(original.name(), original.lifetime(), original.factory,
                                                     [value = std::move(value)](Ref &) { return value; }));
    }
    // Replaces the notifier object (a subclass of N, for tests).
    [[nodiscard]] Override overrideWith(std::function<std::shared_ptr<N>()> make) const
    {
        return Override(this->_def, this->_key,
                        std::make_shared<Definition>(this->_def->name(), this->_def->lifetime(),
                                                     [make = std::move(make)](const detail::KeyBase *) { return make(); }));
    }

    template <class K>
    static detail::DefinitionPtr familyDefinition(QString name, Lifetime lifetime, FamilyBuild<K> make)
    {
        return std::make_shared<Definition>(std::move(name), lifetime, [make = std::move(make)](const detail::KeyBase *key) {
            return make(detail::keyValue<K>(key));
        });
    }
    template <class K>
    static FamilyBuild<K> defaultFamilyBuild()
    {
        return [](const K &key) { return std::make_shared<N>(key); };
    }

    [[nodiscard]] static N &notifierOf(detail::NodeBase &node)
    {
        return static_cast<detail::NotifierNodeOf<N> &>(node).notifier();
    }

private:
    template <class, class>
    friend class Family;

    NotifierProvider(detail::DefinitionPtr def, detail::KeyPtr key)
        : Base(std::move(def), std::move(key))
    {
    }
};

template <class N>
using AsyncNotifierProvider = NotifierProvider<N>;

// Members are made with `N(key)`.
template <class N, class K>
using NotifierProviderFamily = Family<NotifierProvider<N>, K>;

} // namespace cells

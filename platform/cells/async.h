#pragma once

// Asynchronous cells. Their value is an AsyncValue<T>: loading until the
// build settles, then data or error; a rebuild goes back to loading and
// keeps the last value.
//
// - FutureProvider<T>: the build is a coroutine, QCoro::Task<T>(Ref &).
// - StreamProvider<T>: the build connects a source and pushes values into a
//   StreamSink<T> for as long as the cell lives (use ref.context() as the
//   connection context).
// - AsyncNotifier<T> (notifier.h): a coroutine build plus operations that
//   set the state (database-backed lists).
//
// A build that is overtaken (the cell rebuilt or was disposed meanwhile)
// has its result dropped. Inside a build, check `ref.mounted()` after each
// wait before doing more work.

#include "platform/cells/async_node.h"
#include "platform/cells/built.h"

namespace cells {

namespace detail {

template <class T>
class FutureNode;

template <class T>
using FutureKind = ReturningKind<QCoro::Task<T>, FutureNode<T>>;

template <class T>
class FutureNode final : public AsyncNode<T>
{
public:
    using FutureDefinition = BuildDefinition<FutureKind<T>>;

    FutureNode(ProviderContainer &home, std::shared_ptr<const FutureDefinition> definition, KeyPtr key)
        : AsyncNode<T>(home, definition, std::move(key))
        , _build(std::move(definition))
    {
    }

    // The coroutine keeps the definition (and so its build) alive.
    void build(Ref &ref) override
    {
        this->startLoading();
        startBuild<T>(ref.core(), [definition = _build, key = this->key()](Ref &r) { return definition->build(r, key.get()); });
    }

private:
    std::shared_ptr<const FutureDefinition> _build;
};

} // namespace detail

template <class T>
class FutureProvider
    : public detail::BuiltHandle<FutureProvider<T>, detail::AsyncHandle<FutureProvider<T>, T>, detail::FutureKind<T>>
{
    using Base = detail::BuiltHandle<FutureProvider<T>, detail::AsyncHandle<FutureProvider<T>, T>, detail::FutureKind<T>>;

public:
    using Base::Base;

    // Settles at once with `value`.
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) -> QCoro::Task<T> { co_return value; });
    }

private:
    template <class, class>
    friend class Family;
};

template <class T, class K>
using FutureProviderFamily = Family<FutureProvider<T>, K>;

// ---- streams ----------------------------------------------------------------

// Where a stream cell's source delivers. Values from an overtaken build
// (the cell rebuilt or was disposed) are dropped.
template <class T>
class StreamSink
{
public:
    explicit StreamSink(std::shared_ptr<detail::RefCore> core)
        : _core(std::move(core))
    {
    }

    void add(T value) const
    {
        if (!_core->current())
            return;
        auto &node = detail::asyncNode<T>(*_core->node);
        // A source that fires while another cell builds is heard after it.
        if (node.graphBuilding() && !node.building) {
            node.defer([sink = *this, value = std::move(value)]() mutable { sink.add(std::move(value)); });
            return;
        }
        node.settleData(std::move(value));
        node.flush();
    }
    void addError(std::exception_ptr error) const
    {
        if (!_core->current())
            return;
        auto &node = detail::asyncNode<T>(*_core->node);
        if (node.graphBuilding() && !node.building) {
            node.defer([sink = *this, error] { sink.addError(error); });
            return;
        }
        node.settleError(std::move(error));
        node.flush();
    }
    [[nodiscard]] bool active() const { return _core->current(); }

private:
    std::shared_ptr<detail::RefCore> _core;
};

namespace detail {

template <class T>
class StreamNode;

template <class T>
struct StreamKind
{
    using Build = std::function<void(Ref &, StreamSink<T>)>;
    template <class K>
    using FamilyBuild = std::function<void(Ref &, const K &, StreamSink<T>)>;
    using Stored = std::function<void(Ref &, const KeyBase *, StreamSink<T>)>;
    using Node = StreamNode<T>;

    static Stored plain(Build build)
    {
        return [build = std::move(build)](Ref &ref, const KeyBase *, StreamSink<T> sink) { build(ref, std::move(sink)); };
    }
    template <class K>
    static Stored keyed(FamilyBuild<K> build)
    {
        return [build = std::move(build)](Ref &ref, const KeyBase *key, StreamSink<T> sink) {
            build(ref, keyValue<K>(key), std::move(sink));
        };
    }
};

template <class T>
class StreamNode final : public AsyncNode<T>
{
public:
    StreamNode(ProviderContainer &home, std::shared_ptr<const BuildDefinition<StreamKind<T>>> definition, KeyPtr key)
        : AsyncNode<T>(home, definition, std::move(key))
        , _build(definition.get())
    {
    }

    void build(Ref &ref) override
    {
        this->startLoading();
        _build->build(ref, this->key().get(), StreamSink<T>(ref.core()));
    }

private:
    const BuildDefinition<StreamKind<T>> *_build;
};

} // namespace detail

template <class T>
class StreamProvider
    : public detail::BuiltHandle<StreamProvider<T>, detail::AsyncHandle<StreamProvider<T>, T>, detail::StreamKind<T>>
{
    using Base = detail::BuiltHandle<StreamProvider<T>, detail::AsyncHandle<StreamProvider<T>, T>, detail::StreamKind<T>>;

public:
    using Base::Base;

    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &, StreamSink<T> sink) { sink.add(value); });
    }

private:
    template <class, class>
    friend class Family;
};

template <class T, class K>
using StreamProviderFamily = Family<StreamProvider<T>, K>;

} // namespace cells

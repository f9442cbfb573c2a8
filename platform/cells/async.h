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

namespace cells {

namespace detail {

template <class T>
class FutureDefinition final : public Definition
{
public:
    using Build = std::function<QCoro::Task<T>(Ref &, const KeyBase *)>;

    FutureDefinition(QString name, Lifetime lifetime, Build build)
        : Definition(std::move(name), lifetime)
        , build(std::move(build))
    {
    }

    [[nodiscard]] std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const override;

    const Build build;
};

template <class T>
class FutureNode final : public AsyncNode<T>
{
public:
    FutureNode(ProviderContainer &home, std::shared_ptr<const FutureDefinition<T>> definition, KeyPtr key)
        : AsyncNode<T>(home, definition, std::move(key))
        , _build(std::move(definition))
    {
    }

    void build(Ref &ref) override
    {
        this->startLoading();
        startBuild<T>(ref.core(), [definition = _build, key = this->key()](Ref &r) { return definition->build(r, key.get()); });
    }

private:
    std::shared_ptr<const FutureDefinition<T>> _build;
};

template <class T>
std::unique_ptr<NodeBase> FutureDefinition<T>::createNode(ProviderContainer &home, KeyPtr key) const
{
    return std::make_unique<FutureNode<T>>(home, selfAs<FutureDefinition<T>>(*this), std::move(key));
}

} // namespace detail

template <class T>
class FutureProvider : public detail::AsyncHandle<FutureProvider<T>, T>
{
public:
    using Build = std::function<QCoro::Task<T>(Ref &)>;
    template <class K>
    using FamilyBuild = std::function<QCoro::Task<T>(Ref &, const K &)>;

    FutureProvider(QString name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : detail::AsyncHandle<FutureProvider<T>, T>(makeDefinition(std::move(name), lifetime, std::move(build)), nullptr)
    {
    }

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(this->_def, this->_key, makeDefinition(this->_def->name(), this->_def->lifetime(), std::move(build)));
    }
    // Settles at once with `value`.
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return overrideWith([value = std::move(value)](Ref &) -> QCoro::Task<T> { co_return value; });
    }

    template <class K>
    static detail::DefinitionPtr familyDefinition(QString name, Lifetime lifetime, FamilyBuild<K> build)
    {
        return std::make_shared<detail::FutureDefinition<T>>(
            std::move(name), lifetime,
            [build = std::move(build)](Ref &ref, const detail::KeyBase *key) { return build(ref, detail::keyValue<K>(key)); });
    }

private:
    template <class, class>
    friend class Family;

    FutureProvider(detail::DefinitionPtr def, detail::KeyPtr key)
        : detail::AsyncHandle<FutureProvider<T>, T>(std::move(def), std::move(key))
    {
    }

    static detail::DefinitionPtr makeDefinition(QString name, Lifetime lifetime, Build build)
    {
        return std::make_shared<detail::FutureDefinition<T>>(
            std::move(name), lifetime, [build = std::move(build)](Ref &ref, const detail::KeyBase *) { return build(ref); });
    }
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
class StreamDefinition final : public Definition
{
public:
    using Build = std::function<void(Ref &, const KeyBase *, StreamSink<T>)>;

    StreamDefinition(QString name, Lifetime lifetime, Build build)
        : Definition(std::move(name), lifetime)
        , build(std::move(build))
    {
    }

    [[nodiscard]] std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const override;

    const Build build;
};

template <class T>
class StreamNode final : public AsyncNode<T>
{
public:
    StreamNode(ProviderContainer &home, std::shared_ptr<const StreamDefinition<T>> definition, KeyPtr key)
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
    const StreamDefinition<T> *_build;
};

template <class T>
std::unique_ptr<NodeBase> StreamDefinition<T>::createNode(ProviderContainer &home, KeyPtr key) const
{
    return std::make_unique<StreamNode<T>>(home, selfAs<StreamDefinition<T>>(*this), std::move(key));
}

} // namespace detail

template <class T>
class StreamProvider : public detail::AsyncHandle<StreamProvider<T>, T>
{
public:
    using Build = std::function<void(Ref &, StreamSink<T>)>;
    template <class K>
    using FamilyBuild = std::function<void(Ref &, const K &, StreamSink<T>)>;

    StreamProvider(QString name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : detail::AsyncHandle<StreamProvider<T>, T>(makeDefinition(std::move(name), lifetime, std::move(build)), nullptr)
    {
    }

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(this->_def, this->_key, makeDefinition(this->_def->name(), this->_def->lifetime(), std::move(build)));
    }
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return overrideWith([value = std::move(value)](Ref &, StreamSink<T> sink) { sink.add(value); });
    }

    template <class K>
    static detail::DefinitionPtr familyDefinition(QString name, Lifetime lifetime, FamilyBuild<K> build)
    {
        return std::make_shared<detail::StreamDefinition<T>>(
            std::move(name), lifetime,
            [build = std::move(build)](Ref &ref, const detail::KeyBase *key, StreamSink<T> sink) {
                build(ref, detail::keyValue<K>(key), std::move(sink));
            });
    }

private:
    template <class, class>
    friend class Family;

    StreamProvider(detail::DefinitionPtr def, detail::KeyPtr key)
        : detail::AsyncHandle<StreamProvider<T>, T>(std::move(def), std::move(key))
    {
    }

    static detail::DefinitionPtr makeDefinition(QString name, Lifetime lifetime, Build build)
    {
        return std::make_shared<detail::StreamDefinition<T>>(
            std::move(name), lifetime,
            [build = std::move(build)](Ref &ref, const detail::KeyBase *, StreamSink<T> sink) { build(ref, std::move(sink)); });
    }
};

template <class T, class K>
using StreamProviderFamily = Family<StreamProvider<T>, K>;

} // namespace cells

#pragma once

// Plain cells: a value computed by a build from the cells it watches. A
// plain cell owns no state; it recomputes when a watched cell changes and
// tells its watchers only when the result differs (==) from before.

#include "platform/cells/built.h"
#include "platform/cells/graph.h"
#include "platform/cells/ref.h"

namespace cells {

namespace detail {

template <class T>
class ProviderNode;

template <class T>
using ProviderKind = ReturningKind<T, ProviderNode<T>>;

template <class T>
class ProviderNode final : public TypedNode<T>
{
public:
    ProviderNode(ProviderContainer &home, std::shared_ptr<const BuildDefinition<ProviderKind<T>>> definition, KeyPtr key)
        : TypedNode<T>(home, definition, std::move(key))
        , _build(definition.get())
    {
        this->rebuildStep = &ProviderNode::rebuildInline;
    }

    void build(Ref &ref) override { this->setTellingAll(_build->build(ref, this->keyPointer())); }

private:
    static void rebuildInline(Graph &graph, NodeBase &node)
    {
        auto &self = static_cast<ProviderNode &>(node);
        graph.rebuildWith(self, [&self](Ref &ref) { self.ProviderNode::build(ref); });
    }

    const BuildDefinition<ProviderKind<T>> *_build;
};

// A plain cell whose build function, of type F, its definition keeps as it
// was given: a rebuild calls it directly. A small one that copies as plain
// bytes (a lambda holding a pointer or two) is copied into the element, so
// that a rebuild reads no line of the definition.
template <class T, class F>
class DirectProviderNode final : public TypedNode<T>
{
    static constexpr bool copied = sizeof(F) <= 16 && std::is_trivially_copyable_v<F>;

public:
    DirectProviderNode(ProviderContainer &home, DefinitionPtr definition, KeyPtr key, const F &build)
        : TypedNode<T>(home, std::move(definition), std::move(key))
        , _build(stored(build))
    {
        this->rebuildStep = &DirectProviderNode::rebuildInline;
    }

    void build(Ref &ref) override
    {
        if constexpr (copied)
            this->setTellingAll(_build(ref));
        else
            this->setTellingAll((*_build)(ref));
    }

private:
    static void rebuildInline(Graph &graph, NodeBase &node)
    {
        auto &self = static_cast<DirectProviderNode &>(node);
        graph.rebuildWith(self, [&self](Ref &ref) { self.DirectProviderNode::build(ref); });
    }

    static auto stored(const F &build)
    {
        if constexpr (copied)
            return build;
        else
            return &build;
    }

    const std::conditional_t<copied, F, const F *> _build;
};

// The definition of a plain cell made from a build function of type F, kept
// as it was given.
template <class T, class F>
class DirectProviderDefinition final : public Definition
{
public:
    DirectProviderDefinition(QString name, Lifetime lifetime, F build)
        : Definition(std::move(name), lifetime)
        , _build(std::move(build))
    {
    }

    [[nodiscard]] std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const override
    {
        return std::make_unique<DirectProviderNode<T, F>>(home, shared_from_this(), std::move(key), _build);
    }

private:
    const F _build;
};

} // namespace detail

template <class T>
class Provider : public detail::BuiltHandle<Provider<T>, detail::Handle<Provider<T>, T>, detail::ProviderKind<T>>
{
    using Base = detail::BuiltHandle<Provider<T>, detail::Handle<Provider<T>, T>, detail::ProviderKind<T>>;

public:
    using Base::Base;

    // A build function kept as its own type, so that a rebuild calls it
    // without going through a std::function.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, typename Base::Build> && std::is_invocable_r_v<T, const F &, Ref &>)
    Provider(QString name, F build, Lifetime lifetime = Lifetime::autoDispose)
        : Base(std::make_shared<detail::DirectProviderDefinition<T, std::decay_t<F>>>(std::move(name), lifetime,
                                                                                        std::move(build)),
               nullptr)
    {
    }

    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return this->overrideWith([value = std::move(value)](Ref &) { return value; });
    }

private:
    template <class, class>
    friend class Family;
};

template <class T, class K>
using ProviderFamily = Family<Provider<T>, K>;

} // namespace cells

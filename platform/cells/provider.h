#pragma once

// Plain cells: a value computed by a build from the cells it watches. A
// plain cell owns no state; it recomputes when a watched cell changes and
// tells its watchers only when the result differs (==) from before.

#include "platform/cells/built.h"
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
    }

    void build(Ref &ref) override { this->set(_build->build(ref, this->keyPointer())); }

private:
    const BuildDefinition<ProviderKind<T>> *_build;
};

} // namespace detail

template <class T>
class Provider : public detail::BuiltHandle<Provider<T>, detail::Handle<Provider<T>, T>, detail::ProviderKind<T>>
{
    using Base = detail::BuiltHandle<Provider<T>, detail::Handle<Provider<T>, T>, detail::ProviderKind<T>>;

public:
    using Base::Base;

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

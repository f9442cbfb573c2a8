#pragma once

// Plain cells: a value computed by a build from the cells it watches. A
// plain cell owns no state; it recomputes when a watched cell changes and
// tells its watchers only when the result differs (==) from before.

#include "platform/cells/handle.h"
#include "platform/cells/ref.h"

namespace cells {

namespace detail {

template <class T>
class ProviderDefinition final : public Definition
{
public:
    using Build = std::function<T(Ref &, const KeyBase *)>;
    using PlainBuild = std::function<T(Ref &)>;

    ProviderDefinition(QString name, Lifetime lifetime, Build build)
        : Definition(std::move(name), lifetime)
        , _keyed(std::move(build))
    {
    }
    ProviderDefinition(QString name, Lifetime lifetime, PlainBuild build)
        : Definition(std::move(name), lifetime)
        , _plain(std::move(build))
    {
    }

    [[nodiscard]] std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const override;

    T build(Ref &ref, const KeyBase *key) const { return _plain ? _plain(ref) : _keyed(ref, key); }

private:
    const Build _keyed;
    const PlainBuild _plain;
};

template <class T>
class ProviderNode final : public TypedNode<T>
{
public:
    ProviderNode(ProviderContainer &home, std::shared_ptr<const ProviderDefinition<T>> definition, KeyPtr key)
        : TypedNode<T>(home, definition, std::move(key))
        , _build(definition.get())
    {
    }

    void build(Ref &ref) override { this->set(_build->build(ref, this->key().get())); }

private:
    const ProviderDefinition<T> *_build;
};

template <class T>
std::unique_ptr<NodeBase> ProviderDefinition<T>::createNode(ProviderContainer &home, KeyPtr key) const
{
    return std::make_unique<ProviderNode<T>>(home, selfAs<ProviderDefinition<T>>(*this), std::move(key));
}

} // namespace detail

template <class T>
class Provider : public detail::Handle<Provider<T>, T>
{
public:
    using Build = std::function<T(Ref &)>;
    template <class K>
    using FamilyBuild = std::function<T(Ref &, const K &)>;

    Provider(QString name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : detail::Handle<Provider<T>, T>(makeDefinition(std::move(name), lifetime, std::move(build)), nullptr)
    {
    }

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(this->_def, this->_key, makeDefinition(this->_def->name(), this->_def->lifetime(), std::move(build)));
    }
    [[nodiscard]] Override overrideWithValue(T value) const
    {
        return overrideWith([value = std::move(value)](Ref &) { return value; });
    }

    template <class K>
    static detail::DefinitionPtr familyDefinition(QString name, Lifetime lifetime, FamilyBuild<K> build)
    {
        return std::make_shared<detail::ProviderDefinition<T>>(
            std::move(name), lifetime,
            typename detail::ProviderDefinition<T>::Build(
                [build = std::move(build)](Ref &ref, const detail::KeyBase *key) { return build(ref, detail::keyValue<K>(key)); }));
    }

private:
    template <class, class>
    friend class Family;

    Provider(detail::DefinitionPtr def, detail::KeyPtr key)
        : detail::Handle<Provider<T>, T>(std::move(def), std::move(key))
    {
    }

    static detail::DefinitionPtr makeDefinition(QString name, Lifetime lifetime, Build build)
    {
        return std::make_shared<detail::ProviderDefinition<T>>(std::move(name), lifetime, std::move(build));
    }
};

template <class T, class K>
using ProviderFamily = Family<Provider<T>, K>;

} // namespace cells

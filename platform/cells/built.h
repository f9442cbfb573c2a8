#pragma once

// The cells made by a build function (plain, future and stream cells) share
// one definition and one handle template; a Kind names what differs: the
// element type and the build's signatures.
//
//   struct Kind {
//       using Build = ...;                       // the plain cell's build
//       template <class K> using FamilyBuild = ...; // a family member's build
//       using Stored = ...;                      // as the definition keeps it
//       using Node = ...;                        // the element it makes
//       static Stored plain(Build);
//       template <class K> static Stored keyed(FamilyBuild<K>);
//   };

#include "platform/cells/handle.h"

namespace cells {
namespace detail {

template <class Kind>
class BuildDefinition final : public Definition
{
public:
    using Stored = typename Kind::Stored;

    BuildDefinition(QString name, Lifetime lifetime, Stored build)
        : Definition(std::move(name), lifetime)
        , build(std::move(build))
    {
    }

    [[nodiscard]] std::unique_ptr<NodeBase> createNode(ProviderContainer &home, KeyPtr key) const override
    {
        return std::make_unique<typename Kind::Node>(home, selfAs<BuildDefinition>(*this), std::move(key));
    }

    const Stored build;
};

template <class Self, class Base, class Kind>
class BuiltHandle : public Base
{
public:
    using Build = typename Kind::Build;
    template <class K>
    using FamilyBuild = typename Kind::template FamilyBuild<K>;

    BuiltHandle(QString name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : Base(make(std::move(name), lifetime, Kind::plain(std::move(build))), nullptr)
    {
    }

    // Replaces the build in the container (or scope) given the override.
    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(this->_def, this->_key, make(this->_def->name(), this->_def->lifetime(), Kind::plain(std::move(build))));
    }

    template <class K>
    static DefinitionPtr familyDefinition(QString name, Lifetime lifetime, FamilyBuild<K> build)
    {
        return make(std::move(name), lifetime, Kind::template keyed<K>(std::move(build)));
    }

protected:
    BuiltHandle(DefinitionPtr def, KeyPtr key)
        : Base(std::move(def), std::move(key))
    {
    }

private:
    static DefinitionPtr make(QString name, Lifetime lifetime, typename Kind::Stored build)
    {
        return std::make_shared<BuildDefinition<Kind>>(std::move(name), lifetime, std::move(build));
    }
};

// A returning build as its definition keeps it: a plain cell's as it was
// given, so that a rebuild makes one call through it, or a family member's
// with its key.
template <class R>
struct StoredBuild
{
    std::function<R(Ref &)> plain;
    std::function<R(Ref &, const KeyBase *)> keyed;

    R operator()(Ref &ref, const KeyBase *key) const { return plain ? plain(ref) : keyed(ref, key); }
};

// The kind of a cell whose build returns its result R (a value, or a task of
// one).
template <class R, class NodeT>
struct ReturningKind
{
    using Build = std::function<R(Ref &)>;
    template <class K>
    using FamilyBuild = std::function<R(Ref &, const K &)>;
    using Stored = StoredBuild<R>;
    using Node = NodeT;

    static Stored plain(Build build) { return Stored{std::move(build), {}}; }
    template <class K>
    static Stored keyed(FamilyBuild<K> build)
    {
        return Stored{{}, [build = std::move(build)](Ref &ref, const KeyBase *key) { return build(ref, keyValue<K>(key)); }};
    }
};

} // namespace detail
} // namespace cells

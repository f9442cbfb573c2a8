#pragma once

// What every cell declaration has in common: a handle naming one cell (or
// one member of a family), which watches, reads and listens take; and the
// family template that makes members from keys.

#include "platform/cells/container.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace cells {

template <class Member, class K>
class Family;

namespace detail {

template <class Self, class V>
class Handle
{
public:
    using Value = V;

    [[nodiscard]] QString name() const { return _key ? _def->name() + u'(' + _key->text() + u')' : _def->name(); }
    [[nodiscard]] const DefinitionPtr &definition() const { return _def; }
    [[nodiscard]] const KeyPtr &key() const { return _key; }

    // A part of the value, e.g. `select(&AppSettingProps::openLogs)` or
    // `select([](const Config &c) { return c.currentProfileId; })`.
    template <class F>
    [[nodiscard]] auto select(F fn) const
    {
        if constexpr (std::is_member_pointer_v<F>) {
            auto part = [fn](const V &value) { return std::invoke(fn, value); };
            return Selection<Self, decltype(part)>{self(), std::move(part)};
        } else {
            return Selection<Self, F>{self(), std::move(fn)};
        }
    }

    // A nested scope's own instance of this cell, with the same build: for
    // a cell that watches cells the scope overrides.
    [[nodiscard]] Override inScope() const { return Override(_def, _key, _def); }

protected:
    Handle(DefinitionPtr definition, KeyPtr key)
        : _def(std::move(definition))
        , _key(std::move(key))
    {
    }

    [[nodiscard]] const Self &self() const { return static_cast<const Self &>(*this); }

    DefinitionPtr _def;
    KeyPtr _key;
};

template <class D>
std::shared_ptr<const D> definitionAs(const DefinitionPtr &definition)
{
    return std::static_pointer_cast<const D>(definition);
}

template <class D>
std::shared_ptr<const D> selfAs(const Definition &definition)
{
    return std::static_pointer_cast<const D>(definition.shared_from_this());
}

} // namespace detail

// A keyed family of cells: `family(key)` names the member for that key, and
// equal keys name the same member. `overrideWith` replaces the build of
// every member; `family(key).overrideWith…` one member's.
template <class Member, class K>
class Family
{
public:
    using Key = K;
    using Build = typename Member::template FamilyBuild<K>;

    Family(QString name, Build build, Lifetime lifetime = Lifetime::autoDispose)
        : _def(Member::template familyDefinition<K>(std::move(name), lifetime, std::move(build)))
    {
    }
    // For families whose members need no build of their own (notifiers
    // made from their key).
    explicit Family(QString name, Lifetime lifetime = Lifetime::autoDispose)
        requires requires { Member::template defaultFamilyBuild<K>(); }
        : Family(std::move(name), Member::template defaultFamilyBuild<K>(), lifetime)
    {
    }

    [[nodiscard]] Member operator()(K key) const
    {
        return Member(_def, std::make_shared<const detail::Key<K>>(std::move(key)));
    }

    [[nodiscard]] Override overrideWith(Build build) const
    {
        return Override(_def, nullptr, Member::template familyDefinition<K>(_def->name(), _def->lifetime(), std::move(build)));
    }
    [[nodiscard]] Override inScope() const { return Override(_def, nullptr, _def); }
    [[nodiscard]] const QString &name() const { return _def->name(); }

private:
    detail::DefinitionPtr _def;
};

} // namespace cells

#pragma once

// A proxy group as the core reports it, with its members in the core's
// order. The groups job hands each group's object to `fromJson` with the
// member names under "all" replaced by the members' own objects.

#include "app/enum/core_enums.h"
#include "app/models/clash_config/proxy.h"

#include <optional>

struct Group : Record<Group>
{
    GroupType type = GroupType::Selector;
    QList<Proxy> all;
    // The member the core currently uses.
    std::optional<QString> now;
    std::optional<bool> hidden;
    // The group's own delay-test URL.
    std::optional<QString> testUrl;
    QString icon;
    QString name;

    static auto fields()
    {
        using namespace rec;
        using G = Group;
        return rec::FieldList{
            // Read in any letter case and in the core's other spellings;
            // written as "select", "url-test", ...
            field(&G::type, "type").readWith(&readType),
            field(&G::all, "all"),
            field(&G::now, "now"),
            field(&G::hidden, "hidden"),
            field(&G::testUrl, "testUrl"),
            field(&G::icon, "icon"),
            field(&G::name, "name").require(),
        };
    }
    static constexpr std::string_view typeName = "Group";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
    [[nodiscard]] static Group fromJson(const Json &json);

    // The member that counts as chosen, given the choice stored for this
    // group ("" for none): for URLTest and Fallback the core's `now` first,
    // for the other types the stored choice first.
    [[nodiscard]] QString getCurrentSelectedName(const QString &proxyName) const;

private:
    static GroupType readType(const Json &object);
};
REC_EXTERN(Group);

// The first group of that exact name.
[[nodiscard]] std::optional<Group> getGroup(const QList<Group> &groups, const QString &name);

// Groups read again from the core, with each group equal to the one at its
// place in `previous` replaced by that one, so that the member lists of the
// groups that did not change stay shared and compare equal at once; an
// answer equal to `previous` is `previous` itself.
[[nodiscard]] QList<Group> keepUnchangedGroups(const QList<Group> &previous, QList<Group> next);

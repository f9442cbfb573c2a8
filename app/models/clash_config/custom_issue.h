#pragma once

// The problems found in a custom profile: one value type per kind of problem,
// gathered in the closed family `CustomIssue`, and the issues of one profile
// grouped by the item they concern. These values live in memory only.

#include "app/enum/rule_enums.h"
#include "app/foundation/records/record.h"

#include <variant>

namespace custom_issue_detail {

// A text usable as a template argument: the names of one variant.
template <std::size_t N>
struct Label
{
    char text[N];

    constexpr Label(const char (&value)[N]) // NOLINT(google-explicit-constructor)
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = value[i];
    }
    [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

// The text form every issue shares: "CustomIssue.<variant>(<field>: <value>, ...)".
template <class D>
struct IssueBase : Record<D>
{
    [[nodiscard]] QString toString() const
    {
        const QLatin1String variant(D::variantName.data(), qsizetype(D::variantName.size()));
        QString out = QStringLiteral("CustomIssue.") + variant + u'(';
        bool first = true;
        rec::forEachField<D>([&](const auto &f) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += QLatin1String(f.name) + QLatin1String(": ") + rec::textOf(static_cast<const D &>(*this).*(f.member));
        });
        return out + u')';
    }
};

// A variant without fields.
template <Label Type, Label Variant>
struct ConstantIssue : IssueBase<ConstantIssue<Type, Variant>>
{
    static auto fields() { return rec::FieldList{}; }
    static constexpr std::string_view typeName = Type.view();
    static constexpr std::string_view variantName = Variant.view();
};

// A variant that carries one name.
template <Label Type, Label Variant>
struct NameIssue : IssueBase<NameIssue<Type, Variant>>
{
    QString name;

    static auto fields() { return rec::FieldList{rec::field(&NameIssue::name, "name")}; }
    static constexpr std::string_view typeName = Type.view();
    static constexpr std::string_view variantName = Variant.view();
};

// A variant that carries a list of names, in their order.
template <Label Type, Label Variant>
struct NamesIssue : IssueBase<NamesIssue<Type, Variant>>
{
    QList<QString> names;

    static auto fields() { return rec::FieldList{rec::field(&NamesIssue::names, "names")}; }
    static constexpr std::string_view typeName = Type.view();
    static constexpr std::string_view variantName = Variant.view();
};

} // namespace custom_issue_detail

// A custom proxy or a proxy group with the empty name.
using EmptyNameIssue = custom_issue_detail::ConstantIssue<"EmptyNameIssue", "emptyName">;
// A name that a built-in policy bears.
using ReservedNameIssue = custom_issue_detail::NameIssue<"ReservedNameIssue", "reservedName">;
// A name that another proxy or group already bears.
using DuplicateNameIssue = custom_issue_detail::NameIssue<"DuplicateNameIssue", "duplicateName">;

// The core refused a proxy definition; `message` is its error text.
struct CoreRejectedIssue : custom_issue_detail::IssueBase<CoreRejectedIssue>
{
    QString message;

    static auto fields() { return rec::FieldList{rec::field(&CoreRejectedIssue::message, "message")}; }
    static constexpr std::string_view typeName = "CoreRejectedIssue";
    static constexpr std::string_view variantName = "coreRejected";
};

// Members (or DNS server proxies) that name nothing known.
using MissingProxiesIssue = custom_issue_detail::NamesIssue<"MissingProxiesIssue", "missingProxies">;
// Entries of a group's `use` list that name no proxy provider.
using MissingProvidersIssue = custom_issue_detail::NamesIssue<"MissingProvidersIssue", "missingProviders">;
// A group with no members, no providers and no include-all switch.
using NoProxySourceIssue = custom_issue_detail::ConstantIssue<"NoProxySourceIssue", "noProxySource">;
// Groups that contain each other; `names` is the path around the loop.
using GroupLoopIssue = custom_issue_detail::NamesIssue<"GroupLoopIssue", "groupLoop">;
// A group's empty fallback that is no built-in target.
using InvalidEmptyFallbackIssue = custom_issue_detail::NameIssue<"InvalidEmptyFallbackIssue", "invalidEmptyFallback">;

// The core refused a filter pattern: `name` labels the field, `message` is
// the core's error text.
struct InvalidFilterIssue : custom_issue_detail::IssueBase<InvalidFilterIssue>
{
    QString name;
    QString message;

    static auto fields()
    {
        return rec::FieldList{rec::field(&InvalidFilterIssue::name, "name"),
                              rec::field(&InvalidFilterIssue::message, "message")};
    }
    static constexpr std::string_view typeName = "InvalidFilterIssue";
    static constexpr std::string_view variantName = "invalidFilter";
};

// A rule payload that fails its check.
struct InvalidPayloadIssue : custom_issue_detail::IssueBase<InvalidPayloadIssue>
{
    RulePayloadError error = RulePayloadError::network;

    static auto fields() { return rec::FieldList{rec::field(&InvalidPayloadIssue::error, "error")}; }
    static constexpr std::string_view typeName = "InvalidPayloadIssue";
    static constexpr std::string_view variantName = "invalidPayload";
};

// A rule set that no rule provider bears.
using MissingRuleSetIssue = custom_issue_detail::NameIssue<"MissingRuleSetIssue", "missingRuleSet">;
// A sub-rule list that does not exist (custom profiles hold none).
using MissingSubRuleIssue = custom_issue_detail::NameIssue<"MissingSubRuleIssue", "missingSubRule">;
// A rule target that names nothing a rule may target.
using MissingTargetIssue = custom_issue_detail::NameIssue<"MissingTargetIssue", "missingTarget">;
// A dialer proxy that names nothing known.
using MissingDialerIssue = custom_issue_detail::NameIssue<"MissingDialerIssue", "missingDialer">;

// Dialing `proxy` through `target` leads back to `proxy`.
struct DialerLoopIssue : custom_issue_detail::IssueBase<DialerLoopIssue>
{
    QString proxy;
    QString target;

    static auto fields()
    {
        return rec::FieldList{rec::field(&DialerLoopIssue::proxy, "proxy"),
                              rec::field(&DialerLoopIssue::target, "target")};
    }
    static constexpr std::string_view typeName = "DialerLoopIssue";
    static constexpr std::string_view variantName = "dialerLoop";
};

// One problem of a custom profile: exactly one of the variants above. Two
// issues are equal when they hold the same variant with equal fields.
class CustomIssue
{
public:
    using Variant = std::variant<EmptyNameIssue, ReservedNameIssue, DuplicateNameIssue, CoreRejectedIssue,
                                 MissingProxiesIssue, MissingProvidersIssue, NoProxySourceIssue, GroupLoopIssue,
                                 InvalidEmptyFallbackIssue, InvalidFilterIssue, InvalidPayloadIssue,
                                 MissingRuleSetIssue, MissingSubRuleIssue, MissingTargetIssue, MissingDialerIssue,
                                 DialerLoopIssue>;

    template <class T>
        requires std::is_constructible_v<Variant, T>
    CustomIssue(T issue) // NOLINT(google-explicit-constructor): every variant is a CustomIssue
        : _value(std::move(issue))
    {
    }

    [[nodiscard]] const Variant &value() const { return _value; }
    template <class T>
    [[nodiscard]] bool is() const
    {
        return std::holds_alternative<T>(_value);
    }
    // The variant's value, or null when the issue is of another variant.
    template <class T>
    [[nodiscard]] const T *as() const
    {
        return std::get_if<T>(&_value);
    }

    [[nodiscard]] QString toString() const;

    friend bool operator==(const CustomIssue &a, const CustomIssue &b) { return a._value == b._value; }
    [[nodiscard]] size_t hash(size_t seed) const;
    friend size_t qHash(const CustomIssue &issue, size_t seed = 0) { return issue.hash(seed); }

private:
    Variant _value;
};

using CustomIssues = QList<CustomIssue>;

// The issues of one custom profile by the item they concern. Maps keep the
// order in which the items were checked and hold only items with issues.
struct CustomProfileIssues : Record<CustomProfileIssues>
{
    // Group id to the group's issues.
    OrderedMap<qint64, CustomIssues> proxyGroups;
    // Rule id to the rule's issues.
    OrderedMap<qint64, CustomIssues> rules;
    // Custom-proxy id to the issues of its dialer link in this profile.
    OrderedMap<qint64, CustomIssues> dialers;
    CustomIssues dns;
    CustomIssues ntp;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&CustomProfileIssues::proxyGroups, "proxyGroups"),
            field(&CustomProfileIssues::rules, "rules"),
            field(&CustomProfileIssues::dialers, "dialers"),
            field(&CustomProfileIssues::dns, "dns"),
            field(&CustomProfileIssues::ntp, "ntp"),
        };
    }
    static constexpr std::string_view typeName = "CustomProfileIssues";
};
REC_EXTERN(CustomProfileIssues);

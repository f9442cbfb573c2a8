#pragma once

// What the rule form of a custom profile shows, read from the sheet's
// working copy and the profile's names: the title, the sections and rows of
// the form, and the choices of its pickers. Everything here only reads; the
// form's writes are RuleFormAction's.

#include "app/enum/rule_enums.h"
#include "app/models/clash_config/custom_profile_data.h"
#include "app/models/clash_config/rule.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;
struct CustomProxy;

namespace cells {
class Ref;
} // namespace cells

enum class RuleFormRowKind { type, content, ruleSet, target, subRule, noResolve, src, remove };

struct RuleFormRow
{
    RuleFormRowKind kind = RuleFormRowKind::type;
    QString title;
    // The shown value of a picker row (the chosen name or its prompt).
    QString value;
    // The message behind the row's info button; none: no button.
    std::optional<QString> info;
    // The row's error mark.
    bool invalid = false;
    // The value (or, for Delete, the title) in the error colour, else muted.
    bool inError = false;
    // A switch row's state and whether it takes presses.
    bool on = false;
    bool enabled = true;
    friend bool operator==(const RuleFormRow &, const RuleFormRow &) = default;
};

struct RuleFormSection
{
    QString title;
    QList<RuleFormRow> rows;
    friend bool operator==(const RuleFormSection &, const RuleFormSection &) = default;
};

// Whether the named target and rule set hold in the profile; both are true
// while its data is absent.
struct RuleFormValidity
{
    bool target = true;
    bool ruleSet = true;
    friend bool operator==(const RuleFormValidity &, const RuleFormValidity &) = default;
};

struct RuleFormContent
{
    // "Add rule" for a rule not stored yet, else "Edit rule".
    QString title;
    bool isNew = true;
    // The text of the content field.
    QString contentText;
    // The sections with rows, in order; a section without rows is left out.
    QList<RuleFormSection> sections;
    friend bool operator==(const RuleFormContent &, const RuleFormContent &) = default;
};

// The form of `rule`: "Basic info" (type; content or rule set, none for
// MATCH; split strategy or sub-rule), "Additional parameters" for the types
// that take them, "Action" with Delete for a stored rule.
[[nodiscard]] RuleFormContent ruleFormRows(const AppLocalizations &texts, const Rule &rule,
                                           const RuleFormValidity &validity);

// The rule of the sheet's scope, checked against the profile's names.
[[nodiscard]] RuleFormContent ruleFormContent(cells::Ref &ref, qint64 profileId);

// One choice of a picker: the value and its grey second line.
struct RuleChoice
{
    QString value;
    std::optional<QString> subtitle;
    friend bool operator==(const RuleChoice &, const RuleChoice &) = default;
};

struct RuleChoiceSection
{
    std::optional<QString> title;
    QList<RuleChoice> choices;
    friend bool operator==(const RuleChoiceSection &, const RuleChoiceSection &) = default;
};

// Every type but SUB_RULE in the declared order, with its description.
[[nodiscard]] QList<RuleChoiceSection> ruleTypeChoices();
// The split strategies: the built-in ones no group of the profile takes the
// name of, the profile's groups with their type, and the custom proxies the
// groups name (in the order of `proxies`) with their proxy type. Without
// data only the built-in ones.
[[nodiscard]] QList<RuleChoiceSection> ruleTargetChoices(const AppLocalizations &texts,
                                                         const std::optional<CustomProfileData> &data,
                                                         const QList<CustomProxy> &proxies);
[[nodiscard]] QList<RuleChoiceSection> ruleTargetChoices(cells::Ref &ref, qint64 profileId);
// The application's rule providers, in one untitled section.
[[nodiscard]] QList<RuleChoiceSection> ruleSetChoices(cells::Ref &ref);
// Custom profiles define no sub-rules: one section without choices.
[[nodiscard]] QList<RuleChoiceSection> subRuleChoices();

// The name a type is shown by ("DOMAIN_SUFFIX").
[[nodiscard]] QString ruleTypeName(RuleAction action);
// The type a shown name stands for.
[[nodiscard]] std::optional<RuleAction> ruleTypeOfName(const QString &name);

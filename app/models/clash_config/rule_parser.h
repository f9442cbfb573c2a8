#pragma once

// The reading side of rule lines beyond `Rule::parse`: what callers that must
// refuse unknown rule types, or lines their rule would not write back, test
// before parsing.

#include "app/enum/rule_enums.h"

#include <QString>
#include <QStringView>

#include <optional>

struct Rule;

// Why a rule line is not taken as a rule. `Rule::parse` reads every line;
// a caller that stores the rule and later writes it (`Rule::rawValue`) for
// the core refuses a line whose written form would read as another rule.
enum class RuleLineFault {
    // Nothing before the first comma: an empty item or a line like ",x".
    missingType,
    unknownType,
    // An empty item that the written line would drop, moving the items after
    // it: "AND,,<" is written "AND,<"; "AND,,," is written "AND,,".
    emptyItem,
    // The written line would read as another rule for another reason (a
    // parameter the rule does not keep, a line break inside quotes).
    changesWhenWritten,
};

// The type of a rule line: the text before the first ",", trimmed and
// upper-cased.
[[nodiscard]] QString ruleTypeText(QStringView line);

// The rule type whose keyword ("DOMAIN-SUFFIX") equals `keyword` exactly.
[[nodiscard]] std::optional<RuleAction> ruleActionOfKeyword(QStringView keyword);

// The keyword of a rule type as written into a rule line ("DOMAIN-SUFFIX").
[[nodiscard]] const QString &ruleKeyword(RuleAction action);

// The rule of `line` (id 0) without the parameters its type does not write:
// "DOMAIN,lan,DIRECT,no-resolve" keeps no `noResolve`.
[[nodiscard]] Rule keptRule(QStringView line);

// Why `line` is not taken as written; none when it is: its type is a
// keyword, its rule's written line reads back as the same rule (but for
// the parameters a type does not write) and the core reads that line item
// for item as it reads `line`.
[[nodiscard]] std::optional<RuleLineFault> ruleLineFault(QStringView line);

#pragma once

// The reading side of rule lines beyond `Rule::parse`: what callers that must
// refuse unknown rule types test before parsing.

#include "app/enum/rule_enums.h"

#include <QString>
#include <QStringView>

#include <optional>

// The type of a rule line: the text before the first ",", trimmed and
// upper-cased.
[[nodiscard]] QString ruleTypeText(QStringView line);

// The rule type whose keyword ("DOMAIN-SUFFIX") equals `keyword` exactly.
[[nodiscard]] std::optional<RuleAction> ruleActionOfKeyword(QStringView keyword);

// The keyword of a rule type as written into a rule line ("DOMAIN-SUFFIX").
[[nodiscard]] const QString &ruleKeyword(RuleAction action);

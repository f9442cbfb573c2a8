#pragma once

// The shared pieces of rule lists: the fixed row height, and how a rule row
// marks its rule (colour by where the rule sends traffic, and a target that
// names nothing flagged as invalid with a tip).

#include "app/models/clash_config/rule.h"

#include <QString>

#include <functional>
#include <optional>

class AppLocalizations;

namespace ui {
class Look;
} // namespace ui

// The list title line, plus the list subtitle line, plus 14: follows the
// text scale. The fixed height of every rule row.
[[nodiscard]] double ruleItemHeight(const ui::Look &look);

// The problem of a rule in a list that can tell (a custom profile's rules
// know their proxies and groups); none for a sound rule.
using RuleChecker = std::function<std::optional<QString>(const Rule &)>;

enum class RuleColorRole { success, warning, tertiary, error };

struct RuleMarking
{
    RuleColorRole role = RuleColorRole::tertiary;
    bool invalid = false;
    // The type's identifier name ("DOMAIN_SUFFIX").
    QString typeName;
    // None for MATCH and for an empty payload: no second line.
    std::optional<QString> payload;
    // As shown: "MATCH" reads as the MATCH-TARGET text where it is allowed.
    std::optional<QString> target;
    // What the tip button says; empty for a valid row.
    QString tip;

    bool operator==(const RuleMarking &) const = default;
};

// A built-in policy (and MATCH where allowed) colours the row and makes it
// valid; any other target, and every SUB_RULE, is invalid unless a checker
// is given and finds no problem.
[[nodiscard]] RuleMarking ruleMarking(const Rule &rule, bool allowMatchTarget, const RuleChecker &checker,
                                      const AppLocalizations &texts);

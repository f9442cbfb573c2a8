#pragma once

// What the rule dialog edits, apart from its widgets: the draft it starts
// from, the rule it answers, its target entries and the content check.

#include "app/enum/rule_enums.h"
#include "app/models/clash_config/rule.h"

#include <QList>
#include <QString>

#include <optional>

class AppLocalizations;

struct RuleDraft
{
    RuleAction type = RuleAction::DOMAIN;
    QString content;
    // The chosen target value ("MATCH" for the MATCH target).
    QString target;
    // Kept while the chips are hidden; only the types that take them write
    // them into the rule line.
    bool noResolve = false;
    bool src = false;

    bool operator==(const RuleDraft &) const = default;
};

struct RuleTargetEntry
{
    QString value;
    QString label;

    bool operator==(const RuleTargetEntry &) const = default;
};

// Adding starts at DOMAIN with "DIRECT"; editing starts from the rule.
[[nodiscard]] RuleDraft ruleDraftOf(const std::optional<Rule> &edited);
// The edited rule's id and order key, or a new id and no key; the content
// as typed.
[[nodiscard]] Rule ruleOfDraft(const RuleDraft &draft, const std::optional<Rule> &edited);
// The built-in rule targets, then MATCH shown as the MATCH-TARGET text.
[[nodiscard]] QList<RuleTargetEntry> ruleTargetEntries(const AppLocalizations &texts);
// The entry's label for a value, or the value itself when no entry has it.
[[nodiscard]] QString ruleTargetLabel(const QList<RuleTargetEntry> &entries, const QString &value);

// False for content the rule line cannot hold as one rule: a line break
// would split the line, and a comma would start the target early except
// where the payload keeps commas or the type's number lists are written
// with "/".
[[nodiscard]] bool ruleContentWritable(RuleAction type, QStringView content);

#pragma once

// One routing rule of the Clash configuration. The core reads rules as lines
// "TYPE,payload,target[,params]"; the record keeps the parts apart so that
// editors, the database and renames can work on them.

#include "app/foundation/base/indexing.h"
#include "app/enum/rule_enums.h"
#include "app/foundation/records/record.h"

#include <QStringList>
#include <QStringView>

#include <optional>

struct Rule : Record<Rule>
{
    qint64 id = 0;
    // Set by the owning list; never part of the rule line or the JSON form.
    std::optional<qint64> profileId;
    RuleAction ruleAction = RuleAction::DOMAIN;
    // The payload of every type but RULE_SET and MATCH.
    std::optional<QString> content;
    // The target of every type but SUB_RULE.
    std::optional<QString> ruleTarget;
    // RULE_SET only: the rule provider named in the payload position.
    std::optional<QString> ruleProvider;
    // SUB_RULE only: the sub-rule list named in the target position.
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    // Fractional order key within the owning list.
    std::optional<QString> order;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&Rule::id, "id").require(),
            field(&Rule::profileId, "profileId"),
            field(&Rule::ruleAction, "ruleAction").require(),
            field(&Rule::content, "content"),
            field(&Rule::ruleTarget, "ruleTarget"),
            field(&Rule::ruleProvider, "ruleProvider"),
            field(&Rule::subRule, "subRule"),
            field(&Rule::noResolve, "noResolve"),
            field(&Rule::src, "src"),
            field(&Rule::order, "order"),
        };
    }
    static constexpr std::string_view typeName = "Rule";

    // Every field but `profileId`, which belongs to the database row.
    [[nodiscard]] Json toJson() const;

    // Reads one rule line; never fails. An unknown type reads as DOMAIN with
    // the same parts. Without `id` a new Snowflake id is drawn; callers whose
    // rule needs no identity pass 0.
    [[nodiscard]] static Rule parse(QStringView line, std::optional<qint64> id = std::nullopt);
    // The blank rule a rule editor starts from: DOMAIN to "DIRECT", id -1.
    [[nodiscard]] static Rule init();

    // The rule line the core reads. Parameters are written only for the types
    // that take them; number lists are written with "/" so that a comma in
    // them cannot move the target.
    [[nodiscard]] QString rawValue() const;
    // The payload check of the types whose payload has a fixed form.
    [[nodiscard]] std::optional<RulePayloadError> payloadError() const;
    // This rule when it has a non-empty order key, else a copy with a key
    // that sorts before `before` (the key of the list's first rule). Raises
    // OrderKeyError for an invalid `before`.
    [[nodiscard]] Rule autoOrder(const Indexing::Key &before = std::nullopt) const;
    // The type's name ("DOMAIN_SUFFIX") and the rule line: what a search over
    // rules matches.
    [[nodiscard]] QStringList searchFields() const;

    // The payload as written: `ruleProvider` for RULE_SET, none for MATCH,
    // `content` otherwise.
    [[nodiscard]] std::optional<QString> payload() const;
    // The target as written: `subRule` for SUB_RULE, `ruleTarget` otherwise.
    [[nodiscard]] std::optional<QString> target() const;
};
REC_EXTERN(Rule);

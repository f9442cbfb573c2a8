#pragma once

// Access to the routing rules and to the marks by which a profile switches
// a global rule off for itself.
//
// A rule row belongs to one profile or, with `profile_id` NULL, is global.
// Rule lists read in ascending order key, NULL last. The rule queries fail
// as a whole on a row that cannot be read. The renames run statement by
// statement; callers make them atomic with their own transaction.

#include "app/database/model_mapping.h"
#include "app/database/tables.h"

#include <QHash>
#include <QSet>

class RulesDao
{
public:
    // `db` is a database or one of its transactions.
    explicit RulesDao(const SqlExecutor &db);

    [[nodiscard]] Query<Rule> queryProfileRules(qint64 profileId) const;
    [[nodiscard]] Query<Rule> queryGlobalRules() const;
    // The profile's own rules, then the global ones it has not switched off.
    [[nodiscard]] Query<Rule> queryAddedRules(qint64 profileId) const;
    [[nodiscard]] Query<qint64> queryDisabledRuleIds(qint64 profileId) const;

    // Profile id to those of `names` that the profile's own rules target.
    [[nodiscard]] QCoro::Task<QHash<qint64, QSet<QString>>> targetsNaming(QSet<QString> names) const;
    // Custom profiles with a rule that uses the provider, directly or nested.
    [[nodiscard]] QCoro::Task<QSet<qint64>> profileIdsUsingRuleProvider(QString name) const;

    // `profileId`, when given, replaces the rule's own; gives the row id.
    [[nodiscard]] QCoro::Task<qint64> putRule(const Rule &rule, std::optional<qint64> profileId = std::nullopt) const;
    // Sets the order key of one rule; gives the rows changed.
    [[nodiscard]] QCoro::Task<qint64> order(QString key, qint64 ruleId) const;
    // The rules' marks go with them.
    [[nodiscard]] QCoro::Task<> delRules(const QSet<qint64> &ids) const;
    [[nodiscard]] QCoro::Task<> putDisabled(qint64 profileId, qint64 ruleId) const;
    [[nodiscard]] QCoro::Task<qint64> delDisabled(qint64 profileId, qint64 ruleId) const;

    // Replaces the profile's rules with `rules`, all filed under the
    // profile, with fresh keys in list order.
    void setProfileRulesWithBatch(qint64 profileId, Batch &batch, const QList<Rule> &rules) const;
    // Upserts the rules with fresh keys in list order (each keeping its own
    // profile id), then the marks.
    void putAllWithBatch(Batch &batch, const QList<Rule> &rules, const QList<DisabledRule> &marks) const;
    // Deletes every mark and rule first.
    void setAllWithBatch(Batch &batch, const QList<Rule> &rules, const QList<DisabledRule> &marks) const;

    // Renames a target in the profile's own rules; gives the rows changed.
    [[nodiscard]] QCoro::Task<qint64> renameRuleTarget(qint64 profileId, QString newName, QString oldName) const;
    // Renames a rule provider in those profiles' rules, nested uses
    // included; gives the rules changed.
    [[nodiscard]] QCoro::Task<qint64> renameRuleProvider(QList<qint64> profileIds, QString newName,
                                                         QString oldName) const;

    [[nodiscard]] const RulesTable &rules() const { return _rules; }
    [[nodiscard]] const DisabledRulesTable &disabledRules() const { return _disabled; }

private:
    [[nodiscard]] Query<Rule> ownedBy(std::optional<qint64> profileId) const;

    const SqlExecutor *_db;
    RulesTable _rules;
    DisabledRulesTable _disabled;
};

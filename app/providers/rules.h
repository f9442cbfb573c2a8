#pragma once

// The rules written by hand: those of one profile (a custom profile's rule
// list, or the rules added to one other profile), the global added rules
// (stored without a profile), and the global rules a profile switches off.
// Each cell follows its query and writes behind its state (optimistic.h);
// no operation returns a failure of its write. Key failures (a malformed
// key, neighbours out of order) and a move outside the list are raised
// before anything changes.
//
// The list is shown in key order, the order the database gives back, with
// one exception: a keyless rule that replaces a held one is keyed below
// the first rule but keeps its place until the next read.

#include "app/models/clash_config/rule.h"
#include "app/providers/stored_lists.h"

class SqlExecutor;

class RuleListMixin : public StoredCell<QList<Rule>>
{
public:
    // Replaces the rule with its id in place, else puts it first; a rule
    // without a key gets one below the first rule's.
    void put(const Rule &rule);
    // The rules first, in their order, with keys below the first held rule.
    // One transaction.
    void putAll(const QList<Rule> &rules);
    // The delete runs even when none of the ids is held.
    void delAll(const QList<qint64> &ids);
    // Moves one rule (indices of the list as shown; the new index is its
    // place afterwards) and writes only its new key.
    void order(qsizetype oldIndex, qsizetype newIndex);
    // Each new rule right after the held rule whose id is its key; one
    // transaction. Nothing when no anchor is held.
    void insertAfterEach(const QHash<qint64, Rule> &rules);

    // The upsert of one rule's row, filed as this list files its rules.
    [[nodiscard]] virtual QCoro::Task<qint64> persistRule(const SqlExecutor &db, const Rule &rule) const = 0;

protected:
    // `persistRule` of each rule in turn; with `inTransaction`, all in one.
    [[nodiscard]] optimistic::Write persisting(QList<Rule> rules, bool inTransaction);
};

// The rules stored under one profile.
class ProfileRules : public RuleListMixin
{
public:
    explicit ProfileRules(qint64 profileId)
        : _profileId(profileId)
    {
    }

    QCoro::Task<QList<Rule>> build(cells::Ref &ref) override;
    // Stored under this profile whatever the rule's own profile id says.
    [[nodiscard]] QCoro::Task<qint64> persistRule(const SqlExecutor &db, const Rule &rule) const override;

    // Replaces the whole list, keyed "a0", "a1", ... in the given order.
    void setAll(const QList<Rule> &rules);

    [[nodiscard]] qint64 profileId() const { return _profileId; }

private:
    qint64 _profileId;
};

// The global added rules.
class GlobalRules : public RuleListMixin
{
public:
    QCoro::Task<QList<Rule>> build(cells::Ref &ref) override;
    // Stored under the rule's own profile id: none for a global rule.
    [[nodiscard]] QCoro::Task<qint64> persistRule(const SqlExecutor &db, const Rule &rule) const override;
};

// The ids of the global rules one profile has switched off; only
// membership counts.
class ProfileDisabledRuleIds : public StoredCell<QList<qint64>>
{
public:
    explicit ProfileDisabledRuleIds(qint64 profileId)
        : _profileId(profileId)
    {
    }

    QCoro::Task<QList<qint64>> build(cells::Ref &ref) override;

    // Switches the rule off for the profile; a new id goes first. The mark
    // is written even when it is held.
    void put(qint64 ruleId);
    // Switches it on again.
    void del(qint64 ruleId);

    [[nodiscard]] qint64 profileId() const { return _profileId; }

private:
    qint64 _profileId;
};

extern const cells::NotifierProviderFamily<ProfileRules, qint64> profileRulesProvider;
extern const cells::AsyncNotifierProvider<GlobalRules> globalRulesProvider;
extern const cells::NotifierProviderFamily<ProfileDisabledRuleIds, qint64> profileDisabledRuleIdsProvider;

/*
 * Edits lists of rules, and the ids of rules switched off, by showing the new list first and
 * writing to the database behind it. Each build stores the database in `_db` and hands its query
 * to `settled`; the edits capture that pointer, so they need a build to have run. An edit computes
 * the next list from `value()` and passes it to `optimistic` along with a closure that performs
 * the write. Writes that upsert rules go through `persisting` and come back to the cell's own
 * `persistRule`, which decides where a row is filed; the others call the free coroutines directly.
 */
#include "app/providers/rules.h"

#include "app/database/database.h"
#include "app/database/rules_dao.h"

#include <QSet>

namespace rules_detail {

using Body = std::function<QCoro::Task<>(SqlExecutor &tx)>;

// Awaits each upsert before starting the next, so rows are written in list order and a failure
// skips the remaining rules. List and rules are taken by value because the coroutine frame must
// own them across its suspensions.
QCoro::Task<> persistEach(std::shared_ptr<const RuleListMixin> list, const SqlExecutor *db, QList<Rule> rules)
{
    for (const Rule &rule : std::as_const(rules))
        co_await list->persistRule(*db, rule);
}

QCoro::Task<> persistAll(std::shared_ptr<const RuleListMixin> list, const Database *db, QList<Rule> rules,
                         bool inTransaction)
{
    if (!inTransaction) {
        co_await persistEach(std::move(list), db, std::move(rules));
        co_return;
    }
    // The closure keeps its own copies and passes the transaction's executor, not `db`, so that
    // every upsert belongs to the one transaction.
    Body body = [list, rules](SqlExecutor &tx) { return persistEach(list, &tx, rules); };
    co_await db->transaction(std::move(body));
}

QCoro::Task<> deleteRules(const Database *db, QSet<qint64> ids)
{
    const RulesDao dao(*db);
    co_await dao.delRules(ids);
}

QCoro::Task<> orderRule(const Database *db, QString key, qint64 id)
{
    const RulesDao dao(*db);
    co_await dao.order(key, id);
}

QCoro::Task<> setProfileRules(const Database *db, qint64 profileId, QList<Rule> rules)
{
    // The statements are only collected in the batch here; nothing reaches the database until
    // `runBatch`.
    Batch batch;
    const RulesDao dao(*db);
    dao.setProfileRulesWithBatch(profileId, batch, rules);
    co_await db->runBatch(std::move(batch));
}

// A rule being disabled is a stored mark: disabling puts the mark and enabling deletes it.
QCoro::Task<> markDisabled(const Database *db, qint64 profileId, qint64 ruleId, bool disabled)
{
    const RulesDao dao(*db);
    if (disabled)
        co_await dao.putDisabled(profileId, ruleId);
    else
        co_await dao.delDisabled(profileId, ruleId);
}

} // namespace rules_detail

const cells::NotifierProviderFamily<ProfileRules, qint64> profileRulesProvider{"profileRulesProvider"};
const cells::AsyncNotifierProvider<GlobalRules> globalRulesProvider{"globalRulesProvider"};
const cells::NotifierProviderFamily<ProfileDisabledRuleIds, qint64> profileDisabledRuleIdsProvider{
    "profileDisabledRuleIdsProvider"};

void RuleListMixin::put(const Rule &rule)
{
    const QList<Rule> held = value();
    // A rule that already has a key keeps it, so editing a held rule does not move it.
    const Rule keyed = storedlists::keyOf(rule) ? rule : rule.autoOrder(storedlists::firstKey(held));
    QList<Rule> next = ListExt::copyAndPut(held, keyed, storedlists::hasId<Rule>(keyed.id));
    optimistic(std::move(next), persisting({keyed}, false));
}

void RuleListMixin::putAll(const QList<Rule> &rules)
{
    if (rules.isEmpty())
        return;
    const QList<Rule> held = value();
    // No lower bound and the first held key as upper bound: the new keys all sort before the held
    // ones, so `keyed + held` is already in key order.
    const QList<QString> keys =
        Indexing::generateNKeysBetween(std::nullopt, storedlists::firstKey(held), int(rules.size()));
    const QList<Rule> keyed = storedlists::rekeyed(rules, keys);
    optimistic(keyed + held, persisting(keyed, true));
}

void RuleListMixin::delAll(const QList<qint64> &ids)
{
    // The ids to delete come from the removal, not from the database, and the closure takes its
    // own copy of them.
    storedlists::Removal<Rule> removal = storedlists::removedIds(value(), ids);
    optimistic(std::move(removal.next), [db = _db, gone = removal.ids] { return rules_detail::deleteRules(db, gone); });
}

void RuleListMixin::order(qsizetype oldIndex, qsizetype newIndex)
{
    storedlists::KeyedMove<Rule> move = storedlists::movedByKey(value(), oldIndex, newIndex);
    // Only the moved rule gets a new key, so one row is written however long the list is. The key
    // is dereferenced here, which relies on `movedByKey` returning a rule that has one.
    optimistic(std::move(move.next), [db = _db, key = *move.moved.order, id = move.moved.id] {
        return rules_detail::orderRule(db, key, id);
    });
}

void RuleListMixin::insertAfterEach(const QHash<qint64, Rule> &rules)
{
    storedlists::Insertion<Rule> insertion = storedlists::insertedAfterEach(value(), rules);
    // With nothing added the list would be unchanged, so neither a new state nor an empty
    // transaction is started.
    if (insertion.added.isEmpty())
        return;
    optimistic(std::move(insertion.next), persisting(std::move(insertion.added), true));
}

optimistic::Write RuleListMixin::persisting(QList<Rule> rules, bool inTransaction)
{
    // The write may run after the cell is disposed, yet calls its virtual `persistRule`; the
    // retained pointer keeps the object alive until then.
    const auto list = std::static_pointer_cast<const RuleListMixin>(retain());
    return [list, db = _db, rules = std::move(rules), inTransaction] {
        return rules_detail::persistAll(list, db, rules, inTransaction);
    };
}

QCoro::Task<QList<Rule>> ProfileRules::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, RulesDao(*_db).queryProfileRules(_profileId));
}

QCoro::Task<qint64> ProfileRules::persistRule(const SqlExecutor &db, const Rule &rule) const
{
    const RulesDao dao(db);
    co_return co_await dao.putRule(rule, _profileId);
}

void ProfileRules::setAll(const QList<Rule> &rules)
{
    // The shown list is keyed afresh from the start of the key range, since no held rule remains
    // to be placed around.
    const QList<Rule> keyed = storedlists::rekeyed(rules, Indexing::generateNKeys(int(rules.size())));
    optimistic(keyed, [db = _db, profileId = _profileId, rules] {
        return rules_detail::setProfileRules(db, profileId, rules);
    });
}

QCoro::Task<QList<Rule>> GlobalRules::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, RulesDao(*_db).queryGlobalRules());
}

QCoro::Task<qint64> GlobalRules::persistRule(const SqlExecutor &db, const Rule &rule) const
{
    const RulesDao dao(db);
    co_return co_await dao.putRule(rule);
}

QCoro::Task<QList<qint64>> ProfileDisabledRuleIds::build(cells::Ref &ref)
{
    _db = storedlists::databaseOf(ref);
    return settled(ref, RulesDao(*_db).queryDisabledRuleIds(_profileId));
}

void ProfileDisabledRuleIds::put(qint64 ruleId)
{
    QList<qint64> next = value();
    // With 3, 5 held, putting 7 shows 7, 3, 5, while putting 5 leaves the list as it is and still
    // writes the mark.
    if (!next.contains(ruleId))
        next.prepend(ruleId);
    optimistic(std::move(next), [db = _db, profileId = _profileId, ruleId] {
        return rules_detail::markDisabled(db, profileId, ruleId, true);
    });
}

void ProfileDisabledRuleIds::del(qint64 ruleId)
{
    QList<qint64> next = value();
    next.removeAll(ruleId);
    optimistic(std::move(next), [db = _db, profileId = _profileId, ruleId] {
        return rules_detail::markDisabled(db, profileId, ruleId, false);
    });
}

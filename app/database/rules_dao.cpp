/*
 * Reads and writes rules and the marks that hide a rule from a profile. Reads are built as SQL
 * statements whose rows are decoded into Rule values or ids; writes go through the two table
 * members, either directly or as statements queued in a caller's batch. Ordering rests on a text
 * key per rule: bulk writes hand out new keys in list order, and list reads sort by them. Names
 * nested inside a logic rule's payload can't be matched exactly in SQL, so those paths fetch a
 * loose set of candidates and settle each one on the decoded rule.
 */
#include "app/database/rules_dao.h"

#include "app/foundation/base/indexing.h"
#include "app/database/sql_codec.h"
#include "app/models/clash_config/name_references.h"
#include "app/foundation/records/enum_table.h"

namespace rules_dao_detail {

// Tests every RuleAction value with nestsRules, so a newly added nesting action joins the SQL
// filter without a change here.
QList<SqlValue> nestingActionNames()
{
    QList<SqlValue> out;
    for (const RuleAction action : enumValues<RuleAction>()) {
        if (nestsRules(action))
            out.append(SqlValue(enumName(action)));
    }
    return out;
}

// Logic rules whose payload mentions `name`: a wide net in SQL, before the
// exact test on the decoded rule.
SqlExpr nestingRuleSet(const RulesTable &t, const QString &name)
{
    // The name is bound unescaped, so a % or _ in it acts as a wildcard. That can only let more
    // rows through, which the callers' exact test then drops; a caller without that test would act
    // on rules that merely resemble a match.
    return t.ruleAction.isIn(nestingActionNames())
        && SqlExpr::custom(t.content.qualified() + QStringLiteral(" LIKE ?"), {SqlValue(u'%' + name + u'%')});
}

QList<RulesTable::OrderBy> keyOrder()
{
    return {[](const RulesTable &t) { return t.order.asc(NullsOrder::last); }};
}

qint64 ruleIdOf(const SqlRow &row)
{
    return dbschema::readNamed<qint64>(row, QStringLiteral("rule_id"));
}

// For n = 3 this gives "?,?,?", and for 0 an empty string, so callers rule out an empty list
// before building an IN clause.
QString placeholderList(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(u',');
}

// Adds an upsert of each rule with a fresh key in list order; `profileId`,
// when given, replaces each rule's own. The upserts are made as the batch
// runs: a profile's tens of thousands of rules never sit in memory as
// statements all at once.
void addRekeyed(Batch &batch, const RulesTable &table, const QList<Rule> &rules, std::optional<qint64> profileId)
{
    // The lambda runs later, when the batch does, so it holds its own copies of the table, rules
    // and profile id. The keys are generated once up front, exactly one per rule, so index i picks
    // a rule and its key together.
    batch.addEach(rules.size(), [table, rules, profileId, keys = Indexing::generateNKeys(int(rules.size()))](qsizetype i) {
        RulesCompanion row = toCompanion(rules.at(i), profileId);
        // Replaces any key the rule brought along; mixing old keys with fresh ones would break the
        // list order.
        row.order = std::optional<QString>(keys.at(i));
        return table.insertStatement(row, InsertMode::upsert);
    });
}

} // namespace rules_dao_detail

using namespace rules_dao_detail;

// Only a pointer to the executor is kept, so `db` must outlive this object.
RulesDao::RulesDao(const SqlExecutor &db)
    : _db(&db)
    , _rules(db)
    , _disabled(db)
{
}

// Shared by the profile and global lists; no id means the global rules.
Query<Rule> RulesDao::ownedBy(std::optional<qint64> profileId) const
{
    const RulesTable::Filter where = [profileId](const RulesTable &t) {
        // A global rule needs IS NULL, because in SQL a comparison with = NULL is never true.
        return profileId ? t.profileId.equals(*profileId) : t.profileId.isNull();
    };
    SqlStatement statement = dbtables::selectAllStatement(_rules.schema(), _rules.aliasedName(), where(_rules),
                                                          {keyOrder().first()(_rules)});
    return _db->select<Rule>(std::move(statement), {QStringLiteral("rules")},
                             [](const SqlRow &row) { return toRule(RawRule::decode(row)); });
}

Query<Rule> RulesDao::queryProfileRules(qint64 profileId) const
{
    return ownedBy(profileId);
}

Query<Rule> RulesDao::queryGlobalRules() const
{
    return ownedBy(std::nullopt);
}

Query<Rule> RulesDao::queryAddedRules(qint64 profileId) const
{
    const SqlExpr owned = _rules.profileId.isNull();
    // Both placeholders take the same profile id: the first admits the profile's own rows, the
    // second picks its marks. The NOT IN test applies to the whole OR, so a mark on one of the
    // profile's own rules hides that rule too.
    const SqlExpr where{QStringLiteral(R"((%1 OR %2 = ?) AND %3 NOT IN )"
                                       R"((SELECT "rule_id" FROM "disabled_rules" WHERE "profile_id" = ?))")
                            .arg(owned.sql, _rules.profileId.qualified(), _rules.id.qualified()),
                        {SqlValue(profileId), SqlValue(profileId)}};
    // `owned` tests profile_id IS NULL, which gives 0 for the profile's own rules and 1 for global
    // ones. Sorting on it first puts own rules ahead, whatever their keys; the key only orders
    // rules within each group.
    const QList<OrderingTerm> order{OrderingTerm{owned, false, NullsOrder::sqlDefault},
                                    _rules.order.asc(NullsOrder::last)};
    SqlStatement statement = dbtables::selectAllStatement(_rules.schema(), _rules.aliasedName(), where, order);
    // The subquery reads disabled_rules, so it's listed as a source beside rules.
    return _db->select<Rule>(std::move(statement), {QStringLiteral("rules"), QStringLiteral("disabled_rules")},
                             [](const SqlRow &row) { return toRule(RawRule::decode(row)); });
}

// There is no ORDER BY, so callers can't rely on the order of the ids.
Query<qint64> RulesDao::queryDisabledRuleIds(qint64 profileId) const
{
    return _db->select<qint64>(
        SqlStatement{QStringLiteral(R"(SELECT "rule_id" FROM "disabled_rules" WHERE "profile_id" = ?)"),
                     {SqlValue(profileId)},
                     {}},
        {QStringLiteral("disabled_rules")}, &ruleIdOf);
}

QCoro::Task<QHash<qint64, QSet<QString>>> RulesDao::targetsNaming(QSet<QString> names) const
{
    QHash<qint64, QSet<QString>> out;
    // Without this an empty set would produce IN () with nothing to bind.
    if (names.isEmpty())
        co_return out;
    QList<SqlValue> args;
    for (const QString &name : names)
        args.append(SqlValue(name));
    QString sql = QStringLiteral(R"(SELECT DISTINCT "profile_id", "rule_target" FROM "rules" )"
                                 R"(WHERE "profile_id" IS NOT NULL AND "rule_target" IN ()")
                  + placeholderList(args.size()) + u')';
    QStringList reads{QStringLiteral("rules")};
    const QList<SqlRow> rows = co_await _db->customSelect(std::move(sql), std::move(args), std::move(reads)).get();
    for (const SqlRow &row : rows) {
        // The first row of a profile creates its entry, so a profile without a matching rule is
        // absent from the result rather than mapped to an empty set.
        out[dbschema::readNamed<qint64>(row, QStringLiteral("profile_id"))].insert(
            dbschema::readNamed<QString>(row, QStringLiteral("rule_target")));
    }
    co_return out;
}

// A direct use is a RULE_SET rule with the name in its rule_provider column; a nested use sits in
// the content of a logic rule. The join limits both to profiles of type custom, and also leaves
// out global rules, which have no profile to join.
QCoro::Task<QSet<qint64>> RulesDao::profileIdsUsingRuleProvider(QString name) const
{
    const SqlExpr nested = nestingRuleSet(_rules, name);
    QString sql = QStringLiteral(R"(SELECT DISTINCT "rules"."profile_id" AS "profile_id", )"
                                 R"("rules"."rule_action" AS "rule_action", "rules"."content" AS "content", )"
                                 R"("rules"."rule_provider" AS "rule_provider" FROM "rules" JOIN "profiles" )"
                                 R"(ON "profiles"."id" = "rules"."profile_id" WHERE "profiles"."type" = ? AND )"
                                 R"((("rules"."rule_action" = ? AND "rules"."rule_provider" = ?) OR )")
                  + nested.sql + u')';
    // Values bind by position: profile type, action and provider name for the fixed text, then the
    // arguments of the nested condition, which comes last in the SQL.
    QList<SqlValue> args{SqlValue(enumName(ProfileType::custom)), SqlValue(enumName(RuleAction::RULE_SET)),
                         SqlValue(name)};
    args += nested.args;
    QStringList reads{QStringLiteral("rules"), QStringLiteral("profiles")};
    const QList<SqlRow> rows = co_await _db->customSelect(std::move(sql), std::move(args), std::move(reads)).get();
    QSet<qint64> out;
    for (const SqlRow &row : rows) {
        const std::optional<RuleAction> action =
            enumFromName<RuleAction>(dbschema::readNamed<QString>(row, QStringLiteral("rule_action")));
        // A stored action name that maps to no RuleAction skips its row instead of failing the
        // whole lookup.
        if (!action)
            continue;
        // Only the fields fetched by the SELECT are filled in, so this partial rule serves the
        // reference test and nothing else.
        const Rule rule{.ruleAction = *action,
                        .content = dbschema::readNamed<std::optional<QString>>(row, QStringLiteral("content")),
                        .ruleProvider =
                            dbschema::readNamed<std::optional<QString>>(row, QStringLiteral("rule_provider"))};
        // For the name "ads", a payload that mentions only "ads-extra" passes the LIKE but is
        // dropped here, since the set must hold the exact name.
        if (RuleReferences::ruleSets(rule).contains(name))
            out.insert(dbschema::readNamed<qint64>(row, QStringLiteral("profile_id")));
    }
    co_return out;
}

// Not a coroutine: the rule is converted before the call returns.
QCoro::Task<qint64> RulesDao::putRule(const Rule &rule, std::optional<qint64> profileId) const
{
    return _rules.put(toCompanion(rule, profileId));
}

QCoro::Task<qint64> RulesDao::order(QString key, qint64 ruleId) const
{
    const RulesCompanion change{.order = std::optional<QString>(key)};
    const RulesTable::Filter filter = [ruleId](const RulesTable &t) { return t.id.equals(ruleId); };
    co_return co_await _rules.update(change, filter);
}

QCoro::Task<> RulesDao::delRules(const QSet<qint64> &ids) const
{
    Batch batch;
    // The ids are split into chunks so that no single IN list has to carry them all; the deletes
    // still go out as one batch.
    _rules.deleteInChunks(batch, ids, [](const RulesTable &t, const QList<qint64> &chunk) { return t.id.isIn(chunk); });
    co_await _db->runBatch(std::move(batch));
}

QCoro::Task<> RulesDao::putDisabled(qint64 profileId, qint64 ruleId) const
{
    const DisabledRulesCompanion mark{.profileId = profileId, .ruleId = ruleId};
    (void)co_await _disabled.put(mark);
}

QCoro::Task<qint64> RulesDao::delDisabled(qint64 profileId, qint64 ruleId) const
{
    // Both ids must match, so other profiles' marks on the same rule stay.
    const DisabledRulesTable::Filter filter = [profileId, ruleId](const DisabledRulesTable &t) {
        return t.profileId.equals(profileId) && t.ruleId.equals(ruleId);
    };
    co_return co_await _disabled.remove(filter);
}

// The profile's old rules go first, then the new ones are upserted.
void RulesDao::setProfileRulesWithBatch(qint64 profileId, Batch &batch, const QList<Rule> &rules) const
{
    // Queued before the inserts because the new rows carry the same profile id; a later delete
    // would remove them as well.
    batch.add(_rules.deleteStatement([profileId](const RulesTable &t) { return t.profileId.equals(profileId); }));
    addRekeyed(batch, _rules, rules, profileId);
}

void RulesDao::putAllWithBatch(Batch &batch, const QList<Rule> &rules, const QList<DisabledRule> &marks) const
{
    // One run of keys spans the whole list, whoever owns the rules. For a list A1, B1, A2 the keys
    // k0, k1, k2 leave profile A with k0 and k2, still in the right order.
    addRekeyed(batch, _rules, rules, std::nullopt);
    batch.reserve(marks.size());
    for (const DisabledRule &mark : marks)
        batch.add(_disabled.insertStatement(toCompanion(mark), InsertMode::upsert));
}

void RulesDao::setAllWithBatch(Batch &batch, const QList<Rule> &rules, const QList<DisabledRule> &marks) const
{
    // The constant true condition matches every row. Marks go before the rules they name, and both
    // deletes must precede putAllWithBatch or they would wipe the new rows.
    batch.add(_disabled.deleteStatement([](const DisabledRulesTable &) { return SqlExpr::constant(true); }));
    batch.add(_rules.deleteStatement([](const RulesTable &) { return SqlExpr::constant(true); }));
    putAllWithBatch(batch, rules, marks);
}

// Matches the rule_target column exactly and only for this profile, so global rules with the same
// target keep the old name.
QCoro::Task<qint64> RulesDao::renameRuleTarget(qint64 profileId, QString newName, QString oldName) const
{
    const RulesCompanion change{.ruleTarget = std::optional<QString>(newName)};
    const RulesTable::Filter filter = [profileId, oldName](const RulesTable &t) {
        return t.profileId.equals(profileId) && t.ruleTarget.equals(oldName);
    };
    co_return co_await _rules.update(change, filter);
}

// Works in two passes: a single UPDATE covers rules that hold the name in their own column, then
// nested uses are decoded, rewritten and saved one by one, as the name is buried in their payload.
QCoro::Task<qint64> RulesDao::renameRuleProvider(QList<qint64> profileIds, QString newName, QString oldName) const
{
    if (profileIds.isEmpty())
        co_return 0;
    const RulesCompanion direct{.ruleProvider = std::optional<QString>(newName)};
    const RulesTable::Filter directFilter = [profileIds, oldName](const RulesTable &t) {
        return t.profileId.isIn(profileIds)
            && t.ruleAction.equals(enumName(RuleAction::RULE_SET))
            && t.ruleProvider.equals(oldName);
    };
    qint64 count = co_await _rules.update(direct, directFilter);

    const RulesTable::Filter nestedFilter = [profileIds, oldName](const RulesTable &t) {
        return t.profileId.isIn(profileIds) && nestingRuleSet(t, oldName);
    };
    SqlStatement select = dbtables::selectAllStatement(_rules.schema(), _rules.aliasedName(), nestedFilter(_rules), {});
    QStringList reads{QStringLiteral("rules")};
    Query<Rule> candidates =
        _db->select<Rule>(std::move(select), std::move(reads), [](const SqlRow &row) { return toRule(RawRule::decode(row)); });
    // The candidates are fully read before the first update, so the loop doesn't change rows that
    // a query is still going through.
    const QList<Rule> rules = co_await candidates.get();
    const RenameMap renames{{oldName, newName}};
    for (const Rule &rule : rules) {
        // Skips rows that only the loose LIKE let in, so they're neither rewritten nor counted.
        if (!RuleReferences::ruleSets(rule).contains(oldName))
            continue;
        const Rule renamed = RuleReferences::renamedRuleSets(rule, renames);
        // Only the content is set in the change, as that is where a nested name lives.
        const RulesCompanion change{.content = renamed.content};
        const qint64 id = rule.id;
        const RulesTable::Filter byId = [id](const RulesTable &t) { return t.id.equals(id); };
        co_await _rules.update(change, byId);
        ++count;
    }
    co_return count;
}

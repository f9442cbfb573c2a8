/*
 * Brings an older database to the current schema through a fixed series of steps in ascending
 * order, each entered when the starting version lies below its number. The steps share no state
 * but the database itself, reached through one SchemaChanger, so a later step depends on the shape
 * the earlier ones left. Steps that change a table's shape read the rows they still need into
 * memory first, alter the tables, then write the data back. Required data that is missing ends the
 * run with a MessageException instead of being replaced by a default.
 */
#include "app/database/upgrade_ladder.h"

#include "app/foundation/base/indexing.h"
#include "app/foundation/base/message_exception.h"
#include "app/database/rows.h"
#include "app/database/schema_changer.h"
#include "app/models/clash_config/rule.h"

#include <QPair>

#include <nlohmann/json.hpp>

namespace upgrade_ladder_detail {

using dbschema::schemaOf;
using dbschema::TableSchema;

[[noreturn]] void failMissing(const QString &what)
{
    throw MessageException(QStringLiteral("The database cannot be upgraded: %1 is missing").arg(what));
}

// Throws when the value holds no integer, so callers can use the result as an id without a further
// check.
qint64 requireInteger(const SqlValue &value, const QString &what)
{
    const qint64 *integer = value.integer();
    if (!integer)
        failMissing(what);
    return *integer;
}

// Weaker than requireInteger: only NULL is refused and the type is left unchecked, because the
// callers copy the value on as stored.
void requireValue(const SqlValue &value, const QString &what)
{
    if (value.isNull())
        failMissing(what);
}

// Absent text becomes a null value, while an empty string stays an empty string, so the two remain
// distinct in the database.
SqlValue optionalText(const std::optional<QString> &text)
{
    return text ? SqlValue(*text) : SqlValue();
}

bool createTableIfMissing(const SchemaChanger &s, const TableSchema &table)
{
    // An empty column set is taken to mean that the table does not exist. The result is true only
    // when the table was created here, which lets the caller add an index just in that case.
    if (!s.columnsOf(table.name).isEmpty())
        return false;
    s.createTable(table);
    return true;
}

// The column may be there already, because a table created or rebuilt by an earlier step gets the
// current schema at once. Custom proxies created in the step below 10, for example, already have
// empty_options when the step below 20 looks for it.
void addColumnIfMissing(const SchemaChanger &s, const TableSchema &table, const QString &column)
{
    if (!s.columnsOf(table.name).contains(column))
        s.addColumn(table, column);
}

void renameColumnIfPresent(const SchemaChanger &s)
{
    if (s.columnsOf(QStringLiteral("profiles")).contains(QStringLiteral("overwrite_type")))
        s.renameColumn(QStringLiteral("profiles"), QStringLiteral("overwrite_type"), QStringLiteral("extend_type"));
}

// Version 1 kept each rule as one line; the rule columns are parsed from it.
// The old mapping's positions then become order keys, highest old position
// first within each scene.
void migrateV1Rules(const SchemaChanger &s)
{
    // The value column marks the old shape. It is dropped at the end of this block, so a table
    // that was already converted is left alone.
    if (s.columnsOf(QStringLiteral("rules")).contains(QStringLiteral("value"))) {
        // The table may hold rows, so the NOT NULL columns need a default; the values parsed from
        // each line replace it below.
        for (const char *definition : {
                 "rule_action TEXT NOT NULL DEFAULT ''",
                 "content TEXT NULL",
                 "rule_target TEXT NULL",
                 "rule_provider TEXT NULL",
                 "sub_rule TEXT NULL",
                 "no_resolve INTEGER NOT NULL DEFAULT 0",
                 "src INTEGER NOT NULL DEFAULT 0",
             })
            s.exec(QStringLiteral("ALTER TABLE rules ADD COLUMN ") + QLatin1String(definition));

        const SqlResult lines = s.run(QStringLiteral("SELECT id, value FROM rules"));
        for (const SqlRow &row : lines.rows) {
            const qint64 id = requireInteger(row.at(0), QStringLiteral("the id of a rule"));
            const QString *line = row.at(1).text();
            if (!line)
                failMissing(QStringLiteral("the rule line of rule %1").arg(id));
            // The parsed rule supplies the columns, but the row keeps its id, so mappings that
            // refer to the rule stay valid.
            const Rule rule = Rule::parse(*line, id);
            s.run(QStringLiteral("UPDATE rules SET rule_action = ?, content = ?, rule_target = ?, rule_provider = ?, "
                                 "sub_rule = ?, no_resolve = ?, src = ? WHERE id = ?"),
                  {SqlValue(rule.ruleAction), optionalText(rule.content), optionalText(rule.ruleTarget),
                   optionalText(rule.ruleProvider), optionalText(rule.subRule), SqlValue(rule.noResolve),
                   SqlValue(rule.src), SqlValue(id)});
        }
        // The old line goes only after each row has been converted; a NULL line throws before this
        // point is reached.
        s.exec(QStringLiteral("ALTER TABLE rules DROP COLUMN value"));
    }

    // Without the mapping there is nothing to re-key.
    if (s.columnsOf(QStringLiteral("profile_rule_mapping")).isEmpty())
        return;
    // The sort fixes which row gets which key. Old positions 0, 1 and 2 of a single scene receive
    // keys.at(2), keys.at(1) and keys.at(0); equal positions are settled by the higher id first.
    // All scenes draw from one series of keys.
    const SqlResult mapping =
        s.run(QStringLiteral("SELECT id FROM profile_rule_mapping ORDER BY scene ASC, \"order\" DESC, id DESC"));
    const QList<QString> keys = Indexing::generateNKeys(int(mapping.rows.size()));
    for (qsizetype i = 0; i < mapping.rows.size(); ++i) {
        const qint64 id = requireInteger(mapping.rows.at(i).at(0), QStringLiteral("the id of a rule mapping"));
        s.run(QStringLiteral("UPDATE profile_rule_mapping SET \"order\" = ? WHERE id = ?"), {keys.at(i), id});
    }
}

// Custom proxies once belonged to single profiles; only the global ones stay.
void dropProfileCustomProxies(const SchemaChanger &s)
{
    const QSet<QString> columns = s.columnsOf(QStringLiteral("custom_proxies"));
    if (!columns.contains(QStringLiteral("profile_id")))
        return;
    // The rows must go before the rebuild, while profile_id can still tell profile proxies from
    // global ones.
    s.exec(QStringLiteral("DELETE FROM custom_proxies WHERE profile_id IS NOT NULL"));
    s.exec(QStringLiteral("DROP INDEX IF EXISTS idx_custom_proxies_profile_order"));
    // newColumns names the target columns that the old table cannot supply. The rebuild brings the
    // table to the current schema, so empty_options can arrive here, long before the step that
    // adds it by name.
    SchemaChanger::Rebuild how;
    if (!columns.contains(QStringLiteral("empty_options")))
        how.newColumns.insert(QStringLiteral("empty_options"));
    s.rebuild(schemaOf<RawCustomProxy>(), how);
}

// The new place of a rule: no profileId means a global rule, and order is the key taken over from
// the mapping row that decided the ownership.
struct RuleOwner
{
    std::optional<qint64> profileId;
    SqlValue order;
};

// A rule held in memory while its table is dropped and created anew. The sequence of values must
// match the column list of the INSERT in migrateToCustomProfiles.
struct OldRule
{
    qint64 id = 0;
    // rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, src as stored.
    QList<SqlValue> values;
};

QList<OldRule> readOldRules(const SchemaChanger &s)
{
    QList<OldRule> out;
    if (s.columnsOf(QStringLiteral("rules")).isEmpty())
        return out;
    const SqlResult rows = s.run(QStringLiteral(
        "SELECT id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve, src FROM rules"));
    for (const SqlRow &row : rows.rows) {
        OldRule rule;
        // Columns are read by position: 1 is the action, 6 and 7 are the two flags. These three
        // may not be NULL, while the text columns between them may.
        rule.id = requireInteger(row.at(0), QStringLiteral("the id of a rule"));
        requireValue(row.at(1), QStringLiteral("the rule action of rule %1").arg(rule.id));
        requireValue(row.at(6), QStringLiteral("the no-resolve flag of rule %1").arg(rule.id));
        requireValue(row.at(7), QStringLiteral("the src flag of rule %1").arg(rule.id));
        // Starts at 1 because the id is kept apart, which leaves seven values.
        for (qsizetype i = 1; i < row.size(); ++i)
            rule.values.append(row.at(i));
        out.append(std::move(rule));
    }
    return out;
}

// Profiles of any other extension type become standard profiles; the old
// rule-to-profile mapping becomes rule ownership and disabled marks.
void migrateToCustomProfiles(const SchemaChanger &s)
{
    const TableSchema &profiles = schemaOf<RawProfile>();
    const QSet<QString> profileColumns = s.columnsOf(profiles.name);
    // Profiles without a type get it from their url: an empty url gives 'file', any other gives
    // 'url'. A NULL url also ends in the ELSE branch, since comparing NULL with '' is not true.
    if (!profileColumns.contains(QStringLiteral("type"))) {
        SchemaChanger::Rebuild how;
        how.expressions.insert(QStringLiteral("type"), QStringLiteral("CASE WHEN url = '' THEN 'file' ELSE 'url' END"));
        // Target columns the old table lacks are declared as new. type is left out because its
        // value comes from the expression above.
        for (const dbschema::ColumnSchema &column : profiles.columns) {
            if (column.name != QLatin1String("type") && !profileColumns.contains(column.name))
                how.newColumns.insert(column.name);
        }
        s.rebuild(profiles, how);
    }

    // The ids have to be collected before the UPDATE, which erases the difference between these
    // profiles and standard ones. Both statements must keep the same condition.
    QList<qint64> customIds;
    for (const SqlRow &row :
         s.run(QStringLiteral("SELECT id FROM profiles WHERE extend_type NOT IN ('standard', 'script')")).rows)
        customIds.append(requireInteger(row.at(0), QStringLiteral("the id of a profile")));
    const QSet<qint64> customIdSet(customIds.cbegin(), customIds.cend());
    s.exec(QStringLiteral("UPDATE profiles SET extend_type = 'standard', match_target = NULL "
                          "WHERE extend_type NOT IN ('standard', 'script')"));

    // The mapping is dropped further down, so its absence means there is nothing to convert.
    // Returning here also keeps the existing rules and proxy groups from being dropped.
    if (s.columnsOf(QStringLiteral("profile_rule_mapping")).isEmpty())
        return;

    QSet<qint64> profileIds;
    for (const SqlRow &row : s.run(QStringLiteral("SELECT id FROM profiles")).rows)
        profileIds.insert(requireInteger(row.at(0), QStringLiteral("the id of a profile")));
    const QList<OldRule> oldRules = readOldRules(s);

    OrderedMap<qint64, RuleOwner> owners;
    OrderedSet<QPair<qint64, qint64>> disabled;
    // Global mappings first, each part by ascending order key.
    const SqlResult mappings = s.run(QStringLiteral("SELECT profile_id, rule_id, scene, \"order\" FROM profile_rule_mapping "
                                                    "ORDER BY profile_id IS NOT NULL, \"order\""));
    // The first mapping that qualifies decides a rule's owner, and global rows sort first. Given
    // rule 7 mapped globally with key a, added to profile 3 with key b and disabled in profile 4,
    // the rule becomes global with key a, and only the pair (4, 7) is marked disabled.
    for (const SqlRow &row : mappings.rows) {
        const qint64 ruleId = requireInteger(row.at(1), QStringLiteral("the rule id of a rule mapping"));
        const qint64 *profileId = row.at(0).integer();
        // Skips mappings whose profile no longer exists or whose profile id is not an integer; a
        // NULL profile id passes as global.
        if (!row.at(0).isNull() && (!profileId || !profileIds.contains(*profileId)))
            continue;
        const QString *scene = row.at(2).text();
        const bool noScene = row.at(2).isNull();
        if (!profileId && noScene) {
            // Rules added to a profile that was converted above do not reach this insert or the
            // one below, so without another qualifying mapping they have no owner and are not
            // carried over.
            if (!owners.contains(ruleId))
                owners.insert(ruleId, RuleOwner{std::nullopt, row.at(3)});
        } else if (profileId && scene && *scene == QLatin1String("added") && !customIdSet.contains(*profileId)) {
            if (!owners.contains(ruleId))
                owners.insert(ruleId, RuleOwner{*profileId, row.at(3)});
        } else if (profileId && scene && *scene == QLatin1String("disabled")) {
            disabled.insert(qMakePair(*profileId, ruleId));
        }
    }
    // Each global rule is marked disabled in each converted profile: with profiles 5 and 6 and
    // global rule 7, the pairs (5, 7) and (6, 7) are added. A pair already taken from the mapping
    // is not stored twice, as this is a set.
    for (const qint64 ruleId : owners.keys()) {
        if (owners.find(ruleId)->profileId)
            continue;
        for (const qint64 customId : customIds)
            disabled.insert(qMakePair(customId, ruleId));
    }

    // oldRules, owners and disabled must be complete by now, because this removes the tables they
    // were read from. Dropping a table drops its indexes too, hence the createIndex calls after
    // the new tables.
    for (const char *table : {"profile_rule_mapping", "rules", "proxy_dialers", "proxy_groups"})
        s.exec(QStringLiteral("DROP TABLE IF EXISTS ") + QLatin1String(table));
    s.createTable(schemaOf<RawRule>());
    s.createTable(schemaOf<RawDisabledRule>());
    s.createTable(schemaOf<RawProxyGroup>());
    s.createTable(schemaOf<RawProxyDialer>());
    for (const char *index : {"idx_rule_target", "idx_rules_profile_order", "idx_proxy_groups_profile_order"})
        s.createIndex(dbschema::indexNamed(QLatin1String(index)));

    QSet<qint64> inserted;
    for (const OldRule &rule : oldRules) {
        const RuleOwner *owner = owners.find(rule.id);
        if (!owner)
            continue;
        // Ten arguments for ten placeholders: the id, the owner or NULL, the seven stored values
        // and the order key.
        QList<SqlValue> args{rule.id, owner->profileId ? SqlValue(*owner->profileId) : SqlValue()};
        args.append(rule.values);
        args.append(owner->order);
        s.run(QStringLiteral("INSERT INTO rules (id, profile_id, rule_action, content, rule_target, rule_provider, "
                             "sub_rule, no_resolve, src, \"order\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              std::move(args));
        inserted.insert(rule.id);
    }
    for (const QPair<qint64, qint64> &mark : disabled.items()) {
        // Marks are written only for rules that were inserted, so none refers to a rule that was
        // left behind.
        if (inserted.contains(mark.second))
            s.run(QStringLiteral("INSERT INTO disabled_rules (profile_id, rule_id) VALUES (?, ?)"),
                  {mark.first, mark.second});
    }
}

// Pairs a column of the old proxy_groups table with the key its value gets in the JSON definition.
struct GroupOption
{
    const char *column;
    const char *key;
};

// Value options keep their stored value; flag options become booleans.
constexpr GroupOption groupValueOptions[] = {
    {"url", "url"},
    {"interval", "interval"},
    {"timeout", "timeout"},
    {"max_failed_times", "max-failed-times"},
    {"filter", "filter"},
    {"exclude_filter", "exclude-filter"},
    {"exclude_type", "exclude-type"},
    {"expected_status", "expected-status"},
    {"tolerance", "tolerance"},
    {"strategy", "strategy"},
    {"hash_key", "hash-key"},
    {"default_selected", "default-selected"},
    {"empty_fallback", "empty-fallback"},
    {"icon", "icon"},
};
constexpr GroupOption groupFlagOptions[] = {
    {"lazy", "lazy"},
    {"disable_u_d_p", "disable-udp"},
    {"include_all", "include-all"},
    {"include_all_proxies", "include-all-proxies"},
    {"include_all_providers", "include-all-providers"},
    {"hidden", "hidden"},
};

// Turns whichever alternative the value holds into JSON. Text and bytes pass through std::string
// as UTF-8, and numbers go in unchanged.
Json storedValueJson(const SqlValue &value)
{
    return std::visit(
        [](const auto &v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return nullptr;
            else if constexpr (std::is_same_v<T, QString>)
                return v.toStdString();
            else if constexpr (std::is_same_v<T, QByteArray>)
                return QString::fromUtf8(v).toStdString();
            else
                return v;
        },
        value.storage());
}

// One column per group option becomes one JSON object in `definition`.
void moveGroupOptionsToDefinition(const SchemaChanger &s)
{
    // No columns means no table, and an existing definition column means the options were already
    // moved or the table was created in the current shape by migrateToCustomProfiles.
    const QSet<QString> columns = s.columnsOf(QStringLiteral("proxy_groups"));
    if (columns.isEmpty() || columns.contains(QStringLiteral("definition")))
        return;
    // The option columns must be read before the rebuild, which replaces the table with one of the
    // current schema.
    const SqlResult groups = s.run(QStringLiteral("SELECT * FROM proxy_groups"));
    SchemaChanger::Rebuild how;
    how.newColumns.insert(QStringLiteral("definition"));
    s.rebuild(schemaOf<RawProxyGroup>(), how);

    for (const SqlRow &row : groups.rows) {
        const SqlValue *idValue = row.find(QStringLiteral("id"));
        const qint64 id = requireInteger(idValue ? *idValue : SqlValue(), QStringLiteral("the id of a proxy group"));
        Json definition = Json::object();
        for (const GroupOption &option : groupValueOptions) {
            // Columns the old table lacked and options that are NULL leave no key, so an unset
            // option stays unset. A stored tolerance of 50 becomes "tolerance": 50.
            if (const SqlValue *value = row.find(QLatin1String(option.column)); value && !value->isNull())
                definition[option.key] = storedValueJson(*value);
        }
        for (const GroupOption &option : groupFlagOptions) {
            // Zero is a set option here: a lazy value of 0 gives "lazy": false, while NULL holds
            // no integer and leaves the key out.
            if (const SqlValue *value = row.find(QLatin1String(option.column)); value && value->integer())
                definition[option.key] = *value->integer() != 0;
        }
        // A group without any option keeps the definition the rebuild gave it.
        if (!definition.empty())
            s.run(QStringLiteral("UPDATE proxy_groups SET definition = ? WHERE id = ?"),
                  {QString::fromStdString(definition.dump()), id});
    }
}

} // namespace upgrade_ladder_detail

// A file at version 9 skips the steps up to 8 and runs those for 10, 17, 18, 19 and 20; at 20
// nothing runs. New steps belong at the end, since earlier ones prepare the columns and tables
// that later ones read.
void upgradeSchema(SqlConnection &connection, int fromVersion)
{
    using namespace upgrade_ladder_detail;
    const SchemaChanger s(connection);
    const TableSchema &profiles = schemaOf<RawProfile>();
    const TableSchema &scripts = schemaOf<RawScript>();
    const TableSchema &providers = schemaOf<RawClashProvider>();
    const TableSchema &customProxies = schemaOf<RawCustomProxy>();
    const TableSchema &iconSets = schemaOf<RawIconSet>();

    if (fromVersion < 2) {
        // The usage records come with their index.
        if (createTableIfMissing(s, schemaOf<IconRecord>()))
            s.createIndex(dbschema::indexNamed(QStringLiteral("last_accessed_url")));
        migrateV1Rules(s);
    }
    if (fromVersion < 3)
        addColumnIfMissing(s, profiles, QStringLiteral("match_target"));
    if (fromVersion < 4)
        addColumnIfMissing(s, scripts, QStringLiteral("url"));
    if (fromVersion < 5)
        addColumnIfMissing(s, scripts, QStringLiteral("order"));
    if (fromVersion < 6)
        createTableIfMissing(s, providers);
    // If the table was created just above, it already has this shape and the rebuild changes
    // nothing in it.
    if (fromVersion < 8)
        s.rebuild(providers);
    if (fromVersion < 10)
        createTableIfMissing(s, customProxies);
    if (fromVersion < 17) {
        // The rename must come first: migrateToCustomProfiles selects by extend_type, and its
        // rebuild would otherwise treat that column as new instead of carrying the old values
        // over.
        renameColumnIfPresent(s);
        dropProfileCustomProxies(s);
        migrateToCustomProfiles(s);
        createTableIfMissing(s, iconSets);
        addColumnIfMissing(s, iconSets, QStringLiteral("last_update_time"));
        addColumnIfMissing(s, profiles, QStringLiteral("overrides"));
    }
    if (fromVersion < 18)
        moveGroupOptionsToDefinition(s);
    if (fromVersion < 19)
        addColumnIfMissing(s, profiles, QStringLiteral("age_secret_key"));
    if (fromVersion < 20)
        addColumnIfMissing(s, customProxies, QStringLiteral("empty_options"));
}

/*
 * Upgrades database files of older versions and checks the resulting schema and rows. A test
 * writes a file from an old schema and its own rows with a raw SQLite connection, and the first
 * statement through Database then brings it to version 20. Results are read as raw text rows from
 * the closed file, and in several tests once more through the DAO and table classes, which reopens
 * it. One parameterized suite compares the shape of each upgraded file with that of a new
 * database. Another adds a single bad row and checks that a failed upgrade leaves the file as it
 * was.
 */
#include "app/foundation/base/indexing.h"
#include "app/database/rules_dao.h"
#include "tests/database/database_test_support.h"
#include "tests/database/old_schema_fixtures.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace dbtest;

namespace upgradetest {

using Rows = std::vector<std::string>;

// Each result row as its values joined by "|", NULL written as NULL.
Rows rowsOf(SQLite::Database &raw, const std::string &sql)
{
    // The connection stays with the caller, so the same reading works for a file and for a
    // database in memory.
    SQLite::Statement query(raw, sql);
    Rows out;
    while (query.executeStep()) {
        std::string row;
        for (int i = 0; i < query.getColumnCount(); ++i) {
            const SQLite::Column value = query.getColumn(i);
            // Values are not escaped, so a stored text NULL looks like a real one, and code that
            // splits a row again relies on names without a bar.
            row += (i ? "|" : "") + (value.isNull() ? std::string("NULL") : value.getString());
        }
        out.push_back(row);
    }
    return out;
}

Rows rowsOf(const QString &path, const std::string &sql)
{
    // The connection lives for this one query, so no handle stays open when the database opens the
    // file again.
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    return rowsOf(raw, sql);
}

// What a schema is made of, order-free where SQLite's order is history:
// every entity, each table's columns (name, type, nullability, default,
// primary-key position) and references, each index's columns.
struct Shape
{
    // Each entry is a row of type, name and table, such as index|idx_rule_target|rules.
    std::set<std::string> entities;
    std::map<std::string, std::set<std::string>> columns;
    // Tables without a foreign key have no entry here, which the size check in the shape test
    // builds on.
    std::map<std::string, std::set<std::string>> references;
    // Index columns are kept in order as one string, such as profile_id,order, with a comma after
    // each, because their order decides what an index can be used for.
    std::map<std::string, std::string> indexes;
};

Shape shapeOf(SQLite::Database &raw)
{
    Shape shape;
    for (const std::string &entity :
         rowsOf(raw, "SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")) {
        shape.entities.insert(entity);
        const std::string type = entity.substr(0, entity.find('|'));
        // The name lies between the first and the last bar. In index|idx_rule_target|rules the
        // type is 5 long, so the name starts at 6, and the last bar at 21 gives a length of 15.
        const std::string name = entity.substr(type.size() + 1, entity.rfind('|') - type.size() - 1);
        const std::string quoted = "'" + name + "'";
        if (type == "table") {
            // notnull, from, table and to are SQL keywords and need quotes to be read as column
            // names.
            for (const std::string &column :
                 rowsOf(raw, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(" + quoted + ")"))
                shape.columns[name].insert(column);
            for (const std::string &reference :
                 rowsOf(raw, "SELECT \"from\", \"table\", \"to\", on_update, on_delete FROM pragma_foreign_key_list("
                                 + quoted + ")"))
                shape.references[name].insert(reference);
        } else if (type == "index") {
            // Sorted by the position in the index, as the names are appended one after another.
            for (const std::string &column :
                 rowsOf(raw, "SELECT name FROM pragma_index_info(" + quoted + ") ORDER BY seqno"))
                shape.indexes[name] += column + ",";
        }
    }
    return shape;
}

Shape shapeOf(const QString &path)
{
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    return shapeOf(raw);
}

// The schema a new file gets.
const Shape &currentShape()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and the test cases share one result.
    static const Shape shape = [] {
        SQLite::Database raw(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The statements run in the order of the list, as an index can only be created after its
        // table.
        for (const dbschema::SchemaEntity &entity : Database::allSchemaEntities())
            raw.exec(entity.createStatement.toStdString());
        return shapeOf(raw);
    }();
    return shape;
}

// Table or index name to its stored CREATE statement.
std::map<std::string, std::string> createStatements(const QString &path)
{
    std::map<std::string, std::string> out;
    // Split at the first bar only, so the rest is the statement with whatever it contains.
    for (const std::string &entry : rowsOf(path, "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"))
        out[entry.substr(0, entry.find('|'))] = entry.substr(entry.find('|') + 1);
    return out;
}

Rows columnNames(const QString &path, const std::string &table)
{
    // cid is the position in the table, so this shows where an added column ended up.
    return rowsOf(path, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

// Works for any row type with an id and keeps the order of the query.
template <class Row>
QList<qint64> idsOf(const QList<Row> &rows)
{
    QList<qint64> out;
    for (const Row &row : rows)
        out.append(row.id);
    return out;
}

class UpgradeTest : public DatabaseTest
{
protected:
    // Has to run before the first use of db(), which would otherwise create a new file at version
    // 20. The connection closes on return.
    void writeFixture(const std::string &sql) const
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec(sql);
    }

    // Opens the file, which upgrades it, and closes it again; the result is
    // at version 20 with no broken reference.
    void upgrade()
    {
        (void)awaitTask(db().profiles.count().get());
        // The checks below open their own connections, so the upgraded file is closed first. A
        // later db() in a test opens it again, then already at version 20.
        closeDb();
        EXPECT_EQ(dbtest::storedVersion(path), 20);
        EXPECT_EQ(rows("PRAGMA foreign_key_check"), Rows{});
        EXPECT_EQ(rows("PRAGMA integrity_check"), Rows{"ok"});
    }

    // Reads the fixture's file, and is used both before and after an upgrade.
    Rows rows(const std::string &sql) const { return rowsOf(path, sql); }
};

// fixture returns the SQL that builds the old file, and version is what that file must report
// before the upgrade. The name becomes part of the test name, so it has to be unique and made of
// letters, digits and underscores.
struct VersionCase
{
    const char *name;
    std::string (*fixture)();
    int version;
};

// GoogleTest finds this through the namespace of its argument, so it must stay next to the type.
// Otherwise a parameter would be printed as raw bytes.
void PrintTo(const VersionCase &c, std::ostream *out)
{
    *out << c.name;
}

class UpgradeShapeTest : public UpgradeTest, public testing::WithParamInterface<VersionCase>
{
};

TEST_P(UpgradeShapeTest, EndsWithExactlyTheTablesColumnsReferencesAndIndexesOfVersion20)
{
    writeFixture(GetParam().fixture());
    // Guards the starting point: a fixture with the wrong version would run other steps than the
    // case is named for.
    ASSERT_EQ(dbtest::storedVersion(path), GetParam().version);
    upgrade();

    // Not const, because the lookups below use operator[], which gives an empty set for a missing
    // table and so turns it into a failed comparison.
    Shape shape = shapeOf(path);
    const Shape &expected = currentShape();
    EXPECT_EQ(shape.entities, expected.entities) << "no old table or index may be left, none missing";
    for (const auto &[table, columns] : expected.columns)
        EXPECT_EQ(shape.columns[table], columns) << table;
    for (const auto &[table, references] : expected.references)
        EXPECT_EQ(shape.references[table], references) << table;
    // The loop above visits just the tables that should have references; the size shows one that
    // gained references it should not have.
    EXPECT_EQ(shape.references.size(), expected.references.size());
    EXPECT_EQ(shape.indexes, expected.indexes);
}

// Two starting points come in a second form under the same version number: a version 1 file that
// already has later changes, and a version 16 file without the mapping table. The upgrade must
// cope with what the file holds and not go by the number alone.
INSTANTIATE_TEST_SUITE_P(UpgradeFrom, UpgradeShapeTest,
                         testing::Values(VersionCase{"version1", oldschema::version1, 1},
                                         VersionCase{"version1WithLaterChanges", oldschema::version1WithLaterChanges, 1},
                                         VersionCase{"version7", oldschema::version7, 7},
                                         VersionCase{"version16", oldschema::version16, 16},
                                         VersionCase{"version16WithoutMappings", oldschema::version16WithoutMappings, 16},
                                         VersionCase{"version17", oldschema::version17, 17},
                                         VersionCase{"version18", oldschema::version18, 18},
                                         VersionCase{"version19", oldschema::version19, 19}),
                         [](const testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, Version1RuleLinesAreSplitAndTheirMappingsRekeyedThenOwned)
{
    // The lines cover an ordinary rule, both flags, an unknown action, a provider, a match without
    // content, a sub-rule with a comma inside its parentheses, and rule 17, which no mapping
    // mentions. Mappings 4 and 5 share an order, so their ids must decide.
    writeFixture(oldschema::version1() + R"(
        INSERT INTO profiles (id, label, url, overwrite_type, script_id, auto_update_duration_millis, auto_update,
                              selected_map, unfold_set, "order")
        VALUES (1, 'Home', '', 'standard', NULL, 0, 0, '{}', '[]', 0),
               (2, 'Sub', 'https://sub.example/a', 'script', 5, 3600000, 1, '{"G":"hk"}', '["G"]', 1);
        INSERT INTO scripts VALUES (5, 'fix', 1700000000);
        INSERT INTO rules VALUES
            (10, 'DOMAIN-SUFFIX,example.com,DIRECT'), (11, 'IP-CIDR,10.0.0.0/8,Proxy,no-resolve'),
            (12, 'FOO,bar,REJECT'), (13, 'RULE-SET,ads,REJECT'), (14, 'IP-CIDR6,::1/128,DIRECT,src'),
            (15, 'MATCH,Proxy'), (16, 'SUB-RULE,(NETWORK,tcp),sub1'), (17, 'DOMAIN,unmapped.example,DIRECT');
        -- Global, added and disabled mappings; 4 and 5 have the same order.
        INSERT INTO profile_rule_mapping (id, profile_id, rule_id, scene, "order") VALUES
            (1, NULL, 10, NULL, 1), (2, NULL, 11, NULL, 5), (3, NULL, 12, NULL, 3), (8, NULL, 16, NULL, 0),
            (4, 1, 13, 'added', 2), (5, 1, 14, 'added', 2), (6, 2, 15, 'added', 7),
            (7, 2, 10, 'disabled', 1);
    )");
    upgrade();

    // Keys follow scene (global first), then the old order downwards, then the id downwards.
    const auto key = [keys = Indexing::generateNKeys(8)](int i) { return keys.at(i).toStdString(); };
    // Traced: the globals by falling order are 11 (5), 12 (3), 10 (1) and 16 (0) with keys 0 to 3.
    // Of the added ones, 15 (7) gets key 4, then mapping 5 with rule 14 key 5 and mapping 4 with
    // rule 13 key 6. The disabled mapping uses up the eighth key, which appears nowhere, since a
    // mark has no order. The unknown FOO becomes DOMAIN, the provider name leaves content for its
    // own column, and the unmapped rule 17 is dropped.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve,
                             src, "order" FROM rules ORDER BY id)"),
              (Rows{
                  "10|NULL|DOMAIN_SUFFIX|example.com|DIRECT|NULL|NULL|0|0|" + key(2),
                  "11|NULL|IP_CIDR|10.0.0.0/8|Proxy|NULL|NULL|1|0|" + key(0),
                  "12|NULL|DOMAIN|bar|REJECT|NULL|NULL|0|0|" + key(1),
                  "13|1|RULE_SET|NULL|REJECT|ads|NULL|0|0|" + key(6),
                  "14|1|IP_CIDR6|::1/128|DIRECT|NULL|NULL|0|1|" + key(5),
                  "15|2|MATCH|NULL|Proxy|NULL|NULL|0|0|" + key(4),
                  "16|NULL|SUB_RULE|(NETWORK,tcp)|NULL|NULL|sub1|0|0|" + key(3),
              }));
    // The disabled mapping becomes a plain pair of profile and rule.
    EXPECT_EQ(rows("SELECT profile_id, rule_id FROM disabled_rules"), Rows{"2|10"});
    // The type is new and follows from the address: profile 1 with an empty url becomes a file,
    // profile 2 a url.
    EXPECT_EQ(rows(R"(SELECT id, type, label, url, extend_type, script_id, match_target, auto_update_duration_millis,
                             auto_update, selected_map, unfold_set, "order", age_secret_key, overrides
                      FROM profiles ORDER BY id)"),
              (Rows{"1|file|Home||standard|NULL|NULL|0|0|{}|[]|0|NULL|NULL",
                    R"(2|url|Sub|https://sub.example/a|script|5|NULL|3600000|1|{"G":"hk"}|["G"]|1|NULL|NULL)"}));
    // The columns added to scripts after version 1 are NULL for an old row.
    EXPECT_EQ(rows(R"(SELECT id, label, last_update_time, url, "order" FROM scripts)"),
              Rows{"5|fix|1700000000|NULL|NULL"});

    // The same result seen through the queries: own rules first, then the globals by key.
    const RulesDao rules(db());
    EXPECT_EQ(idsOf(awaitTask(rules.queryAddedRules(1).get())), (QList<qint64>{14, 13, 11, 12, 10, 16}));
    // Rule 10 is absent because profile 2 had it disabled.
    EXPECT_EQ(idsOf(awaitTask(rules.queryAddedRules(2).get())), (QList<qint64>{15, 11, 12, 16}));
    const QList<RawProfile> profiles = awaitTask(db().profiles.readableRows().get());
    ASSERT_EQ(idsOf(profiles), (QList<qint64>{1, 2}));
    EXPECT_EQ(profiles.at(0).type, ProfileType::file);
    EXPECT_EQ(profiles.at(1).type, ProfileType::url);
    EXPECT_EQ(profiles.at(1).extendType, ExtendType::script);
}

TEST_F(UpgradeTest, Version16OtherExtensionTypesBecomeStandardProfilesThatDisableEveryGlobalRule)
{
    // Profile 2 has the extension type custom, which the upgrade replaces. The mappings include a
    // rule that is both global and added (24), one that is only disabled (25), a mark that profile
    // 2 would get anyway (9), and two entries of a profile 9 that does not exist.
    writeFixture(oldschema::version16() + R"(
        INSERT INTO profiles (id, label, url, overwrite_type, script_id, match_target, auto_update_duration_millis,
                              auto_update, selected_map, unfold_set)
        VALUES (1, 'Plain', 'https://sub.example/a', 'standard', NULL, 'Proxy', 0, 0, '{}', '[]'),
               (2, 'Mine', '', 'custom', NULL, 'DIRECT', 0, 0, '{}', '[]'),
               (3, 'Scripted', '', 'script', 5, NULL, 0, 0, '{}', '[]');
        INSERT INTO scripts VALUES (5, 'fix', 1700000000, 'https://s.example/fix.js', 0);
        INSERT INTO rules VALUES
            (20, 'DOMAIN', 'a.example', 'DIRECT', NULL, NULL, 0, 0),
            (21, 'IP_CIDR', '10.0.0.0/8', 'Proxy', NULL, NULL, 1, 1),
            (22, 'DOMAIN_SUFFIX', 'own.example', 'DIRECT', NULL, NULL, 0, 0),
            (23, 'DOMAIN', 'mine.example', 'DIRECT', NULL, NULL, 0, 0),
            (24, 'RULE_SET', NULL, 'REJECT', 'ads', NULL, 0, 0),
            (25, 'DOMAIN', 'unowned.example', 'DIRECT', NULL, NULL, 0, 0),
            (26, 'DOMAIN', 'vanished.example', 'DIRECT', NULL, NULL, 0, 0);
        INSERT INTO profile_rule_mapping (id, profile_id, rule_id, scene, "order") VALUES
            (1, NULL, 20, NULL, 'a1'), (2, NULL, 21, NULL, 'a0'), (3, NULL, 24, NULL, 'a3'),
            (4, 1, 24, 'added', 'a2'),
            (5, 1, 22, 'added', 'a0'),
            (6, 2, 23, 'added', 'a1'),
            (7, 1, 20, 'disabled', 'a4'), (8, 3, 21, 'disabled', 'a5'),
            (9, 2, 20, 'disabled', 'a6'),
            (10, 1, 25, 'disabled', 'a7'),
            (11, 9, 26, 'added', 'a8'), (12, 9, 20, 'disabled', 'a9');
        INSERT INTO custom_proxies VALUES
            (30, NULL, '{"name":"hk","type":"socks5"}', 'a0'), (31, 2, '{"name":"own","type":"http"}', 'a1');
        INSERT INTO proxy_groups VALUES (40, 1, 'G', 'url-test', '["hk"]', 'https://t.example', 300, 'a0');
        INSERT INTO proxy_dialers VALUES (1, 30, 'G');
        INSERT INTO icon_records VALUES ('https://i.example/a.png', 100);
        INSERT INTO clash_providers VALUES (50, 'rule', 'ads', 'https://r.example/ads.yaml', 'domain', 'yaml', 1);
    )");
    upgrade();

    // Profile 2 turns into a standard profile and loses its match target, while the standard
    // profile 1 keeps its own.
    EXPECT_EQ(rows("SELECT id, type, label, url, extend_type, script_id, match_target FROM profiles ORDER BY id"),
              (Rows{"1|url|Plain|https://sub.example/a|standard|NULL|Proxy", "2|file|Mine||standard|NULL|NULL",
                    "3|file|Scripted||script|5|NULL"}));
    // 24 is global and added: it stays global under its global key. 23 was
    // the custom profile's own, 25 only disabled, 26 of a vanished profile.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, rule_action, content, rule_target, rule_provider, sub_rule, no_resolve,
                             src, "order" FROM rules ORDER BY id)"),
              (Rows{"20|NULL|DOMAIN|a.example|DIRECT|NULL|NULL|0|0|a1", "21|NULL|IP_CIDR|10.0.0.0/8|Proxy|NULL|NULL|1|1|a0",
                    "22|1|DOMAIN_SUFFIX|own.example|DIRECT|NULL|NULL|0|0|a0",
                    "24|NULL|RULE_SET|NULL|REJECT|ads|NULL|0|0|a3"}));
    // Profile 2 is marked for all three globals, 20, 21 and 24. Its old mark on 20 falls together
    // with the new one, as the pair is the primary key. The mark on the dropped rule 25 and the
    // one of profile 9 are gone.
    EXPECT_EQ(rows("SELECT profile_id, rule_id FROM disabled_rules ORDER BY 1, 2"),
              (Rows{"1|20", "2|20", "2|21", "2|24", "3|21"}));
    // Proxy 31 belonged to the custom profile and is removed. Proxy 30 had no profile and stays,
    // in a table that no longer has that column.
    EXPECT_EQ(rows(R"(SELECT id, definition, "order", empty_options FROM custom_proxies)"),
              Rows{R"(30|{"name":"hk","type":"socks5"}|a0|NULL)"});
    // Groups and dialers are cleared on this path, even those of the standard profile 1.
    EXPECT_EQ(rows("SELECT * FROM proxy_groups"), Rows{});
    EXPECT_EQ(rows("SELECT * FROM proxy_dialers"), Rows{});
    EXPECT_EQ(rows("SELECT url, last_accessed FROM icon_records"), Rows{"https://i.example/a.png|100"});
    EXPECT_EQ(rows(R"(SELECT id, kind, label, url, behavior, format, "order" FROM clash_providers)"),
              Rows{"50|rule|ads|https://r.example/ads.yaml|domain|yaml|1"});
    EXPECT_EQ(rows(R"(SELECT id, label, last_update_time, url, "order" FROM scripts)"),
              Rows{"5|fix|1700000000|https://s.example/fix.js|0"});

    const RulesDao rules(db());
    // Own rule 22 first, then the globals 21 (a0) and 24 (a3); 20 (a1) is disabled for this
    // profile.
    EXPECT_EQ(idsOf(awaitTask(rules.queryAddedRules(1).get())), (QList<qint64>{22, 21, 24}));
    // Its own rule was deleted and each global is disabled, so a former custom profile ends up
    // with no added rules.
    EXPECT_EQ(idsOf(awaitTask(rules.queryAddedRules(2).get())), QList<qint64>{});
    // Profile 3 disabled 21 itself, which leaves 20 and 24.
    EXPECT_EQ(idsOf(awaitTask(rules.queryAddedRules(3).get())), (QList<qint64>{20, 24}));
    EXPECT_EQ(idsOf(awaitTask(db().profiles.readableRows().get())), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(idsOf(awaitTask(db().customProxies.readableRows().get())), QList<qint64>{30});
}

TEST_F(UpgradeTest, WithoutMappingTableOnlyProfilesChangeAndRulesGroupsAndDialersStay)
{
    // In this form of version 16 the rules already carry their profile_id, so there are no
    // mappings to convert.
    writeFixture(oldschema::version16WithoutMappings() + R"(
        INSERT INTO profiles (id, label, url, overwrite_type, match_target, auto_update_duration_millis, auto_update,
                              selected_map, unfold_set)
        VALUES (1, 'Plain', 'https://sub.example/a', 'standard', 'Proxy', 0, 0, '{}', '[]'),
               (2, 'Mine', '', 'custom', 'DIRECT', 0, 0, '{}', '[]');
        INSERT INTO rules (id, profile_id, rule_action, content, rule_target, "order")
        VALUES (70, 2, 'DOMAIN', 'mine.example', 'DIRECT', 'a0'), (71, NULL, 'MATCH', NULL, 'Proxy', 'a0');
        INSERT INTO proxy_groups (id, profile_id, name, type, proxies, "order")
        VALUES (80, 2, 'G', 'select', '["hk"]', 'a0');
        INSERT INTO custom_proxies VALUES (30, NULL, '{"name":"hk","type":"socks5"}', 'a0');
        INSERT INTO proxy_dialers VALUES (2, 30, 'G');
    )");
    upgrade();

    // The custom profile still becomes a standard one without a match target, as in the test with
    // mappings.
    EXPECT_EQ(rows("SELECT id, type, extend_type, match_target FROM profiles ORDER BY id"),
              (Rows{"1|url|standard|Proxy", "2|file|standard|NULL"}));
    // Rule 70 belongs to the former custom profile and is kept here, in contrast to the path with
    // mappings.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, rule_action, content, rule_target, "order" FROM rules ORDER BY id)"),
              (Rows{"70|2|DOMAIN|mine.example|DIRECT|a0", "71|NULL|MATCH|NULL|Proxy|a0"}));
    // No marks are made for the former custom profile either, so the globals stay enabled for it.
    EXPECT_EQ(rows("SELECT * FROM disabled_rules"), Rows{});
    // The group survives with its proxies and key. It had no options set, which gives the empty
    // object as its definition.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, name, type, proxies, use, definition, "order" FROM proxy_groups)"),
              Rows{R"(80|2|G|select|["hk"]|NULL|{}|a0)"});
    EXPECT_EQ(rows("SELECT profile_id, proxy_id, target FROM proxy_dialers"), Rows{"2|30|G"});
}

// columns and values are parallel lists, both null for a group without options. definition is the
// exact text expected, including the order of its keys.
struct GroupCase
{
    const char *name;
    // Option columns and their SQL values; none for a group without options.
    const char *columns;
    const char *values;
    const char *definition;
};

TEST_F(UpgradeTest, Version17GroupOptionsMoveIntoTheDefinitionThenLaterColumnsAreAdded)
{
    // Options left NULL are omitted while a zero is kept, and a flag of 2 counts as true. The keys
    // come in a fixed order whatever the column order: timeout precedes filter although the case
    // lists filter first. Underscores become hyphens, with disable_u_d_p turning into disable-udp.
    // The filter contains a parenthesis followed by a quote, which would end a plain raw string,
    // hence the named delimiters.
    const QList<GroupCase> cases = {
        {"a few options", "interval, lazy, hidden", "300, 1, 0", R"({"interval":300,"lazy":true,"hidden":false})"},
        {"no options", nullptr, nullptr, "{}"},
        {"zero and a flag above one", "tolerance, include_all", "0, 2", R"({"tolerance":0,"include-all":true})"},
        // Each value as stored: the text in an integer column stays text.
        {"text to escape", "filter, timeout", R"sql('(?i)"hk"\d', '5s')sql", R"json({"timeout":"5s","filter":"(?i)\"hk\"\\d"})json"},
        {"every option",
         "hidden, include_all_providers, include_all_proxies, include_all, disable_u_d_p, lazy, icon, empty_fallback, "
         "default_selected, hash_key, strategy, tolerance, expected_status, exclude_type, exclude_filter, filter, "
         "max_failed_times, timeout, interval, url",
         "1, 0, 1, 0, 1, 0, 'https://i.example/g.png', 'DIRECT', 'HK 1', 'k', 'round-robin', 50, '204', 'direct', "
         "'test', 'HK', 3, 5000, 300, 'https://cp.example/generate_204'",
         R"({"url":"https://cp.example/generate_204","interval":300,"timeout":5000,"max-failed-times":3,)"
         R"("filter":"HK","exclude-filter":"test","exclude-type":"direct","expected-status":"204","tolerance":50,)"
         R"("strategy":"round-robin","hash-key":"k","default-selected":"HK 1","empty-fallback":"DIRECT",)"
         R"("icon":"https://i.example/g.png","lazy":false,"disable-udp":true,"include-all":false,)"
         R"("include-all-proxies":true,"include-all-providers":false,"hidden":true})"},
    };
    std::string sql = oldschema::version17() + R"(
        INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update,
                              selected_map, unfold_set)
        VALUES (1, 'url', 'Sub', 'https://sub.example/a', 'standard', 0, 0, '{}', '[]');
        INSERT INTO rules (id, profile_id, rule_action, content, rule_target, "order")
        VALUES (70, 1, 'DOMAIN', 'a.example', 'DIRECT', 'a0');
        INSERT INTO custom_proxies VALUES (30, '{"name":"hk","type":"socks5"}', 'a0');
        INSERT INTO proxy_dialers VALUES (1, 30, 'G0');
    )";
    // Filled in step with the inserts, so the row at index i belongs to case i.
    Rows expectedGroups;
    for (int i = 0; i < cases.size(); ++i) {
        const GroupCase &c = cases.at(i);
        // Case i becomes group 60 + i with the name Gi and the key ai, so case 2 is group 62, G2
        // and a2.
        const std::string id = std::to_string(60 + i);
        const std::string extraColumns = c.columns ? std::string(", ") + c.columns : "";
        const std::string extraValues = c.values ? std::string(", ") + c.values : "";
        // The raw string leaves the column list open after the order column, so that the option
        // columns of the case can be appended before the closing parenthesis.
        sql += R"(INSERT INTO proxy_groups (id, profile_id, name, type, proxies, "order")" + extraColumns + ") VALUES ("
            + id + ", 1, 'G" + std::to_string(i) + "', 'url-test', '[\"hk\"]', 'a" + std::to_string(i) + "'"
            + extraValues + ");\n";
        expectedGroups.push_back(id + "|1|G" + std::to_string(i) + "|url-test|[\"hk\"]|NULL|" + c.definition + "|a"
                                 + std::to_string(i));
    }
    writeFixture(sql);
    // Taken before the upgrade, to show afterwards which statements were left alone.
    auto before = createStatements(path);
    upgrade();

    const Rows groups =
        rows(R"(SELECT id, profile_id, name, type, proxies, use, definition, "order" FROM proxy_groups ORDER BY id)");
    // Stops here if the counts differ, because the loop reads both lists by index.
    ASSERT_EQ(groups.size(), expectedGroups.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(groups.at(i), expectedGroups.at(i)) << cases.at(i).name;

    // Steps 19 and 20 add their columns at the end; nothing else is remade.
    EXPECT_EQ(columnNames(path, "profiles").back(), "age_secret_key");
    EXPECT_EQ(columnNames(path, "custom_proxies"), (Rows{"id", "definition", "order", "empty_options"}));
    auto after = createStatements(path);
    // These three tables change between versions 17 and 20. What remains, the indexes included,
    // must have the same text as before, so an index lost in rebuilding proxy_groups would show up
    // here.
    for (const char *changed : {"profiles", "custom_proxies", "proxy_groups"}) {
        before.erase(changed);
        after.erase(changed);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(rows(R"(SELECT id, profile_id, rule_action, "order" FROM rules)"), Rows{"70|1|DOMAIN|a0"});
    EXPECT_EQ(rows("SELECT profile_id, proxy_id, target FROM proxy_dialers"), Rows{"1|30|G0"});
    EXPECT_EQ(rows(R"(SELECT id, definition, "order", empty_options FROM custom_proxies)"),
              Rows{R"(30|{"name":"hk","type":"socks5"}|a0|NULL)"});
    // A profile from before the column existed has no key.
    EXPECT_EQ(rows("SELECT id, age_secret_key FROM profiles"), Rows{"1|NULL"});

    const QList<RawProxyGroup> read = awaitTask(db().proxyGroups.readableRows().get());
    // The groups also have to come back through the table class, none left out, with their
    // definitions unchanged as text.
    ASSERT_EQ(read.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(read.at(i).definition, QString::fromUtf8(cases.at(i).definition)) << cases.at(i).name;
}

TEST_F(UpgradeTest, Version19OnlyGainsTheEmptyOptionsOfCustomProxies)
{
    writeFixture(oldschema::version19() + R"(
        INSERT INTO profiles (id, type, label, url, extend_type, auto_update_duration_millis, auto_update,
                              selected_map, unfold_set, age_secret_key)
        VALUES (1, 'file', 'Home', '', 'standard', 0, 0, '{}', '[]', NULL);
        INSERT INTO proxy_groups (id, profile_id, name, type, definition, "order")
        VALUES (60, 1, 'G', 'select', '{"lazy":true}', 'a0');
        INSERT INTO custom_proxies VALUES (30, '{"name":"hk","type":"socks5"}', 'a0');
    )");
    // Both snapshots are taken from the fixture before anything opens it through Database.
    auto before = createStatements(path);
    const Rows profilesBefore = rows("SELECT * FROM profiles");
    upgrade();

    auto after = createStatements(path);
    EXPECT_EQ(columnNames(path, "custom_proxies"), (Rows{"id", "definition", "order", "empty_options"}));
    // Removed from both sides, as this is the one table that step 20 alters; the rest is compared
    // as exact text.
    before.erase("custom_proxies");
    after.erase("custom_proxies");
    EXPECT_EQ(after, before);
    // Selecting all columns also shows that no column was added to profiles.
    EXPECT_EQ(rows("SELECT * FROM profiles"), profilesBefore);
    // A definition already in the new form passes through unchanged.
    EXPECT_EQ(rows("SELECT id, definition FROM proxy_groups"), Rows{R"(60|{"lazy":true})"});
    EXPECT_EQ(rows(R"(SELECT id, definition, "order", empty_options FROM custom_proxies)"),
              Rows{R"(30|{"name":"hk","type":"socks5"}|a0|NULL)"});
}

TEST_F(UpgradeTest, Version7ProvidersAreRebuiltColumnByColumnName)
{
    // The old table has label before kind and an extra path column. Copying by position would put
    // ads into kind and rule into label.
    writeFixture(oldschema::version7() + R"(
        INSERT INTO profiles (id, label, url, overwrite_type, auto_update_duration_millis, auto_update, selected_map,
                              unfold_set)
        VALUES (1, 'Home', '', 'standard', 0, 0, '{}', '[]');
        INSERT INTO rules (id, rule_action, content, rule_target) VALUES (20, 'DOMAIN', 'a.example', 'DIRECT');
        INSERT INTO profile_rule_mapping VALUES (1, NULL, 20, NULL, 'a0');
        INSERT INTO clash_providers (id, label, kind, url, path, behavior, format, "order")
        VALUES (50, 'ads', 'rule', 'https://r.example/ads.yaml', 'ads.yaml', 'domain', 'yaml', 2),
               (51, 'nodes', 'proxy', 'https://p.example/n.yaml', NULL, NULL, NULL, NULL);
    )");
    // Starting at 7, the file also goes through the later steps for mappings and profiles, so the
    // checks cover a rule and a profile as well.
    upgrade();

    EXPECT_EQ(columnNames(path, "clash_providers"), (Rows{"id", "kind", "label", "url", "behavior", "format", "order"}));
    // Selecting all columns shows the new order of columns; path is gone, and missing values stay
    // NULL.
    EXPECT_EQ(rows("SELECT * FROM clash_providers ORDER BY id"),
              (Rows{"50|rule|ads|https://r.example/ads.yaml|domain|yaml|2",
                    "51|proxy|nodes|https://p.example/n.yaml|NULL|NULL|NULL"}));
    // Mappings already have text keys in this version, and the key a0 is taken over, not generated
    // anew as for version 1.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, rule_action, content, "order" FROM rules)"),
              Rows{"20|NULL|DOMAIN|a.example|a0"});
    EXPECT_EQ(rows("SELECT id, type, extend_type, match_target FROM profiles"), Rows{"1|file|standard|NULL"});

    // Reading the rows through the table class shows that kind holds a value the program can
    // decode.
    const QList<RawClashProvider> providers = awaitTask(db().clashProviders.readableRows().get());
    ASSERT_EQ(idsOf(providers), (QList<qint64>{50, 51}));
    EXPECT_EQ(providers.at(0).kind, ProviderKind::rule);
    EXPECT_EQ(providers.at(0).label, QStringLiteral("ads"));
    EXPECT_EQ(providers.at(1).kind, ProviderKind::proxy);
}

TEST_F(UpgradeTest, ChangesAlreadyPresentAreSkippedAndTheirRowsKept)
{
    // The file says version 1 but already has columns and tables of later versions, filled with
    // values. SQLite refuses to add a column that exists, and creating a table anew would lose its
    // rows, so the steps must look at the file first.
    writeFixture(oldschema::version1WithLaterChanges() + R"(
        INSERT INTO profiles (id, label, url, overwrite_type, auto_update_duration_millis, auto_update, selected_map,
                              unfold_set, match_target, overrides, age_secret_key)
        VALUES (1, 'Home', '', 'standard', 0, 0, '{}', '[]', 'Proxy', '{"x":1}', 'AGE-SECRET-KEY-1QQQ');
        INSERT INTO scripts VALUES (5, 'fix', 1700000000, 'https://s.example/fix.js', 3);
        INSERT INTO rules VALUES (10, 'MATCH,DIRECT');
        INSERT INTO profile_rule_mapping VALUES (1, NULL, 10, NULL, 0);
        INSERT INTO clash_providers VALUES (50, 'rule', 'ads', 'https://r.example/ads.yaml', 'domain', 'yaml', 1);
        INSERT INTO custom_proxies VALUES (30, '{"name":"hk"}', 'a0', '["port"]');
        INSERT INTO icon_sets VALUES (90, 'Set', 'https://s.example/set.json', '[]', 1);
    )");
    upgrade();

    // The values in the columns that were already there are kept. The type is still derived, from
    // the empty url.
    EXPECT_EQ(rows("SELECT id, type, label, extend_type, match_target, overrides, age_secret_key FROM profiles"),
              Rows{R"(1|file|Home|standard|Proxy|{"x":1}|AGE-SECRET-KEY-1QQQ)"});
    EXPECT_EQ(rows(R"(SELECT id, label, last_update_time, url, "order" FROM scripts)"),
              Rows{"5|fix|1700000000|https://s.example/fix.js|3"});
    // The rule is still in the old form of one line, so it is split, and its number as order is
    // replaced by the first generated key.
    EXPECT_EQ(rows(R"(SELECT id, profile_id, rule_action, rule_target, "order" FROM rules)"),
              Rows{"10|NULL|MATCH|DIRECT|" + Indexing::generateNKeys(1).at(0).toStdString()});
    EXPECT_EQ(rows(R"(SELECT id, kind, label, url, behavior, format, "order" FROM clash_providers)"),
              Rows{"50|rule|ads|https://r.example/ads.yaml|domain|yaml|1"});
    // The last step finds its column present and leaves the stored list in place.
    EXPECT_EQ(rows(R"(SELECT id, definition, "order", empty_options FROM custom_proxies)"),
              Rows{R"(30|{"name":"hk"}|a0|["port"])"});
    // Here the table existed but one column did not, so the missing column is added at the end and
    // stays NULL in the old row.
    EXPECT_EQ(columnNames(path, "icon_sets").back(), "last_update_time");
    EXPECT_EQ(rows(R"(SELECT id, name, url, icons, "order", last_update_time FROM icon_sets)"),
              Rows{"90|Set|https://s.example/set.json|[]|1|NULL"});
}

// rows must upgrade without trouble when used alone; the test checks this before it appends
// badRow.
struct FailureCase
{
    const char *name;
    std::string (*fixture)();
    int version;
    // Rows that upgrade, and the one row that makes the upgrade fail.
    const char *rows;
    const char *badRow;
};

// Needed for this type as well, so that a failed case is printed by its name.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}

class UpgradeFailureTest : public UpgradeTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(UpgradeFailureTest, LeavesTheFileAsItWasAndFailsEveryStatement)
{
    const FailureCase &c = GetParam();
    {
        // Uses a second file, so the trial with the good rows does not touch the file under test.
        const QString withoutBadRow = dir.filePath(QStringLiteral("good.sqlite"));
        // The connection is a temporary and closes at the end of the statement, before the
        // database opens the file.
        SQLite::Database(withoutBadRow.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec(c.fixture() + c.rows);
        Database good(DatabaseConnection::file(withoutBadRow));
        EXPECT_NO_THROW((void)awaitTask(good.profiles.count().get())) << "only the bad row may fail";
    }
    // The pieces are joined as one script, so each has to end its last statement with a semicolon.
    writeFixture(c.fixture() + c.rows + c.badRow);
    // The digest of the prepared file is what both openings have to leave behind.
    const QByteArray digest = fileDigest();

    std::optional<std::string> failure;
    // Within one opening the second statement must repeat the stored failure. The second opening
    // starts over and must fail in the same way, which it would not do if the first had left
    // something half done.
    for (int opening = 0; opening < 2; ++opening) {
        for (int statement = 0; statement < 2; ++statement) {
            try {
                (void)awaitTask(db().profiles.count().get());
                ADD_FAILURE() << "the upgrade succeeded";
            } catch (const std::exception &e) {
                // The first message is kept as the measure for the three that follow.
                if (!failure)
                    failure = e.what();
                EXPECT_EQ(e.what(), *failure) << "opening " << opening << ", statement " << statement;
            }
        }
        closeDb();
        // Checked after closing in each round, so a change made by the first opening is not put
        // down to the second.
        EXPECT_EQ(fileDigest(), digest);
        EXPECT_EQ(dbtest::storedVersion(path), c.version);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

// Each bad row has a NULL where the upgrade needs a value: a rule without its line, a mapping
// without a rule, and a provider without a label. The old tables accept these rows, so the failure
// comes from the upgrade and not from writing the fixture.
INSTANTIATE_TEST_SUITE_P(
    UpgradeFrom, UpgradeFailureTest,
    testing::Values(
        FailureCase{"version1RuleWithoutLine", oldschema::version1, 1, R"(
            INSERT INTO profiles (id, label, url, overwrite_type, auto_update_duration_millis, auto_update,
                                  selected_map, unfold_set)
            VALUES (1, 'Home', '', 'standard', 0, 0, '{}', '[]');
            INSERT INTO rules VALUES (9, 'MATCH,DIRECT');
            INSERT INTO profile_rule_mapping VALUES (1, NULL, 9, NULL, 1);
        )",
                    "INSERT INTO rules VALUES (10, NULL);"},
        // Fails at step 17, after its renames, deletions and rebuilds.
        FailureCase{"version16MappingWithoutRule", oldschema::version16, 16, R"(
            INSERT INTO profiles (id, label, url, overwrite_type, auto_update_duration_millis, auto_update,
                                  selected_map, unfold_set)
            VALUES (1, 'Mine', '', 'custom', 0, 0, '{}', '[]');
            INSERT INTO rules (id, rule_action) VALUES (20, 'MATCH');
            INSERT INTO custom_proxies VALUES (31, 1, '{"name":"own"}', 'a0');
            INSERT INTO profile_rule_mapping VALUES (1, NULL, 20, NULL, 'a0');
        )",
                    "INSERT INTO profile_rule_mapping VALUES (2, NULL, NULL, NULL, 'a1');"},
        // Fails at step 8, whose table takes labels only.
        FailureCase{"version7ProviderWithoutLabel", oldschema::version7, 7, R"(
            INSERT INTO clash_providers (id, label, kind, url) VALUES (50, 'ads', 'rule', 'https://r.example/ads.yaml');
        )",
                    "INSERT INTO clash_providers (id, label, kind, url) VALUES (51, NULL, 'rule', 'https://r.example/b');"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

} // namespace upgradetest

/*
 * Tests how row records and companions move between C++ structs and SQLite columns. Records go out
 * through toColumns, toJson and toString and come back through decode, which finds columns by
 * name, or decodeAt, which goes by position. Small local types with swapped, misnamed or reordered
 * fields show that names, not field positions, tie a struct to its columns. The later tests use a
 * database to read rules back through differently ordered results and to check that incomplete
 * rows are refused before any write.
 */
#include "app/database/sql_codec.h"
#include "app/database/tables.h"
#include "tests/database/database_test_support.h"

#include <nlohmann/json.hpp>

using namespace dbtest;

namespace {

// Keeps the order of the columns, so the comparisons below check sequence as well as membership.
QStringList columnNames(const SqlColumns &columns)
{
    QStringList out;
    for (const SqlColumn &c : columns)
        out.append(QString::fromLatin1(c.name));
    return out;
}

TEST(RowRecords, ColumnMapsLeaveNullFieldsOut)
{
    // The date column holds whole seconds: 5 seconds after the epoch becomes the integer 5. The
    // JSON form tested further down uses milliseconds instead. The unset url and order fields
    // yield no column at all.
    const RawScript script{.id = 1, .label = QStringLiteral("s"), .lastUpdateTime = QDateTime::fromSecsSinceEpoch(5)};
    EXPECT_EQ(columnNames(script.toColumns()), (QStringList{"id", "label", "last_update_time"}));
    EXPECT_EQ(*findColumn(script.toColumns(), "last_update_time"), SqlValue(5));

    // Default overrides are a present value that writes an explicit NULL.
    const RawProfile profile = profileRow(1).copyWith([](RawProfile &p) { p.overrides = ProfileOverrides{}; });
    const SqlColumns columns = profile.toColumns();
    EXPECT_FALSE(columnNames(columns).contains(QStringLiteral("script_id")));
    // Fatal on purpose, because the next line dereferences the pointer. It also separates a
    // missing column from one that is present and holds NULL.
    ASSERT_NE(findColumn(columns, "overrides"), nullptr);
    EXPECT_TRUE(findColumn(columns, "overrides")->isNull());
    EXPECT_EQ(*findColumn(columns, "type"), SqlValue(QStringLiteral("custom")));
    EXPECT_EQ(*findColumn(columns, "auto_update"), SqlValue(0));

    // A companion writes exactly its present fields, a present null included.
    const RulesCompanion rule{.id = 3, .content = std::nullopt, .noResolve = true};
    EXPECT_EQ(columnNames(rule.toColumns()), (QStringList{"id", "content", "no_resolve"}));
    EXPECT_TRUE(findColumn(rule.toColumns(), "content")->isNull());
    // The insert helper leaves rowid absent, so no rowid column is written.
    EXPECT_EQ(columnNames(DisabledRulesCompanion::insert(1, 2).toColumns()), (QStringList{"profile_id", "rule_id"}));
}

// The disabled-rule companion with its two integer fields swapped, as a
// field list edited out of order would have them, and one with a field
// whose name is no column's.
struct SwappedDisabledRulesCompanion
{
    using Row = RawDisabledRule;
    static constexpr std::string_view typeName = "SwappedDisabledRulesCompanion";
    // Both ids have the same type, so pairing by position would compile and silently store the
    // rule id as the profile id.
    Value<qint64> ruleId;
    Value<qint64> profileId;
    Value<qint64> rowid;

    static auto fields()
    {
        using C = SwappedDisabledRulesCompanion;
        return rec::FieldList{rec::field(&C::ruleId, "ruleId"), rec::field(&C::profileId, "profileId"),
                              rec::field(&C::rowid, "rowid")};
    }
};

struct MisnamedDisabledRulesCompanion
{
    using Row = RawDisabledRule;
    static constexpr std::string_view typeName = "MisnamedDisabledRulesCompanion";
    Value<qint64> profileId;
    // Matches no field name of the row type, since the row calls its field ruleId.
    Value<qint64> rule;

    static auto fields()
    {
        using C = MisnamedDisabledRulesCompanion;
        return rec::FieldList{rec::field(&C::profileId, "profileId"), rec::field(&C::rule, "rule")};
    }
};

TEST(RowRecords, CompanionFieldsGoToTheColumnsOfTheirNames)
{
    // The values differ so that a swap shows: ruleId 2 must reach rule_id and profileId 1 must
    // reach profile_id, although the companion lists ruleId first.
    const SqlColumns columns = dbschema::companionColumns(SwappedDisabledRulesCompanion{.ruleId = 2, .profileId = 1});
    EXPECT_EQ(columnNames(columns), (QStringList{"profile_id", "rule_id"})) << "in the row's column order";
    EXPECT_EQ(*findColumn(columns, "profile_id"), SqlValue(1));
    EXPECT_EQ(*findColumn(columns, "rule_id"), SqlValue(2));
    EXPECT_EQ(columnNames(dbschema::companionColumns(SwappedDisabledRulesCompanion{.profileId = 1, .rowid = 9})),
              (QStringList{"profile_id", "rowid"}));
    // The throw comes even though the misnamed field holds no value here, so names are checked
    // whether or not a field is present.
    EXPECT_THROW((void)dbschema::companionColumns(MisnamedDisabledRulesCompanion{.profileId = 1}), std::logic_error);
}

TEST(RowRecords, JsonAndTextForms)
{
    const RawScript script{.id = 1,
                           .label = QStringLiteral("s"),
                           .lastUpdateTime = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)};
    // The dump is compared as text, so key order counts: keys follow the field list, not the
    // alphabetical order a plain nlohmann::json object would give. Unlike the column map, JSON
    // keeps unset fields and writes them as null.
    EXPECT_EQ(script.toJson().dump(), R"({"id":1,"label":"s","lastUpdateTime":1000,"url":null,"order":null})");

    const RawClashProvider provider{.id = 2, .kind = ProviderKind::rule, .label = QStringLiteral("p")};
    EXPECT_EQ(provider.toJson().dump(),
              R"({"id":2,"kind":"rule","label":"p","url":"","behavior":null,"format":null,"order":null})");

    const RawProxyGroup group{.id = 3, .profileId = 1, .name = QStringLiteral("g"), .type = QStringLiteral("select"),
                              .use = QStringList{QStringLiteral("u")}};
    // The default definition is a string holding {}, so it appears quoted in JSON and bare in the
    // text form below. An unset list is null, not an empty array.
    EXPECT_EQ(group.toJson().dump(), R"({"id":3,"profileId":1,"name":"g","type":"select","proxies":null,)"
                                     R"("use":["u"],"definition":"{}","order":null})");
    EXPECT_EQ(group.toString(), QStringLiteral("RawProxyGroup(id: 3, profileId: 1, name: g, type: select, proxies: null, "
                                               "use: [u], definition: {}, order: null)"));

    // The key must stay out of the text form of both the row and the companion. That text travels
    // further than direct calls: the integrity exception tested at the end carries the companion's
    // text in its message.
    const RawProfile profile = profileRow(1).copyWith([](RawProfile &p) { p.ageSecretKey = QStringLiteral("AGE-1"); });
    EXPECT_FALSE(profile.toString().contains(QLatin1String("AGE-1")));
    EXPECT_FALSE(ProfilesCompanion{.ageSecretKey = QStringLiteral("AGE-1")}.toString().contains(QLatin1String("AGE-1")));
}

TEST(RowRecords, DecodeByNameOrPosition)
{
    const SqlRow bare = SqlRow::of({{"url", "https://a"}, {"last_accessed", 7}});
    EXPECT_EQ(IconRecord::decode(bare), (IconRecord{.url = QStringLiteral("https://a"), .lastAccessed = 7}));
    // With a prefix, each name is looked up as prefix, dot, column, so url is read from i.url.
    // Without it the plain names are not found, and decoding throws instead of falling back to
    // defaults.
    const SqlRow prefixed = SqlRow::of({{"i.last_accessed", 7}, {"i.url", "https://a"}});
    EXPECT_EQ(IconRecord::decode(prefixed, QStringLiteral("i")).lastAccessed, 7);
    EXPECT_THROW((void)IconRecord::decode(prefixed), ColumnReadError);
    // Position 1 skips x; the fields then take the following values in field order, url from a and
    // lastAccessed from b, which gives 9. The names in the row play no part.
    EXPECT_EQ(IconRecord::decodeAt(SqlRow::of({{"x", 0}, {"a", "u"}, {"b", 9}}), 1).lastAccessed, 9);
}

TEST(RowRecords, UnreadableValuesFailTheRow)
{
    // Leaves out content, rule_target, rule_provider, sub_rule and order, and rows built this way
    // still decode. The missing column case below also lacks no_resolve and src, and that one
    // throws.
    const auto ruleWith = [](const char *action, SqlValue noResolve = 0) {
        return SqlRow::of({{"id", 1}, {"profile_id", SqlValue()}, {"rule_action", action}, {"no_resolve", noResolve},
                           {"src", 0}});
    };
    EXPECT_EQ(RawRule::decode(ruleWith("DOMAIN_REGEX")).ruleAction, RuleAction::DOMAIN_REGEX);
    EXPECT_TRUE(RawRule::decode(ruleWith("MATCH", 1)).noResolve);
    // Any non-zero integer tested reads as true, 5 as well as 1, while text in the same column is
    // an error.
    EXPECT_TRUE(RawRule::decode(ruleWith("MATCH", 5)).noResolve);

    const struct
    {
        const char *name;
        SqlRow row;
    } unreadable[] = {
        {"hyphenated action", ruleWith("DOMAIN-SUFFIX")},
        {"empty action", ruleWith("")},
        {"NULL in a NOT NULL column", ruleWith("MATCH", SqlValue())},
        {"text in an integer column", ruleWith("MATCH", "yes")},
        {"missing column", SqlRow::of({{"id", 1}, {"rule_action", "MATCH"}})},
    };
    for (const auto &c : unreadable) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW((void)RawRule::decode(c.row), ColumnReadError);
    }
}

TEST(RowRecords, ListsSetsAndMapsCompareByInstance)
{
    const SqlRow iconSet = SqlRow::of({{"id", 1}, {"name", "n"}, {"url", "u"}, {"icons", "[]"},
                                       {"last_update_time", SqlValue()}, {"order", SqlValue()}});
    const RawIconSet first = RawIconSet::decode(iconSet);
    // Decoding one row twice builds two separate icon lists, so the records differ although both
    // lists are empty. Code that detects changes by comparing such records will see a freshly
    // decoded one as changed.
    EXPECT_NE(first, RawIconSet::decode(iconSet));
    // A copy with no edits shares the list instance and therefore stays equal.
    EXPECT_EQ(first, first.copyWith([](RawIconSet &) {}));

    const SqlRow script = SqlRow::of({{"id", 1}, {"label", "s"}, {"last_update_time", 5}, {"url", SqlValue()},
                                      {"order", 2}});
    // This record has no list, set or map field, so two separate decodes are equal by value. Equal
    // records must also hash alike, or lookups in QHash and QSet would miss them.
    EXPECT_EQ(RawScript::decode(script), RawScript::decode(script));
    EXPECT_EQ(qHash(RawScript::decode(script)), qHash(RawScript::decode(script)));
}

struct IntegrityCase
{
    const char *name;
    // Takes the executor as an argument, so the table of cases can be built first and each check
    // run later, in either order.
    std::function<QStringList(const SqlExecutor &)> failures;
    QStringList expected;
};

// Turns the validation exception into its list of failures; an empty list means the row passed.
// Other exceptions propagate to the test. Each call builds a new Table, so anything carried from
// one check to the next would have to live outside that object.
template <class Table, class I>
QStringList failuresOf(const SqlExecutor &db, const I &row, bool isInserting)
{
    try {
        Table(db).validateIntegrity(row, isInserting);
        return {};
    } catch (const InvalidDataException &e) {
        return e.failures();
    }
}

// One table, its fields listed in two orders.
struct NoteRowIdFirst
{
    qint64 id = 0;
    QString title;
    QString note;

    static auto fields()
    {
        using R = NoteRowIdFirst;
        return rec::FieldList{dbschema::column(&R::id, "id", "id"), dbschema::column(&R::title, "title", "title"),
                              dbschema::column(&R::note, "note", "note")};
    }
    static constexpr std::string_view tableName = "notes";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
};

// The first list reversed: id and note trade places while title stays in the middle. Pairing by
// position would therefore mix up id and note, whereas title alone would reveal nothing.
struct NoteRowNoteFirst
{
    QString note;
    QString title;
    qint64 id = 0;

    static auto fields()
    {
        using R = NoteRowNoteFirst;
        return rec::FieldList{dbschema::column(&R::note, "note", "note"), dbschema::column(&R::title, "title", "title"),
                              dbschema::column(&R::id, "id", "id")};
    }
    static constexpr std::string_view tableName = "notes";
    static constexpr std::array<std::string_view, 1> primaryKey{"id"};
};

// Describes the notes table for whichever row type it is given. Descriptors are requested by
// member pointer, so the same three lines serve both field orders.
template <class R>
class NotesTable : public TableInfoExt<NotesTable<R>, R, R>
{
public:
    explicit NotesTable(const SqlExecutor &db)
        : TableInfoExt<NotesTable<R>, R, R>(db, std::nullopt)
    {
    }
    // The base class depends on the template parameter, so col is only found through this->.
    const Column id = this->col(&R::id);
    const Column title = this->col(&R::title);
    const Column note = this->col(&R::note);
};

} // namespace

namespace dbschema {

// A specialization must be declared in a namespace enclosing its template, so the anonymous
// namespace is closed around these two. They must also come before the first use of NotesTable
// with these row types.
template <>
const TableSchema &schemaOf<NoteRowIdFirst>()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const TableSchema schema = buildSchema<NoteRowIdFirst>();
    return schema;
}

template <>
const TableSchema &schemaOf<NoteRowNoteFirst>()
{
    static const TableSchema schema = buildSchema<NoteRowNoteFirst>();
    return schema;
}

} // namespace dbschema

namespace {

using ColumnNamesTest = DatabaseTest;

// Result columns are found by name: a reversed column list, the table's own
// order and one shifted by an extra leading column all read the same rows,
// one result after the other.
TEST_F(ColumnNamesTest, ResultColumnsAreReadByNameInAnyOrder)
{
    Database &d = db();
    const QList<RawRule> rules{
        ruleRow(1, std::nullopt, QStringLiteral("a0")),
        ruleRow(2, std::nullopt, QStringLiteral("a1")).copyWith([](RawRule &r) {
            // The second rule fills columns the first leaves at their defaults, so a value read
            // from the wrong column makes the comparison fail.
            r.ruleAction = RuleAction::RULE_SET;
            r.ruleProvider = QStringLiteral("ads");
            r.subRule = QStringLiteral("sub");
            r.noResolve = true;
        }),
    };
    for (const RawRule &rule : rules)
        awaitTask(d.rules.put(rule));

    // Order matters here: id sits at index 9 in the first result, 0 in the second and 1 in the
    // third. A column layout remembered from one result would misread the next.
    const char *statements[] = {
        R"(SELECT "order", "src", "no_resolve", "sub_rule", "rule_provider", "rule_target", "content",
                  "rule_action", "profile_id", "id" FROM "rules" ORDER BY "id")",
        R"(SELECT * FROM "rules" ORDER BY "id")",
        R"(SELECT "rule_target" AS "first", * FROM "rules" ORDER BY "id")",
    };
    for (const char *sql : statements) {
        const QList<SqlRow> rows = awaitTask(d.customSelect(QString::fromUtf8(sql), {}, {QStringLiteral("rules")}).get());
        QList<RawRule> read;
        for (const SqlRow &row : rows)
            read.append(RawRule::decode(row));
        EXPECT_EQ(read, rules) << sql;
    }
    // Reads the same rules through the table's own query, sorted by id to match the order of the
    // expected list.
    const auto byId = [](const RulesTable &t) { return t.id.asc(); };
    EXPECT_EQ(awaitTask(d.rules.readableRows({}, {byId}).get()), rules);
}

// The same descriptor over a table whose field list comes in two orders
// finds the same columns.
TEST_F(ColumnNamesTest, DescriptorsFollowAReorderedFieldList)
{
    // Only column names and generated SQL text are compared; the test itself runs no statement
    // against notes.
    const NotesTable<NoteRowIdFirst> idFirst(db());
    const NotesTable<NoteRowNoteFirst> noteFirst(db());
    // Confirms that the two lists really start with different columns; otherwise the loop below
    // would prove nothing.
    ASSERT_EQ(idFirst.columns().first().sqlName(), QStringLiteral("id"));
    ASSERT_EQ(noteFirst.columns().first().sqlName(), QStringLiteral("note"));
    for (const auto &[a, b] : {std::pair{&idFirst.id, &noteFirst.id}, std::pair{&idFirst.title, &noteFirst.title},
                               std::pair{&idFirst.note, &noteFirst.note}}) {
        EXPECT_EQ(a->sqlName(), a->fieldName());
        EXPECT_EQ(b->sqlName(), a->sqlName());
        // Compares only the SQL text, so the integer argument does for the text columns too.
        EXPECT_EQ(b->equals(1).sql, a->equals(1).sql);
    }
}

using RowIntegrityTest = DatabaseTest;

TEST_F(RowIntegrityTest, RowsAreCheckedBeforeTheyAreWritten)
{
    // Used by the first two cases, which capture it by reference. On insert the absent
    // lastAccessed is a failure; on update an absent field is accepted. Failures give the field
    // name, not the SQL column name.
    const IconRecordsCompanion urlOnly{.url = QStringLiteral("https://a")};
    const QList<IntegrityCase> cases = {
        {"insert lacking a required column",
         [&](const SqlExecutor &db) { return failuresOf<IconRecordsTable>(db, urlOnly, true); },
         {"lastAccessed: is required but absent"}},
        {"update of some columns", [&](const SqlExecutor &db) { return failuresOf<IconRecordsTable>(db, urlOnly, false); },
         {}},
        {"converted columns are left to SQLite",
         [](const SqlExecutor &db) { return failuresOf<ProfilesTable>(db, ProfilesCompanion{.label = QStringLiteral("p")}, true); },
         {"url: is required but absent", "autoUpdateDurationMillis: is required but absent",
          "autoUpdate: is required but absent"}},
        {"columns with a default may be left out",
         [](const SqlExecutor &db) { return failuresOf<RulesTable>(db, RulesCompanion::insert(RuleAction::MATCH), true); },
         {}},
        {"whole rows pass", [](const SqlExecutor &db) { return failuresOf<ProfilesTable>(db, profileRow(1), true); }, {}},
    };
    // Forwards and backwards: each check follows others of other columns,
    // and none may take the pairing of columns the one before made.
    for (const bool backwards : {false, true}) {
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // With five cases, the backward pass visits index 4 first and 0 last, so each
            // neighbouring pair is run in both orders.
            const IntegrityCase &c = cases.at(backwards ? cases.size() - 1 - i : i);
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.failures(db()), c.expected);
        }
    }
    const ProfilesCompanion labelOnly{.label = QStringLiteral("p")};
    // Two rounds alternate a full row with a one-field companion on the same table, so each shape
    // is also checked right after the other. The 3 failures are url, autoUpdateDurationMillis and
    // autoUpdate, as in the case above.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(failuresOf<ProfilesTable>(db(), profileRow(1), true), QStringList());
        EXPECT_EQ(failuresOf<ProfilesTable>(db(), labelOnly, true).size(), 3) << "the same table, fewer columns";
    }

    // A refused row is not written, and the failure names the row.
    try {
        // Validation must throw out of the awaited insert; reaching the next line means the row
        // was accepted.
        awaitTask(db().iconRecords.insert(urlOnly));
        ADD_FAILURE() << "an invalid row was written";
    } catch (const InvalidDataException &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("IconRecordsCompanion(url: Value(https://a)")));
    }
    // The count is a query result with a single value; 0 shows that the refusal came before
    // anything was stored.
    EXPECT_EQ(awaitTask(db().iconRecords.count().get()), QList<qint64>{0});
}

} // namespace

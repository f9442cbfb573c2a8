// Writing 50,000 rules in one batch and reading them back by order key,
// against a bare SQLite loop doing the same with one prepared insert and one
// prepared select. "ratio_to_bare_sqlite" is the database object's time over
// the bare loop's, measured side by side in the same iterations (the file
// and the same schema, indexes included, are made before the clock runs in
// both).
//
// Then a profile's rules replaced through RulesDao (fresh order keys, the old
// rules deleted first) at 3,125, 12,500 and 50,000 rules, against bare SQLite
// running the same statements with the keys made beforehand:
// "ratio_to_bare_<n>" at each size, and "growth_4x"/"growth_16x", the time at
// four and sixteen times the rows over the time at the smallest size.
#include "app/foundation/base/indexing.h"
#include "app/database/database.h"
#include "app/database/rules_dao.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <string>

namespace {

constexpr int ruleCount = 50000;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "database_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Rule `i` of the generated lists, as a stored row or as a model.
template <class R>
R sampleRule(int i)
{
    R rule{};
    rule.id = i + 1;
    rule.ruleAction = i % 3 ? RuleAction::DOMAIN_SUFFIX : RuleAction::IP_CIDR;
    rule.content = QStringLiteral("site%1.example.com").arg(i);
    rule.ruleTarget = QStringLiteral("Proxy");
    rule.noResolve = i % 2 == 0;
    return rule;
}

// Rules of one profile with their order keys in a shuffled insertion order.
const QList<RawRule> &rules()
{
    static const QList<RawRule> all = [] {
        QList<RawRule> out;
        out.reserve(ruleCount);
        for (int i = 0; i < ruleCount; ++i) {
            RawRule rule = sampleRule<RawRule>(i);
            rule.order = QStringLiteral("a%1").arg(i, 6, 10, QLatin1Char('0'));
            out.append(std::move(rule));
        }
        std::shuffle(out.begin(), out.end(), std::mt19937(7));
        return out;
    }();
    return all;
}

void bindText(SQLite::Statement &insert, int index, const std::optional<QString> &text)
{
    if (text)
        insert.bind(index, text->toStdString());
    else
        insert.bind(index);
}

// The columns after the id and the profile: 3 to 9.
template <class R>
void bindRuleColumns(SQLite::Statement &insert, const R &rule)
{
    insert.bind(3, enumName(rule.ruleAction).toStdString());
    bindText(insert, 4, rule.content);
    bindText(insert, 5, rule.ruleTarget);
    bindText(insert, 6, rule.ruleProvider);
    bindText(insert, 7, rule.subRule);
    insert.bind(8, int(rule.noResolve));
    insert.bind(9, int(rule.src));
}

qsizetype bareInsertAndRead(SQLite::Database &db)
{
    db.exec("BEGIN");
    SQLite::Statement insert(db, R"(INSERT INTO "rules" ("id", "profile_id", "rule_action", "content", "rule_target",
        "rule_provider", "sub_rule", "no_resolve", "src", "order") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
    for (const RawRule &rule : rules()) {
        insert.bind(1, int64_t(rule.id));
        insert.bind(2);
        bindRuleColumns(insert, rule);
        bindText(insert, 10, rule.order);
        insert.exec();
        insert.reset();
    }
    db.exec("COMMIT");

    SQLite::Statement select(db, R"(SELECT "id", "profile_id", "rule_action", "content", "rule_target",
        "rule_provider", "sub_rule", "no_resolve", "src", "order" FROM "rules" ORDER BY "order")");
    QList<RawRule> read;
    read.reserve(ruleCount);
    while (select.executeStep()) {
        RawRule rule;
        rule.id = select.getColumn(0).getInt64();
        rule.ruleAction = *enumFromName<RuleAction>(QString::fromStdString(select.getColumn(2).getString()));
        rule.content = QString::fromStdString(select.getColumn(3).getString());
        rule.ruleTarget = QString::fromStdString(select.getColumn(4).getString());
        rule.noResolve = select.getColumn(7).getInt() != 0;
        rule.src = select.getColumn(8).getInt() != 0;
        rule.order = QString::fromStdString(select.getColumn(9).getString());
        read.append(std::move(rule));
    }
    return read.size();
}

qsizetype databaseInsertAndRead(Database &db)
{
    QCoro::waitFor(db.batch([&](Batch &batch) {
        for (const RawRule &rule : rules())
            batch.add(db.rules.insertStatement(rule));
    }));
    const QList<RawRule> read =
        QCoro::waitFor(db.rules.readableRows({}, {[](const RulesTable &t) { return t.order.asc(); }}).get());
    return read.size();
}

void BM_RulesBatchVsBareSqlite(benchmark::State &state)
{
    ensureApplication();
    (void)rules();
    using Clock = std::chrono::steady_clock;
    Clock::duration bare{};
    Clock::duration ours{};
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        SQLite::Database bareDb(dir.filePath(QStringLiteral("bare.sqlite")).toStdString(),
                                SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const dbschema::SchemaEntity &entity : Database::allSchemaEntities())
            bareDb.exec(entity.createStatement.toStdString());
        Database db(DatabaseConnection::file(dir.filePath(QStringLiteral("ours.sqlite"))));
        (void)QCoro::waitFor(db.rules.count().get()); // opens and creates the schema
        state.ResumeTiming();

        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(bareInsertAndRead(bareDb));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(databaseInsertAndRead(db));
        const auto t2 = Clock::now();
        bare += t1 - t0;
        ours += t2 - t1;
    }
    state.counters["ratio_to_bare_sqlite"] = double(ours.count()) / double(bare.count());
    state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bare).count() / double(state.iterations());
    state.counters["database_ms"] = std::chrono::duration<double, std::milli>(ours).count() / double(state.iterations());
}
BENCHMARK(BM_RulesBatchVsBareSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr qint64 profileId = 7;
constexpr std::array<int, 3> daoSizes{3125, 12500, 50000};

// The rules of one profile as an editor hands them over, in list order.
QList<Rule> profileRules(int count)
{
    QList<Rule> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(sampleRule<Rule>(i));
    return out;
}

// A database file with the schema and the profile the rules belong to.
void makeProfileDatabase(const QString &path)
{
    Database db(DatabaseConnection::file(path));
    QCoro::waitFor(db.profiles.put(RawProfile{.id = profileId,
                                              .type = ProfileType::custom,
                                              .label = QStringLiteral("bench"),
                                              .selectedMap = OrderedMap<QString, QString>{},
                                              .unfoldSet = OrderedSet<QString>{}}));
}

// Both out of line, so that a profile shows them apart.
[[gnu::noinline]] void daoReplace(Database &db, const QList<Rule> &rules)
{
    const RulesDao dao(db);
    QCoro::waitFor(db.batch([&](Batch &batch) { dao.setProfileRulesWithBatch(profileId, batch, rules); }));
}

// The statements the DAO's batch runs, prepared once, with the same keys.
[[gnu::noinline]] void bareReplace(SQLite::Database &db, const QList<Rule> &rules, const QList<QString> &keys)
{
    db.exec("BEGIN");
    SQLite::Statement remove(db, R"(DELETE FROM "rules" WHERE "rules"."profile_id" = ?)");
    remove.bind(1, int64_t(profileId));
    remove.exec();
    SQLite::Statement upsert(db, R"(INSERT INTO "rules" ("id", "profile_id", "rule_action", "content", "rule_target",
        "rule_provider", "sub_rule", "no_resolve", "src", "order") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
        ON CONFLICT ("id") DO UPDATE SET "id" = "excluded"."id", "profile_id" = "excluded"."profile_id",
        "rule_action" = "excluded"."rule_action", "content" = "excluded"."content",
        "rule_target" = "excluded"."rule_target", "rule_provider" = "excluded"."rule_provider",
        "sub_rule" = "excluded"."sub_rule", "no_resolve" = "excluded"."no_resolve", "src" = "excluded"."src",
        "order" = "excluded"."order")");
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const Rule &rule = rules.at(i);
        upsert.bind(1, int64_t(rule.id));
        upsert.bind(2, int64_t(profileId));
        bindRuleColumns(upsert, rule);
        upsert.bind(10, keys.at(i).toStdString());
        upsert.exec();
        upsert.reset();
    }
    db.exec("COMMIT");
}

void BM_RulesDaoBatchBySize(benchmark::State &state)
{
    ensureApplication();
    using Clock = std::chrono::steady_clock;
    std::array<Clock::duration, daoSizes.size()> bare{};
    std::array<Clock::duration, daoSizes.size()> ours{};
    std::array<QList<Rule>, daoSizes.size()> rules;
    std::array<QList<QString>, daoSizes.size()> keys;
    for (size_t i = 0; i < daoSizes.size(); ++i) {
        rules[i] = profileRules(daoSizes[i]);
        keys[i] = Indexing::generateNKeys(daoSizes[i]);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < daoSizes.size(); ++i) {
            state.PauseTiming();
            QTemporaryDir dir;
            const QString barePath = dir.filePath(QStringLiteral("bare.sqlite"));
            const QString ourPath = dir.filePath(QStringLiteral("ours.sqlite"));
            makeProfileDatabase(barePath);
            makeProfileDatabase(ourPath);
            SQLite::Database bareDb(barePath.toStdString(), SQLite::OPEN_READWRITE);
            bareDb.exec("PRAGMA foreign_keys = ON");
            Database db(DatabaseConnection::file(ourPath));
            (void)QCoro::waitFor(db.rules.count().get()); // opens the file
            state.ResumeTiming();

            const auto t0 = Clock::now();
            bareReplace(bareDb, rules[i], keys[i]);
            const auto t1 = Clock::now();
            daoReplace(db, rules[i]);
            const auto t2 = Clock::now();
            bare[i] += t1 - t0;
            ours[i] += t2 - t1;
        }
    }
    for (size_t i = 0; i < daoSizes.size(); ++i) {
        state.counters["ratio_to_bare_" + std::to_string(daoSizes[i])] = double(ours[i].count()) / double(bare[i].count());
        state.counters["dao_ms_" + std::to_string(daoSizes[i])] =
            std::chrono::duration<double, std::milli>(ours[i]).count() / double(state.iterations());
    }
    state.counters["growth_4x"] = double(ours[1].count()) / double(ours[0].count());
    state.counters["growth_16x"] = double(ours[2].count()) / double(ours[0].count());
}
BENCHMARK(BM_RulesDaoBatchBySize)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

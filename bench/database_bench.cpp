// Writing 50,000 rules in one batch and reading them back by order key,
// against a bare SQLite loop doing the same with one prepared insert and one
// prepared select. "ratio_to_bare_sqlite" is the database object's time over
// the bare loop's, measured side by side in the same iterations (the file
// and the same schema, indexes included, are made before the clock runs in
// both).
#include "app/database/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr int ruleCount = 50000;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "database_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Rules of one profile with their order keys in a shuffled insertion order.
const QList<RawRule> &rules()
{
    static const QList<RawRule> all = [] {
        QList<RawRule> out;
        out.reserve(ruleCount);
        for (int i = 0; i < ruleCount; ++i) {
            out.append(RawRule{.id = i + 1,
                               .ruleAction = i % 3 ? RuleAction::DOMAIN_SUFFIX : RuleAction::IP_CIDR,
                               .content = QStringLiteral("site%1.example.com").arg(i),
                               .ruleTarget = QStringLiteral("Proxy"),
                               .noResolve = i % 2 == 0,
                               .order = QStringLiteral("a%1").arg(i, 6, 10, QLatin1Char('0'))});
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

qsizetype bareInsertAndRead(SQLite::Database &db)
{
    db.exec("BEGIN");
    SQLite::Statement insert(db, R"(INSERT INTO "rules" ("id", "profile_id", "rule_action", "content", "rule_target",
        "rule_provider", "sub_rule", "no_resolve", "src", "order") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
    for (const RawRule &rule : rules()) {
        insert.bind(1, int64_t(rule.id));
        insert.bind(2);
        insert.bind(3, enumName(rule.ruleAction).toStdString());
        bindText(insert, 4, rule.content);
        bindText(insert, 5, rule.ruleTarget);
        bindText(insert, 6, rule.ruleProvider);
        bindText(insert, 7, rule.subRule);
        insert.bind(8, int(rule.noResolve));
        insert.bind(9, int(rule.src));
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

} // namespace

#pragma once

// The application's relational store: one SQLite file with the ten tables
// and four indexes of schema version 20.
//
// Making a database opens nothing; the first statement looks up the file,
// opens it on the database's own worker thread, creates or upgrades the
// schema and switches foreign keys on (migration.h). If that fails, the
// failure is kept and every statement fails with it. Statements, batches
// and transactions run one after another in submission order.
//
//   Database db(Database::openConnection());
//   co_await db.profiles.put(row);
//   co_await db.transaction([&](SqlExecutor &tx) -> QCoro::Task<> {
//       const RulesTable rules(tx);          // statements of the transaction
//       co_await rules.remove([](const RulesTable &t) { return t.profileId.equals(7); });
//       co_await rules.put(rule);
//   });
//
// Inside a transaction, use only the executor it hands over: work sent to
// the database itself waits until the transaction has ended.

#include "app/database/database_connection.h"
#include "app/database/schema_migration.h"
#include "app/database/tables.h"

#include <QObject>

#include <exception>
#include <type_traits>

class AgeSecretKeys;
struct ClashProvider;
struct CustomProxy;
struct DisabledRule;
struct Profile;
struct ProxyDialer;
struct ProxyGroup;
struct Rule;
struct RestoreOptions;
struct Script;

class Database : public QObject, public SqlExecutor
{
public:
    explicit Database(DatabaseConnection connection, MigrationStrategy migration = defaultMigration(),
                      QObject *parent = nullptr);
    // Runs what was already sent, then closes the file.
    ~Database() override;

    // The application's store: "database.sqlite" in the support folder.
    [[nodiscard]] static DatabaseConnection openConnection();

    static constexpr int schemaVersion = ::schemaVersion;
    [[nodiscard]] static const QList<dbschema::SchemaEntity> &allSchemaEntities()
    {
        return dbschema::allSchemaEntities();
    }

    const ProfilesTable profiles{*this};
    const ScriptsTable scripts{*this};
    const RulesTable rules{*this};
    const DisabledRulesTable disabledRules{*this};
    const ProxyGroupsTable proxyGroups{*this};
    const IconRecordsTable iconRecords{*this};
    const IconSetsTable iconSets{*this};
    const ClashProvidersTable clashProviders{*this};
    const CustomProxiesTable customProxies{*this};
    const ProxyDialersTable proxyDialers{*this};

    const dbschema::IndexSchema &idxRuleTarget = dbschema::indexNamed(QStringLiteral("idx_rule_target"));
    const dbschema::IndexSchema &idxRulesProfileOrder = dbschema::indexNamed(QStringLiteral("idx_rules_profile_order"));
    const dbschema::IndexSchema &idxProxyGroupsProfileOrder =
        dbschema::indexNamed(QStringLiteral("idx_proxy_groups_profile_order"));
    const dbschema::IndexSchema &lastAccessedUrl = dbschema::indexNamed(QStringLiteral("last_accessed_url"));

    // Runs `body` in one transaction: committed when it completes, rolled
    // back when it (or the commit) fails, whose failure is then raised.
    template <class F>
        requires std::is_same_v<std::invoke_result_t<F &, SqlExecutor &>, QCoro::Task<>>
    [[nodiscard]] QCoro::Task<> transaction(F body) const
    {
        std::unique_ptr<Transaction> tx = co_await Transaction::begin(_core);
        std::exception_ptr failure;
        try {
            co_await body(static_cast<SqlExecutor &>(*tx));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            co_await rollBack(*tx);
            std::rethrow_exception(failure);
        }
        co_await tx->commit();
    }

    // Deletes the profile's row; its rules, disabled marks, groups and
    // dialer links go with it through the cascading foreign keys. Gives the
    // number of rows deleted (0 or 1).
    [[nodiscard]] QCoro::Task<qint64> deleteProfile(qint64 id) const;

    // Writes a whole data set in one transaction and then removes every row
    // whose owner is gone (database_restore.h); after the commit the
    // profiles' age secret keys go to `keys`. All lists empty: nothing
    // happens. Without options this is a merge without custom proxies and
    // dialer links.
    [[nodiscard]] QCoro::Task<> restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                                        QList<DisabledRule> disabledRules, QList<ProxyGroup> proxyGroups,
                                        QList<ClashProvider> providers, AgeSecretKeys keys) const;
    [[nodiscard]] QCoro::Task<> restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                                        QList<DisabledRule> disabledRules, QList<ProxyGroup> proxyGroups,
                                        QList<ClashProvider> providers, AgeSecretKeys keys,
                                        RestoreOptions options) const;

    // Waits for what was sent before, then closes the connection; every
    // later statement fails.
    [[nodiscard]] QCoro::Task<> close() const;

private:
    // Deletes the rules, disabled marks, groups and dialer links whose owner
    // is gone, in that order, inside the caller's transaction.
    static QCoro::Task<> purgeOrphans(const SqlExecutor &tx);

    // Rolls back without raising: the body's failure is what is reported.
    static QCoro::Task<> rollBack(Transaction &tx);
};

// The application's store, made on first use over `Database::openConnection()`
// and kept until the process ends.
Database &appDatabase();

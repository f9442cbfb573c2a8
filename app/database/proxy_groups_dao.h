#pragma once

// Access to the parts of custom profiles that are not rules: proxy groups,
// dialer links, custom proxies, and the rule providers the application
// manages.
//
// Groups and custom proxies read in ascending order key, NULL last; rule
// providers in ascending `order`, NULL last, then id. The renames write
// statement by statement; callers make them atomic with their own
// transaction.

#include "app/database/model_mapping.h"
#include "app/database/tables.h"

#include <QHash>
#include <QSet>

#include <functional>

class ProxyGroupsDao
{
public:
    // `db` is a database or one of its transactions.
    explicit ProxyGroupsDao(const SqlExecutor &db);

    // Fails as a whole on a row whose columns cannot be read.
    [[nodiscard]] Query<ProxyGroup> query(qint64 profileId) const;
    // Distinct group names, without those of profile `except`'s groups.
    [[nodiscard]] Query<QString> names(std::optional<qint64> except = std::nullopt) const;
    // Profiles (of any type) with a group whose `use` list names `name`.
    [[nodiscard]] QCoro::Task<QSet<qint64>> profileIdsUsing(QString name) const;
    // Renames a proxy provider in those profiles' `use` lists and positions.
    [[nodiscard]] QCoro::Task<> renameUse(QList<qint64> profileIds, QString newName, QString oldName) const;
    // Writes back each group that `transform` changes.
    [[nodiscard]] QCoro::Task<> rewrite(QList<ProxyGroup> groups,
                                        std::function<ProxyGroup(const ProxyGroup &)> transform) const;
    // Upserts the whole group under the profile with the new key.
    [[nodiscard]] QCoro::Task<qint64> order(qint64 profileId, QString key, const ProxyGroup &group) const;
    [[nodiscard]] QCoro::Task<> delAll(const QSet<qint64> &ids) const;

    // Replaces the profile's groups; each keeps its own order key.
    void setProfileGroupsWithBatch(qint64 profileId, Batch &batch, const QList<ProxyGroup> &groups) const;
    // Fresh keys in list order; each group must carry its profile id.
    void putAllWithBatch(Batch &batch, const QList<ProxyGroup> &groups) const;
    // As `putAllWithBatch`, after deleting every group.
    void setAllWithBatch(Batch &batch, const QList<ProxyGroup> &groups) const;

private:
    [[nodiscard]] QList<ProxyGroupsCompanion> rekeyedRows(const QList<ProxyGroup> &groups) const;

    const SqlExecutor *_db;
    ProxyGroupsTable _groups;
};

class ProxyDialersDao
{
public:
    explicit ProxyDialersDao(const SqlExecutor &db);

    [[nodiscard]] NonNullSelectable<ProxyDialer> query(qint64 profileId) const;
    // With a target upserts the link; without deletes it.
    [[nodiscard]] QCoro::Task<> set(qint64 profileId, qint64 proxyId, std::optional<QString> target) const;
    // Gives the rows changed.
    [[nodiscard]] QCoro::Task<qint64> renameTarget(qint64 profileId, QString newName, QString oldName) const;
    // Profile id to those of `names` its links target.
    [[nodiscard]] QCoro::Task<QHash<qint64, QSet<QString>>> targetsNaming(QSet<QString> names) const;

    // Replaces the profile's links with proxy id -> target.
    void setProfileDialersWithBatch(qint64 profileId, Batch &batch, const OrderedMap<qint64, QString> &dialers) const;
    void putAllWithBatch(Batch &batch, const QList<ProxyDialer> &dialers) const;
    void setAllWithBatch(Batch &batch, const QList<ProxyDialer> &dialers) const;

private:
    const SqlExecutor *_db;
    ProxyDialersTable _dialers;
};

class CustomProxiesDao
{
public:
    explicit CustomProxiesDao(const SqlExecutor &db);

    [[nodiscard]] NonNullSelectable<CustomProxy> query() const;
    // Upserts the whole proxy with the new key; gives the row id.
    [[nodiscard]] QCoro::Task<qint64> order(QString key, const CustomProxy &proxy) const;
    // Their dialer links go with them.
    [[nodiscard]] QCoro::Task<> delAll(const QSet<qint64> &ids) const;

    // Each proxy keeps its own key.
    void putAllWithBatch(Batch &batch, const QList<CustomProxy> &proxies) const;
    // Fresh keys in list order, after deleting every proxy.
    void setAllWithBatch(Batch &batch, const QList<CustomProxy> &proxies) const;

private:
    const SqlExecutor *_db;
    CustomProxiesTable _proxies;
};

// Only rule providers are read and written; `setAllWithBatch` clears
// providers of every kind.
class ClashProvidersDao
{
public:
    explicit ClashProvidersDao(const SqlExecutor &db);

    [[nodiscard]] NonNullSelectable<ClashProvider> query() const;
    // The cache file names of the rule providers.
    [[nodiscard]] Query<QString> fileNames() const;
    [[nodiscard]] QCoro::Task<> putAll(const QList<ClashProvidersCompanion> &rows) const;
    void putAllWithBatch(Batch &batch, const QList<ClashProvider> &providers) const;
    void setAllWithBatch(Batch &batch, const QList<ClashProvider> &providers) const;

private:
    const SqlExecutor *_db;
    ClashProvidersTable _providers;
};

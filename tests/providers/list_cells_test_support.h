/*
 * Gives the list cell tests a shared fixture and short builders for rules, groups, proxies and
 * profiles. The store helpers write rows straight to the database and the stored ones read them
 * back, both going round the cells, while the held ones show what a cell has at that moment.
 * Comparing the two sides tells an optimistic change from a written one. A test stores its rows,
 * loads a cell, acts on it, and calls drain() before it trusts the tables or the journal.
 */
#pragma once

#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/database/scripts_dao.h"
#include "app/providers/profiles.h"
#include "tests/providers/providers_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace listtest {

inline QStringList namesOf(const QList<ProxyGroup> &groups)
{
    QStringList out;
    for (const ProxyGroup &g : groups)
        out.append(g.name);
    return out;
}

template <class T>
QList<qint64> idsOf(const QList<T> &items)
{
    QList<qint64> out;
    for (const T &item : items)
        out.append(item.id);
    return out;
}

// An item without a key shows as "-", which sorts before letters and digits. A list such as {"a0",
// "-"} therefore fails a sorted check instead of hiding the missing key.
template <class T>
QStringList keysOf(const QList<T> &items)
{
    QStringList out;
    for (const T &item : items)
        out.append(item.order.value_or(QStringLiteral("-")));
    return out;
}

// Action and content are fixed, so rules made here differ only in id, target and order key.
inline Rule ruleTo(qint64 id, const QString &target, std::optional<QString> order = std::nullopt)
{
    return Rule{.id = id,
                .ruleAction = RuleAction::DOMAIN_SUFFIX,
                .content = QStringLiteral("example.com"),
                .ruleTarget = target,
                .order = std::move(order)};
}

// Without members the group gets an empty list, which is not the same as having no list at all.
inline ProxyGroup groupOf(qint64 id, const QString &name, const QStringList &members = {},
                          std::optional<QString> order = std::nullopt)
{
    return ProxyGroup{.id = id, .name = name, .proxies = QList<QString>(members), .order = std::move(order)};
}

// The name goes into the JSON definition, not into a field beside it, so renaming a proxy means
// changing its definition.
inline CustomProxy proxyNamed(qint64 id, const QString &name, std::optional<QString> order = std::nullopt)
{
    Json definition = Json::object();
    definition["name"] = name.toStdString();
    definition["type"] = "socks5";
    definition["server"] = "127.0.0.1";
    definition["port"] = 1080;
    return CustomProxy{.id = id, .definition = JsonMap(std::move(definition)), .order = std::move(order)};
}

inline Profile customProfile(qint64 id, const QString &label)
{
    return Profile{.id = id,
                   .type = ProfileType::custom,
                   .label = label,
                   .autoUpdateDuration = Profile::defaultAutoUpdateDuration};
}

// Cells over a database whose writes to chosen tables are written down, in
// order, in a journal.
class ListCellsTest : public providertest::CellsOverDatabaseTest
{
protected:
    // A derived fixture calls this before journal(), whose triggers write into this table. The
    // rising `seq` keeps the order of the writes.
    void SetUp() override
    {
        execute(QStringLiteral("CREATE TABLE journal (seq INTEGER PRIMARY KEY AUTOINCREMENT, entry TEXT NOT NULL)"));
    }

    // Every insert or update of a row of `table` becomes "write <table>
    // <key>", every delete "delete <table> <key>".
    void journal(const QString &table, const QString &key = QStringLiteral("id"))
    {
        // For custom_proxies an insert of id 1 fires journal_custom_proxies_INSERT and adds "write
        // custom_proxies 1". Deletes read OLD because SQLite has no NEW row for them. The triggers
        // run inside the writing transaction, so a write rolled back leaves no entry. Call this
        // once per table, since a second call would reuse the trigger names and fail.
        for (const auto &[event, verb, row] : {std::tuple{"INSERT", "write", "NEW"}, std::tuple{"UPDATE", "write", "NEW"},
                                               std::tuple{"DELETE", "delete", "OLD"}}) {
            execute(QStringLiteral("CREATE TRIGGER journal_%1_%2 AFTER %2 ON %1 BEGIN INSERT INTO journal (entry) "
                                   "VALUES ('%3 %1 ' || %4.%5); END")
                        .arg(table, QLatin1String(event), QLatin1String(verb), QLatin1String(row), key));
        }
    }
    // The journal so far; it starts again empty.
    [[nodiscard]] QStringList journalTaken()
    {
        // Sees only what has been written by now, so drain() first when a cell's own write is to
        // be counted.
        const Query<SqlRow> rows =
            db().customSelect(QStringLiteral("SELECT entry FROM journal ORDER BY seq"), {}, {QStringLiteral("journal")});
        QStringList out;
        for (const SqlRow &row : awaitTask(rows.get()))
            out.append(*row.at(0).text());
        execute(QStringLiteral("DELETE FROM journal"));
        return out;
    }
    // Waits until the database has run everything sent to it so far: a
    // transaction under way holds this back until it has ended.
    void drain() { awaitTask(db().customSelect(QStringLiteral("SELECT 1"), {}, {}).get()); }

    // The cell, watched from now on, once its first data has arrived.
    template <class P>
    auto &loaded(const P &provider)
    {
        // The subscription is kept by the fixture, so the cell stays watched until the test ends
        // and the caller needs to hold only the returned reference.
        _watching.push_back(cells().listen(provider, [](const auto &) {}));
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        // After a timeout the test goes on with the failure recorded.
        EXPECT_TRUE(spinUntil([&] { return !cells().read(provider).isLoading(); }));
        return cells().notifier(provider);
    }
    // What the cell holds now.
    template <class P>
    auto held(const P &provider)
    {
        // A cell that has no value yet also gives an empty result, so call loaded() first if empty
        // is to mean an empty list.
        return cells().read(provider).valueOr({});
    }
    // Counts what the cell's watchers hear from now on.
    template <class P>
    int &heard(const P &provider)
    {
        // Each counter has its own allocation, so the returned reference and the pointer in the
        // listener stay valid when the vector grows.
        _counts.push_back(std::make_unique<int>(0));
        int *count = _counts.back().get();
        _watching.push_back(cells().listen(provider, [count](const auto &) { ++*count; }));
        return *count;
    }

    // The profile list, once it holds the stored profiles.
    Profiles &profileList()
    {
        Profiles &list = cells().notifier(profilesProvider);
        // The number of rows comes straight from the database. Only sizes are compared, so this
        // waits for added or removed profiles, not for a change within one.
        const qsizetype count = awaitTask(ProfilesDao(db(), keys).query().get()).size();
        EXPECT_TRUE(spinUntil([&] { return cells().read(profilesProvider).size() == count; }));
        return list;
    }
    [[nodiscard]] Profile heldProfile(qint64 id)
    {
        // An unknown id gives a default Profile, so a missing profile shows up as wrong field
        // values and not as an error.
        return getProfile(cells().read(profilesProvider), id).value_or(Profile{});
    }

    void storeProfile(const Profile &profile) { awaitTask(ProfilesDao(db(), keys).put(profile)); }
    void storeGroup(qint64 profileId, const ProxyGroup &group)
    {
        const ProxyGroupsCompanion row = toCompanion(group, profileId);
        awaitTask(db().proxyGroups.put(row));
    }
    void storeRule(const Rule &rule, std::optional<qint64> profileId)
    {
        awaitTask(RulesDao(db()).putRule(rule, profileId));
    }
    // `proxyId` is the proxy that owns the link and `target` is the name it dials through; a
    // rename has to follow only the name.
    void storeDialer(qint64 profileId, qint64 proxyId, const QString &target)
    {
        awaitTask(ProxyDialersDao(db()).set(profileId, proxyId, target));
    }
    void storeProxy(const CustomProxy &proxy)
    {
        const CustomProxiesCompanion row = toCompanion(proxy);
        awaitTask(db().customProxies.put(row));
    }

    [[nodiscard]] Profile storedProfile(qint64 id)
    {
        // A missing row gives a default Profile here too, as in heldProfile().
        return awaitTask(ProfilesDao(db(), keys).get(id).getSingleOrNull()).value_or(Profile{});
    }
    [[nodiscard]] QList<ProxyGroup> storedGroups(qint64 profileId)
    {
        return awaitTask(ProxyGroupsDao(db()).query(profileId).get());
    }
    // Without a profile id this reads the global rules.
    [[nodiscard]] QList<Rule> storedRules(std::optional<qint64> profileId)
    {
        const RulesDao dao(db());
        return awaitTask(profileId ? dao.queryProfileRules(*profileId).get() : dao.queryGlobalRules().get());
    }
    [[nodiscard]] QList<ProxyDialer> storedDialers(qint64 profileId)
    {
        return awaitTask(ProxyDialersDao(db()).query(profileId).get());
    }
    [[nodiscard]] QList<CustomProxy> storedProxies() { return awaitTask(CustomProxiesDao(db()).query().get()); }

private:
    // loaded() and heard() do not hand their subscriptions to the caller, so they live here for
    // the whole test.
    std::vector<cells::Subscription> _watching;
    std::vector<std::unique_ptr<int>> _counts;
};

} // namespace listtest

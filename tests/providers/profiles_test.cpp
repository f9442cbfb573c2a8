/*
 * Drives the profiles cell over a real database, where an edit shows in the held list at once, its
 * rows are written behind it through a queue, and a refused write is taken back. Triggers copy the
 * writes to the profiles table into a journal, so tests can compare what is held with what was
 * written, and in which order. A test stores its rows first, calls loaded() to wait for the cell
 * and empty the journal, edits through the cell, and drains the queue before it reads rows or
 * journal. Gates hold a write open where something has to happen in the middle of it.
 */
#include "app/database/proxy_groups_dao.h"
#include "app/providers/profiles.h"
#include "tests/providers/providers_test_support.h"

using namespace providertest;

namespace {

// Keeps the list's order, so comparing the result checks the order as well as the members.
QList<qint64> profileIds(const QList<Profile> &profiles)
{
    QList<qint64> out;
    for (const Profile &p : profiles)
        out.append(p.id);
    return out;
}

// A url profile alone gets an address, and its host is what a blank label falls back to. Without
// `order` a profile sorts behind those that have one.
Profile profileOf(qint64 id, ProfileType type, const QString &label, std::optional<qint64> order = std::nullopt)
{
    return Profile{.id = id,
                   .type = type,
                   .label = label,
                   .url = type == ProfileType::url ? QStringLiteral("https://sub.example.com/p") : QString(),
                   .autoUpdateDuration = Profile::defaultAutoUpdateDuration,
                   .order = order};
}

QStringList providerNames(const Profile &profile)
{
    return profile.overrides.proxyProviders.keys();
}

class ProfilesCellTest : public CellsOverDatabaseTest
{
protected:
    void SetUp() override
    {
        // Every statement that reaches the profiles table, in order.
        execute(QStringLiteral("CREATE TABLE journal (seq INTEGER PRIMARY KEY AUTOINCREMENT, entry TEXT NOT NULL)"));
        // The journal row is written in the same transaction as the profile's row, so a rollback
        // removes both and the journal shows what was kept.
        execute(QStringLiteral("CREATE TRIGGER journal_insert AFTER INSERT ON profiles BEGIN "
                               "INSERT INTO journal (entry) VALUES ('insert ' || NEW.id || ' ' || NEW.label); END"));
        execute(QStringLiteral("CREATE TRIGGER journal_update AFTER UPDATE ON profiles BEGIN "
                               "INSERT INTO journal (entry) VALUES ('update ' || NEW.id || ' ' || NEW.label); END"));
        execute(QStringLiteral("CREATE TRIGGER journal_delete AFTER DELETE ON profiles BEGIN "
                               "INSERT INTO journal (entry) VALUES ('delete ' || OLD.id); END"));
        // These triggers fire before the row is written, so a refused write never gets as far as
        // the journal's own triggers.
        refuseLabels(QStringLiteral("profiles"));
    }

    // A custom profile that takes `providers` in as proxy providers.
    static Profile customUsing(qint64 id, const QString &label, const QStringList &providers)
    {
        return profileOf(id, ProfileType::custom, label).copyWith([&](Profile &p) {
            for (const QString &name : providers)
                p.overrides.proxyProviders.insert(name, ProxyProviderOptions{.filter = QStringLiteral("x")});
        });
    }
    // Writes past the cell, one row after the other. Meant to run before loaded(), which clears
    // the journal of these inserts.
    void store(const QList<Profile> &profiles)
    {
        const ProfilesDao dao(db(), keys);
        for (const Profile &p : profiles)
            awaitTask(dao.put(p));
    }
    // Reads the database rather than the cell, so queued writes show here once they are done; call
    // drain() first. Null when there is no such row.
    [[nodiscard]] std::optional<Profile> stored(qint64 id)
    {
        const ProfilesQuery query = ProfilesDao(db(), keys).get(id);
        return awaitTask(query.getSingleOrNull());
    }

    // The cell once it holds `count` profiles; from then on the journal
    // starts empty and `changes` counts what its watchers hear.
    Profiles &loaded(qsizetype count)
    {
        // `count` must be the number of rows stored, or the wait runs out. Listening starts after
        // the wait, so the first load is not counted in `changes`.
        Profiles &cell = cells().notifier(profilesProvider);
        EXPECT_TRUE(spinUntil([&] { return cells().read(profilesProvider).size() == count; }));
        watching = cells().listen(profilesProvider, [this](const QList<Profile> &) { ++changes; });
        execute(QStringLiteral("DELETE FROM journal"));
        return cell;
    }
    [[nodiscard]] QList<Profile> held() { return cells().read(profilesProvider); }
    // An unknown id gives an empty profile, so a comparison fails instead of the test crashing.
    [[nodiscard]] Profile heldProfile(qint64 id) { return getProfile(held(), id).value_or(Profile{}); }
    // Waits for every write queued so far: a delete of an id that no
    // profile has goes through the same queue and writes nothing.
    void drain() { awaitTask(cells().notifier(profilesProvider).del(-1)); }
    [[nodiscard]] QStringList journal()
    {
        const QString sql = QStringLiteral("SELECT entry FROM journal ORDER BY seq");
        const Query<SqlRow> rows = db().customSelect(sql, {}, {QStringLiteral("journal")});
        QStringList out;
        // The column is declared NOT NULL, so the text can be dereferenced.
        for (const SqlRow &row : awaitTask(rows.get()))
            out.append(*row.at(0).text());
        return out;
    }

    // Kept in the fixture so that counting goes on to the end of the test. It is destroyed before
    // the container, which belongs to the base class.
    cells::Subscription watching;
    int changes = 0;
};

// A rewrite job held open on `gate`: it keeps the write queue (and its
// transaction) busy until the gate opens.
Profiles::RewriteJob heldJob(Gate &gate)
{
    // The gate is held by reference and has to outlive the job. No rewrites are returned, so the
    // job itself adds nothing to the journal.
    return [&gate](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
        co_await gate;
        co_return Profiles::Rewrites{};
    };
}

TEST_F(ProfilesCellTest, PutShowsANewProfileFirstThenTheDatabaseOrder)
{
    // Orders 0 and 1 put 4 before 3, and 1 has none, which gives 4, 3, 1.
    store({profileOf(3, ProfileType::file, "c", 1), profileOf(4, ProfileType::file, "d", 0),
           profileOf(1, ProfileType::file, "a")});
    Profiles &profiles = loaded(3);
    EXPECT_EQ(profileIds(held()), (QList<qint64>{4, 3, 1})) << "ascending order, those without one last";

    profiles.put(profileOf(2, ProfileType::file, "b"));
    // Checked without waiting: the new profile is in front until the database is read again, and
    // then moves behind 1.
    EXPECT_EQ(profileIds(held()), (QList<qint64>{2, 4, 3, 1}));
    EXPECT_TRUE(spinUntil([&] { return profileIds(held()) == QList<qint64>{4, 3, 1, 2}; }))
        << "without an order, then by id";
    EXPECT_EQ(journal(), QStringList{"insert 2 b"});
}

struct LabelCase
{
    const char *name;
    Profile put;
    // The label expected both in the cell and in the database.
    QString label;
};

class ProfileLabelTest : public ProfilesCellTest, public ::testing::WithParamInterface<LabelCase>
{
};

TEST_P(ProfileLabelTest, PutStoresAUniqueLabel)
{
    store({profileOf(1, ProfileType::file, "Home")});
    Profiles &profiles = loaded(1);
    profiles.put(GetParam().put);
    // The label is settled before the write, so the cell never shows one that differs from what
    // will be stored.
    EXPECT_EQ(heldProfile(GetParam().put.id).label, GetParam().label);
    drain();
    EXPECT_EQ(stored(GetParam().put.id)->label, GetParam().label);
}

// With "Home" held by id 1, id 2 becomes "Home(1)", while id 1 may keep its own label. Spaces
// around a label are dropped, and one of nothing but spaces gives way to the host of the address.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileLabelTest,
    ::testing::Values(LabelCase{"TakenByAnother", profileOf(2, ProfileType::file, "Home"), "Home(1)"},
                      LabelCase{"HeldByTheSameId", profileOf(1, ProfileType::file, "Home"), "Home"},
                      LabelCase{"Padded", profileOf(2, ProfileType::file, "  Work "), "Work"},
                      LabelCase{"BlankTakesTheDefault", profileOf(2, ProfileType::url, " "),
                                "sub.example.com"}),
    [](const auto &info) { return std::string(info.param.name); });

// The parameter is true for the run in which the database refuses the new name.
class ProviderRenameTest : public ProfilesCellTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // Comes first, as it makes the journal and the refusing triggers.
        ProfilesCellTest::SetUp();
        // Profile 20 uses the subscription's label as a provider name; 21 uses none and must stay
        // unwritten.
        store({profileOf(10, ProfileType::url, "A"), customUsing(20, "Mine", {"A", "other"}),
               customUsing(21, "Plain", {})});
        // The name occurs twice in the group, in `use` and as a key of `usePosition`, and a rename
        // has to reach both.
        const ProxyGroup group{.id = 1,
                               .name = QStringLiteral("G"),
                               .use = QList<QString>{QStringLiteral("A"), QStringLiteral("other")},
                               .usePosition = UsePosition{{QStringLiteral("A"), 0}}};
        awaitTask(ProxyGroupsDao(db()).order(20, QStringLiteral("a0"), group));
    }
    [[nodiscard]] ProxyGroup storedGroup() { return awaitTask(ProxyGroupsDao(db()).query(20).get()).first(); }
};

// The subscription "A" is a proxy provider of the custom profile "Mine":
// its options and its group's `use` follow the new name, all in one
// transaction with the profile's own row.
TEST_P(ProviderRenameTest, RenamingASubscriptionRenamesItWhereCustomProfilesUseIt)
{
    const bool refused = GetParam();
    // The name "refused" is one that the update trigger turns down.
    const QString name = refused ? QStringLiteral("refused") : QStringLiteral("B");
    Profiles &profiles = loaded(3);
    profiles.put(profileOf(10, ProfileType::url, name));
    // The held list is not checked in this branch, since the rollback may have happened by now.
    // The notice is the sign that the write has failed.
    if (refused) {
        // The refusal may come back before `put` returns.
        ASSERT_TRUE(spinUntil([&] { return !notices.notices().isEmpty(); }));
    } else {
        EXPECT_EQ(providerNames(heldProfile(20)), (QStringList{name, "other"})) << "shown at once";
    }
    drain();

    const QStringList names = refused ? QStringList{"A", "other"} : QStringList{"B", "other"};
    EXPECT_EQ(providerNames(*stored(20)), names);
    EXPECT_EQ(storedGroup().use, names);
    EXPECT_EQ(storedGroup().usePosition->keys(), QStringList{names.first()});
    EXPECT_EQ(stored(10)->label, refused ? QStringLiteral("A") : QStringLiteral("B"));
    // The user of the name is written before the subscription itself. When the write of 10 is
    // refused, that of 20 has already run, so an empty journal proves that both were undone
    // together.
    EXPECT_EQ(journal(), refused ? QStringList{} : (QStringList{"update 20 Mine", "update 10 B"}))
        << "nothing of the plain custom profile";
    // Waits, because after a refusal the old names may return to the cell later than the write
    // ends.
    EXPECT_TRUE(spinUntil([&] { return providerNames(heldProfile(20)) == names; }));
    EXPECT_EQ(notices.notices().size(), refused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProviderRenameTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "RolledBackAsOne" : "Written"); });

TEST_F(ProfilesCellTest, RenamingACustomProfileRenamesNothingElse)
{
    // Profile 21 bears the very name that 20 uses as a provider, but it is a custom profile and
    // not a subscription, so the match must not count.
    store({customUsing(20, "Mine", {"C"}), customUsing(21, "C", {})});
    const ProxyGroup group{.id = 1, .name = QStringLiteral("G"), .use = QList<QString>{QStringLiteral("C")}};
    awaitTask(ProxyGroupsDao(db()).order(20, QStringLiteral("a0"), group));
    Profiles &profiles = loaded(2);

    profiles.put(heldProfile(21).copyWith([](Profile &p) { p.label = QStringLiteral("D"); }));
    drain();
    EXPECT_EQ(journal(), QStringList{"update 21 D"});
    EXPECT_EQ(providerNames(heldProfile(20)), QStringList{"C"});
    EXPECT_EQ(awaitTask(ProxyGroupsDao(db()).query(20).get()).first().use, QList<QString>{QStringLiteral("C")});
}

struct NoChangeCase
{
    const char *name;
    qint64 id;
    // For the unknown id this would change the label, so the absence of a write comes from the
    // missing profile and not from an equal result.
    Profiles::Rewrite fn;
};

class UpdateWithoutChangeTest : public ProfilesCellTest, public ::testing::WithParamInterface<NoChangeCase>
{
};

TEST_P(UpdateWithoutChangeTest, WritesNothing)
{
    store({profileOf(1, ProfileType::file, "a")});
    Profiles &profiles = loaded(1);
    profiles.updateProfile(GetParam().id, GetParam().fn);
    drain();
    // An edit without effect must not wake the watchers either.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(journal(), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, UpdateWithoutChangeTest,
    ::testing::Values(NoChangeCase{"UnknownId", 9,
                                   [](const Profile &p) { return p.copyWith([](Profile &c) { c.label = "x"; }); }},
                      NoChangeCase{"EqualResult", 1, [](const Profile &p) { return p; }}),
    [](const auto &info) { return std::string(info.param.name); });

// Writes wait their turn and then store the profile as the cell holds it.
TEST_F(ProfilesCellTest, QueuedWritesStoreTheLatestVersion)
{
    store({profileOf(1, ProfileType::file, "a")});
    Profiles &profiles = loaded(1);
    Gate slow;
    // Takes the queue first, so both updates below have to wait behind it.
    QCoro::Task<> busy = profiles.rewriteCustom(heldJob(slow));
    for (const char *label : {"u1", "u2"})
        profiles.updateProfile(1, [label](const Profile &p) {
            return p.copyWith([&](Profile &c) { c.label = label; });
        });
    // The cell is already at the second edit although neither has been written.
    EXPECT_EQ(heldProfile(1).label, QStringLiteral("u2"));
    // The gate has to open before the job is awaited, or the wait could not end.
    slow.open();
    awaitTask(std::move(busy));
    drain();
    // Each update keeps its own turn in the queue, but reads the profile when that turn comes:
    // "u1" is never stored and "u2" is written twice.
    EXPECT_EQ(journal(), (QStringList{"update 1 u2", "update 1 u2"}));
}

TEST_F(ProfilesCellTest, AQueuedPutForAProfileDeletedMeanwhileWritesNothing)
{
    store({profileOf(1, ProfileType::file, "a")});
    Profiles &profiles = loaded(1);
    Gate slow;
    QCoro::Task<> busy = profiles.rewriteCustom(heldJob(slow));
    profiles.put(profileOf(7, ProfileType::file, "new"));
    // Takes 7 out of the held list while its put still waits. When the put's turn comes there is
    // no profile to write, and the delete then meets no row, so no trigger fires.
    QCoro::Task<> removal = profiles.del(7);
    EXPECT_EQ(profileIds(held()), QList<qint64>{1});
    slow.open();
    awaitTask(std::move(busy));
    awaitTask(std::move(removal));
    EXPECT_EQ(journal(), QStringList{});
    EXPECT_FALSE(stored(7).has_value());
}

struct ReorderCase
{
    const char *name;
    QList<qint64> order;
    // The journal expected, which also fixes the order of the writes.
    QStringList writes;
};

class ReorderTest : public ProfilesCellTest, public ::testing::WithParamInterface<ReorderCase>
{
};

TEST_P(ReorderTest, NumbersTheListAndWritesOnlyWhatMoved)
{
    store({profileOf(1, ProfileType::file, "a", 0), profileOf(2, ProfileType::file, "b", 1),
           profileOf(3, ProfileType::file, "c", 2)});
    Profiles &profiles = loaded(3);
    QList<Profile> wanted;
    // Built from the held profiles, so their old `order` values go in and reorder() has to
    // renumber them.
    for (const qint64 id : GetParam().order)
        wanted.append(heldProfile(id));
    profiles.reorder(wanted);
    EXPECT_EQ(profileIds(held()), GetParam().order);
    for (qsizetype i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(held().at(i).order, i);
    drain();
    EXPECT_EQ(journal(), GetParam().writes);
    // A reorder is heard once as a whole, however many profiles moved, and not at all when the
    // list is the same.
    EXPECT_EQ(changes, GetParam().writes.isEmpty() ? 0 : 1);
}

// With 2 and 1 swapped, 2 takes order 0 and 1 takes order 1, written in the new sequence. Profile
// 3 keeps order 2 and is left alone.
INSTANTIATE_TEST_SUITE_P(Profiles, ReorderTest,
                         ::testing::Values(ReorderCase{"InPlace", {1, 2, 3}, {}},
                                           ReorderCase{"TwoSwapped", {2, 1, 3}, {"update 2 b", "update 1 a"}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct DelCase
{
    const char *name;
    qint64 id;
    QList<qint64> held;
    // Whether the delete is refused; the row must still be there in just that case.
    bool fails;
    // What the cell's watchers hear: the removal, and its rollback.
    int changes;
};

class DelTest : public ProfilesCellTest, public ::testing::WithParamInterface<DelCase>
{
};

TEST_P(DelTest, RemovesWithItsKeyOrGivesTheFailureToTheCaller)
{
    const DelCase c = GetParam();
    store({profileOf(1, ProfileType::file, "a"),
           profileOf(2, ProfileType::file, "b").copyWith([](Profile &p) { p.ageSecretKey = QStringLiteral("AGE-2"); }),
           profileOf(3, ProfileType::file, "undeletable")});
    Profiles &profiles = loaded(3);
    QCoro::Task<> removal = profiles.del(c.id);
    // Waits for the removal to end, so the checks below need no drain.
    const std::exception_ptr failure = failureOf(std::move(removal));
    EXPECT_EQ(isRefusal(failure), c.fails);
    EXPECT_EQ(profileIds(held()), c.held);
    // A refused delete is heard twice, as 3 leaves the list and comes back; an unknown id is not
    // heard at all.
    EXPECT_EQ(changes, c.changes);
    EXPECT_EQ(notices.notices().size(), 0) << "the caller reports";
    EXPECT_EQ(stored(c.id).has_value(), c.fails);
    // The secret key is stored apart from the row, so it is checked on its own: it goes with
    // profile 2 and survives the other two cases.
    EXPECT_EQ(awaitTask(AgeSecretKeys(prefs).get(2)), c.id == 2 ? QString() : QStringLiteral("AGE-2"));
}

INSTANTIATE_TEST_SUITE_P(Profiles, DelTest,
                         ::testing::Values(DelCase{"Known", 2, {1, 3}, false, 1},
                                           DelCase{"UnknownTellsNobody", 9, {1, 2, 3}, false, 0},
                                           DelCase{"Refused", 3, {1, 2, 3}, true, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

// The job writes a profile of its own in the transaction; the rewrites
// reach the held profile, that stored one, and skip an id that is nowhere.
TEST_F(ProfilesCellTest, RewriteCustomStoresHeldAndStoredProfilesThatChanged)
{
    store({profileOf(20, ProfileType::custom, "x"), profileOf(21, ProfileType::custom, "y")});
    Profiles &profiles = loaded(2);
    // Builds on the label it is given, so "x!" shows that the rewrite ran once and on the current
    // profile.
    const Profiles::Rewrite mark = [](const Profile &p) {
        return p.copyWith([&](Profile &c) { c.label = p.label + QStringLiteral("!"); });
    };
    AgeSecretKeys jobKeys = keys;
    Profiles::RewriteJob job = [jobKeys, mark](const SqlExecutor &tx) -> QCoro::Task<Profiles::Rewrites> {
        const ProfilesDao dao(tx, jobKeys);
        const Profile own = profileOf(30, ProfileType::custom, "z");
        // Goes through the job's own transaction, which lets the rewrite of 30 find the row
        // although the cell does not hold it.
        co_await dao.put(own);
        // One id for each source: 20 is held, 30 exists in the transaction alone, and 99 is
        // nowhere.
        co_return Profiles::Rewrites{{20, mark}, {30, mark}, {99, mark}};
    };
    awaitTask(profiles.rewriteCustom(std::move(job)));
    EXPECT_EQ(heldProfile(20).label, QStringLiteral("x!"));
    EXPECT_EQ(heldProfile(21).label, QStringLiteral("y"));
    // The job's insert comes first and the rewrites follow. Profile 21 was not named and has no
    // entry.
    EXPECT_EQ(journal(), (QStringList{"insert 30 z", "update 20 x!", "update 30 z!"}));
    EXPECT_FALSE(stored(99).has_value());
}

// The rewrite has shown its list and is half-way through its writes (held
// at a key write) when a put replaces the list; the rewrite then fails.
TEST_F(ProfilesCellTest, AFailedRewriteKeepsALaterPut)
{
    store({profileOf(20, ProfileType::custom, "x"), profileOf(21, ProfileType::custom, "y")});
    Profiles &profiles = loaded(2);
    Gate keyWrite;
    credentials->writeGate = &keyWrite;
    // The key makes the write stop at the gate, and the label makes it fail once the gate opens.
    // The hold is reached at all because the key is written before the row.
    const Profiles::Rewrite refuse = [](const Profile &p) {
        return p.copyWith([](Profile &c) {
            c.label = QStringLiteral("refused-x");
            c.ageSecretKey = QStringLiteral("AGE-20");
        });
    };
    QCoro::Task<> rewrite = profiles.rewriteCustom([refuse](const SqlExecutor &) -> QCoro::Task<Profiles::Rewrites> {
        co_return Profiles::Rewrites{{20, refuse}};
    });
    // Without this wait the put could come before the rewrite is under way, and the test would
    // miss the overlap.
    ASSERT_TRUE(spinUntil([&] { return keyWrite.holding(); }));
    EXPECT_EQ(heldProfile(20).label, QStringLiteral("refused-x"));

    // The new list still contains "refused-x" for profile 20. Putting back the list from before
    // the rewrite would lose "y2", which the check after the failure rules out.
    profiles.put(heldProfile(21).copyWith([](Profile &p) { p.label = QStringLiteral("y2"); }));
    // The gate is a local of this test and the store belongs to the fixture, so the pointer is
    // cleared; later key writes pass straight through.
    credentials->writeGate = nullptr;
    keyWrite.open();
    EXPECT_TRUE(isRefusal(failureOf(std::move(rewrite))));
    EXPECT_EQ(heldProfile(21).label, QStringLiteral("y2")) << "the later put is not undone";
    drain();
    EXPECT_EQ(stored(20)->label, QStringLiteral("x"));
    EXPECT_EQ(stored(21)->label, QStringLiteral("y2"));
    // The failed rewrite could not restore its old list, so the true label of 20 arrives with the
    // next read of the database, which has to be waited for.
    EXPECT_TRUE(spinUntil([&] { return heldProfile(20).label == QStringLiteral("x"); }))
        << "the re-read shows what is stored";
}

// A profile written past the cell while a put is in flight (held at its
// key write) shows only once the put has settled.
TEST_F(ProfilesCellTest, AnUpdateDuringAWriteWaitsForTheReRead)
{
    store({profileOf(1, ProfileType::file, "a")});
    Profiles &profiles = loaded(1);
    Gate keyWrite;
    credentials->writeGate = &keyWrite;
    // The secret key is what brings this put to the gate; a profile without one is not sure to
    // stop there.
    profiles.put(
        profileOf(2, ProfileType::file, "b").copyWith([](Profile &p) { p.ageSecretKey = QStringLiteral("AGE"); }));
    ASSERT_TRUE(spinUntil([&] { return keyWrite.holding(); }));

    // Written straight to the table, so the cell can learn of 50 through its database stream
    // alone.
    awaitTask(db().profiles.put(dbtest::profileRow(50)));
    // Waits until the stream has delivered 50. Otherwise the check below would pass merely because
    // the news had not arrived yet.
    ASSERT_TRUE(spinUntil([&] {
        const auto stream = cells().read(profilesStreamProvider);
        return stream.hasValue() && profileIds(*stream.valueOrNull()).contains(50);
    }));
    EXPECT_EQ(profileIds(held()), (QList<qint64>{2, 1})) << "held back";

    credentials->writeGate = nullptr;
    keyWrite.open();
    drain();
    // Once the put has settled, the held-back read takes over: 50 appears, and 2 moves from the
    // front to its place behind 1.
    EXPECT_TRUE(spinUntil([&] { return profileIds(held()) == QList<qint64>{1, 2, 50}; }));
}

} // namespace

/*
 * Checks how profiles, scripts and icon records are stored, with each profile's age secret key
 * kept in a credential store instead of its row. A test writes through a DAO, reads back through
 * it, and often looks past it as well: a second read-only SQLite connection shows the raw column,
 * and a second Preferences object over the same credential store shows the saved key. Calls are
 * coroutines, so awaitTask runs each to its end before the next starts. Where timing matters, a
 * gated store parks a key read while the test ends the watch's context, the watch or the database.
 */
#include "app/database/profiles_dao.h"
#include "app/database/scripts_dao.h"
#include "tests/database/database_test_support.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>

using namespace dbtest;

namespace {

// A credential store whose reads wait until the test opens the gate.
class GatedCredentialStore : public MemoryCredentialStore
{
public:
    // The promise has to be started before its future is awaited, because QFuture takes its state
    // from it.
    GatedCredentialStore() { gate.start(); }

    // The read counts itself before it suspends, so a test that sees waiting reach 1 knows the
    // read is parked at the gate. The key is taken by value and so lives in the coroutine frame
    // across the suspension. A finished gate stays finished: later reads pass straight through.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++waiting;
        co_await gate.future();
        // This touches the object after the suspension, so whoever started the read has to keep
        // the store alive until it resumes.
        --waiting;
        co_return co_await MemoryCredentialStore::read(std::move(key));
    }

    QPromise<void> gate;
    int waiting = 0;
};

class ProfilesDaoTest : public DatabaseWithKeysTest
{
protected:
    // Types other than custom start from a normal profile and have the type overwritten, so a url
    // profile here differs from a file profile in its type alone.
    Profile profile(qint64 id, ProfileType type = ProfileType::file, std::optional<qint64> order = std::nullopt)
    {
        Profile p = type == ProfileType::custom ? Profile::custom(QStringLiteral("c")) : Profile::normal();
        p.id = id;
        p.type = type;
        p.order = order;
        return p;
    }
    QList<qint64> idsOf(const QList<Profile> &profiles)
    {
        QList<qint64> out;
        for (const Profile &p : profiles)
            out.append(p.id);
        return out;
    }
    // Builds a second Preferences over the same file and credential store, so the answer cannot
    // come from what the objects under test remember. A profile without an entry reads as an empty
    // string.
    QString storedKey(qint64 id)
    {
        Preferences fresh(
            [path = dir.filePath(QStringLiteral("prefs.json"))]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
                co_return PreferencesFile::open(path);
            },
            credentials);
        return awaitTask(fresh.getAgeSecretKey(id));
    }
    // Reads the column past the DAO, whose own reads fill in the key and may move it. The result
    // is nullopt both for a NULL column and for an absent row, so a test expecting nullopt has to
    // know that the row exists.
    std::optional<QString> keyColumn(qint64 id)
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(raw, "SELECT age_secret_key FROM profiles WHERE id = ?");
        q.bind(1, static_cast<int64_t>(id));
        if (!q.executeStep() || q.getColumn(0).isNull())
            return std::nullopt;
        return QString::fromStdString(q.getColumn(0).getString());
    }
};

TEST_F(ProfilesDaoTest, QueryOrdersByOrderNullsLastThenId)
{
    ProfilesDao dao(db(), keys);
    // The rows go in neither by id nor by order. Profiles 20 and 40 tie on order 1 and fall back
    // to their ids, 30 follows with order 2, and 10 has no order and comes last.
    for (auto [id, order] : {std::pair<qint64, std::optional<qint64>>{30, 2}, {10, std::nullopt}, {40, 1}, {20, 1}})
        awaitTask(dao.put(profile(id, ProfileType::file, order)));
    EXPECT_EQ(idsOf(awaitTask(dao.query().get())), (QList<qint64>{20, 40, 30, 10}));
    EXPECT_EQ(awaitTask(dao.get(40).getSingleOrNull())->id, 40);
    EXPECT_FALSE(awaitTask(dao.get(99).getSingleOrNull()).has_value());
}

TEST_F(ProfilesDaoTest, CustomIdsAreOnlyThoseOfCustomProfiles)
{
    ProfilesDao dao(db(), keys);
    awaitTask(dao.put(profile(1, ProfileType::file)));
    awaitTask(dao.put(profile(2, ProfileType::url)));
    awaitTask(dao.put(profile(3, ProfileType::custom)));
    EXPECT_EQ(awaitTask(dao.customIds().get()), QList<qint64>{3});
    QList<qint64> all = awaitTask(dao.ids().get());
    // The test makes no demand on the order of ids(), so it sorts before comparing.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (QList<qint64>{1, 2, 3}));
}

TEST_F(ProfilesDaoTest, SetAllReordersAndDeletesTheRestWithTheirRows)
{
    Database &d = db();
    ProfilesDao dao(d, keys);
    // All three start with order 9, so the positions 0 and 1 seen later can come from setAll
    // alone.
    for (qint64 id : {1, 2, 3})
        awaitTask(dao.put(profile(id, ProfileType::custom, 9)));
    // Ids are ten times the owner's id, so the ids left at the end tell whose rows were deleted.
    for (qint64 id : {1, 2, 3}) {
        awaitTask(d.rules.put(ruleRow(id * 10, id)));
        awaitTask(d.proxyGroups.put(
            RawProxyGroup{.id = id * 10, .profileId = id, .name = QStringLiteral("G"), .type = QStringLiteral("select")}));
    }
    // Rule 99 has no owner and must outlive profile 3, while the mark that profile 3 sets on it
    // must go.
    awaitTask(d.rules.put(ruleRow(99, std::nullopt)));
    awaitTask(d.disabledRules.put(RawDisabledRule{.profileId = 3, .ruleId = 99}));
    awaitTask(d.customProxies.put(RawCustomProxy{.id = 5, .definition = OrderedMap<QString, Json>{}}));
    awaitTask(d.proxyDialers.put(RawProxyDialer{.profileId = 3, .proxyId = 5, .target = QStringLiteral("G")}));
    awaitTask(keys.save(3, QStringLiteral("AGE-SECRET-KEY-3")));

    // Both copies still say order 9. What counts is the place in the list passed on: profile 2
    // gets 0 and profile 1 gets 1.
    const Profile a = profile(1, ProfileType::custom, 9), b = profile(2, ProfileType::custom, 9);
    awaitTask(dao.setAll({b, a}));

    const QList<Profile> stored = awaitTask(dao.query().get());
    ASSERT_EQ(idsOf(stored), (QList<qint64>{2, 1}));
    EXPECT_EQ(stored.at(0).order, 0);
    EXPECT_EQ(stored.at(1).order, 1);
    EXPECT_EQ(ids(d, QStringLiteral("rules")), (QList<qint64>{10, 20, 99}));
    EXPECT_EQ(ids(d, QStringLiteral("proxy_groups")), (QList<qint64>{10, 20}));
    EXPECT_EQ(rawCount("disabled_rules"), 0);
    EXPECT_EQ(rawCount("proxy_dialers"), 0);
    // Deleting a profile by leaving it out of the list clears its credential entry too, not just
    // its rows.
    EXPECT_EQ(storedKey(3), QString());
}

TEST_F(ProfilesDaoTest, AgeSecretKeyLivesInTheCredentialStore)
{
    ProfilesDao dao(db(), keys);
    const Profile p = profile(1).copyWith([](Profile &c) { c.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-NEW"); });
    awaitTask(dao.put(p));
    // The column stays NULL although the DAO's query returns the key, so the DAO joins row and
    // credential on the way out.
    EXPECT_EQ(keyColumn(1), std::nullopt);
    EXPECT_EQ(storedKey(1), QStringLiteral("AGE-SECRET-KEY-NEW"));
    EXPECT_EQ(awaitTask(dao.query().get()).first().ageSecretKey, QStringLiteral("AGE-SECRET-KEY-NEW"));

    awaitTask(dao.remove(1));
    EXPECT_EQ(storedKey(1), QString());
}

TEST_F(ProfilesDaoTest, KeyInAnOldRowMovesIntoTheStoreOnce)
{
    Database &d = db();
    // Written through the table object and not the DAO, which would have sent the key to the
    // store, so the key lands in the column.
    awaitTask(d.profiles.put(profileRow(7).copyWith([](RawProfile &r) { r.ageSecretKey = QStringLiteral("AGE-OLD"); })));
    ProfilesDao dao(d, keys);
    // The read itself does the move: it returns the key, saves it in the store and clears the
    // column.
    EXPECT_EQ(awaitTask(dao.query().get()).first().ageSecretKey, QStringLiteral("AGE-OLD"));
    EXPECT_EQ(keyColumn(7), std::nullopt);
    EXPECT_EQ(storedKey(7), QStringLiteral("AGE-OLD"));

    // Read again through a fresh cache: the key now comes from the store.
    AgeSecretKeys freshKeys(prefs);
    EXPECT_EQ(awaitTask(ProfilesDao(d, freshKeys).get(7).getSingleOrNull())->ageSecretKey, QStringLiteral("AGE-OLD"));
}

TEST_F(ProfilesDaoTest, KeyStaysInTheRowWhenTheStoreCannotTakeIt)
{
    Database &d = db();
    awaitTask(d.profiles.put(profileRow(7).copyWith([](RawProfile &r) { r.ageSecretKey = QStringLiteral("AGE-OLD"); })));
    // With the store refusing writes, the column holds the one copy of the key. The query fails
    // instead of going on, and the column must not be cleared before the store has taken the key.
    credentials->setWritable(false);
    EXPECT_ANY_THROW(awaitTask(ProfilesDao(d, keys).query().get()));
    EXPECT_EQ(keyColumn(7), QStringLiteral("AGE-OLD"));
}

TEST_F(ProfilesDaoTest, AnUnreadableStoreNeverCostsTheStoredKey)
{
    ProfilesDao writer(db(), keys);
    awaitTask(writer.put(profile(1).copyWith([](Profile &c) { c.ageSecretKey = QStringLiteral("K"); })));
    // Knows nothing of the key that the writer saved, so the query below has to ask the store.
    AgeSecretKeys later(prefs);
    ProfilesDao dao(db(), later);
    credentials->setAvailable(false);
    // An unreachable store does not fail the query: the profile comes back with an empty key.
    // Empty can thus mean no key or a key that could not be read, and a later put has to tell the
    // two apart.
    const Profile read = awaitTask(dao.query().get()).first();
    EXPECT_EQ(read.ageSecretKey, QString());
    credentials->setAvailable(true);
    // Saved back with the empty key it was read with: the entry stays.
    awaitTask(dao.put(read));
    EXPECT_EQ(storedKey(1), QStringLiteral("K"));
    // Once read, clearing the key removes the entry.
    const Profile again = awaitTask(dao.query().get()).first();
    awaitTask(dao.put(again.copyWith([](Profile &c) { c.ageSecretKey.clear(); })));
    EXPECT_EQ(storedKey(1), QString());
}

TEST_F(ProfilesDaoTest, WatchedProfilesCarryTheirKeys)
{
    ProfilesDao dao(db(), keys);
    QObject context;
    QList<QList<Profile>> seen;
    dao.query().watch(&context, [&](QList<Profile> profiles) { seen.append(profiles); });
    awaitTask(dao.put(profile(1).copyWith([](Profile &c) { c.ageSecretKey = QStringLiteral("K"); })));
    // The delivery after the write comes through the database worker and the
    // credential store: wait for the list that holds the stored profile.
    ASSERT_TRUE(spinUntil([&] { return !seen.isEmpty() && seen.last().size() == 1; }));
    EXPECT_EQ(seen.last().first().ageSecretKey, QStringLiteral("K"));
}

// A watch's delivery that is waiting for the credential store when its
// owners go away must neither touch what is gone nor deliver once the watch
// has ended; it holds what it uses and lets go of it when it ends.
TEST_F(ProfilesDaoTest, ADeliveryUnderWayOutlivesItsOwners)
{
    // What goes away while the delivery is parked at the gate; nothing is the control case.
    enum class End { context, watch, database, nothing };
    struct Case
    {
        const char *name;
        End end;
        // Expected calls of the value callback and of the error callback.
        int delivered;
        int failed;
    };
    const Case cases[] = {
        {"the context ends", End::context, 0, 0},
        {"the watch is deleted", End::watch, 0, 0},
        {"nothing ends", End::nothing, 1, 0},
        {"the database closes", End::database, 0, 1},
    };
    for (const auto &c : cases) {
        // Profile 1's key is read through the gate. For the closing
        // database, profile 2's key, still in its row, is then to be moved
        // into the store and its column cleared.
        awaitTask(ProfilesDao(db(), keys).put(profile(1)));
        if (c.end == End::database) {
            awaitTask(db().profiles.put(
                profileRow(2).copyWith([](RawProfile &r) { r.ageSecretKey = QStringLiteral("AGE-2"); })));
        }

        auto store = std::make_shared<GatedCredentialStore>();
        // The test keeps just a weak reference. A shared one would keep the store alive by itself
        // and hide whether the watch lets go of it.
        const std::weak_ptr<GatedCredentialStore> storeLeft = store;
        auto context = std::make_unique<QObject>();
        int delivered = 0;
        int failed = 0;
        QueryWatch *watch = nullptr;
        {
            // The store is moved in, which leaves these preferences and whatever shares them as
            // its owners.
            auto gatedPrefs = std::make_shared<Preferences>(
                [path = dir.filePath(QStringLiteral("gated-prefs.json"))]()
                    -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(path); },
                std::move(store));
            // The DAO, its keys and the query are temporaries that die with this statement, and
            // gatedPrefs goes at the end of the block. From then on the watch has to hold what its
            // deliveries use.
            watch = ProfilesDao(db(), AgeSecretKeys(gatedPrefs))
                        .query()
                        .watch(
                            context.get(), [&](QList<Profile>) { ++delivered; },
                            [&](std::exception_ptr) { ++failed; });
        }
        // One parked read means that the delivery has started and cannot finish until the gate
        // opens.
        ASSERT_TRUE(spinUntil([&] { return storeLeft.lock()->waiting == 1; })) << c.name;

        if (c.end == End::context)
            context.reset();
        else if (c.end == End::watch)
            delete watch;
        else if (c.end == End::database)
            closeDb();
        // The store must still exist here even if the context or the watch is gone, because the
        // parked read resumes inside it.
        storeLeft.lock()->gate.finish();
        if (c.end == End::nothing || c.end == End::database) {
            // The watch lives on and holds the keys until it ends.
            ASSERT_TRUE(spinUntil([&] { return delivered + failed > 0; })) << c.name;
            context.reset();
        }
        // The store expires when the last holder lets go, so this wait also lets the resumed
        // delivery finish before the calls are counted.
        EXPECT_TRUE(spinUntil([&] { return storeLeft.expired(); })) << c.name;
        EXPECT_EQ(delivered, c.delivered) << c.name;
        EXPECT_EQ(failed, c.failed) << c.name;
    }
}

using OtherDaosTest = DatabaseTest;

TEST_F(OtherDaosTest, ScriptsReplaceAndReorder)
{
    ScriptsDao dao(db());
    const auto script = [](qint64 id, std::optional<qint64> order) {
        return Script{.id = id, .label = QStringLiteral("s"), .lastUpdateTime = QDateTime::fromSecsSinceEpoch(1),
                      .order = order};
    };
    Batch batch;
    // The given orders are kept, not renumbered: 3 comes before 5 and no order comes last, which
    // gives 2, 1, 3.
    dao.setAllWithBatch(batch, {script(1, 5), script(2, 3), script(3, std::nullopt)});
    awaitTask(db().runBatch(batch));
    const auto order = [&] {
        QList<qint64> out;
        for (const Script &s : awaitTask(dao.query().get()))
            out.append(s.id);
        return out;
    };
    EXPECT_EQ(order(), (QList<qint64>{2, 1, 3}));
    // A move: only the rows whose position changed are written.
    awaitTask(dao.putAll({toCompanion(script(1, 5), 0), toCompanion(script(2, 3), 1)}));
    EXPECT_EQ(order(), (QList<qint64>{1, 2, 3}));

    Batch clear;
    // An empty list deletes every script.
    dao.setAllWithBatch(clear, {});
    awaitTask(db().runBatch(clear));
    EXPECT_EQ(rawCount("scripts"), 0);
}

TEST_F(OtherDaosTest, IconRecordsKeepTheThousandMostRecent)
{
    qint64 now = 1000;
    // The clock is the test's own, so each record's time is known: u0 gets 1000 and u999 gets
    // 1999. Putting u0 again moves it to 2000, which leaves u1 with 1001 as the oldest.
    IconRecordsDao dao(db(), [&] { return now; });
    for (int i = 0; i < 1000; ++i, ++now)
        awaitTask(dao.put(QStringLiteral("u%1").arg(i)));
    // Putting a stored URL again updates its time and removes nothing.
    awaitTask(dao.put(QStringLiteral("u0")));
    // Gives the next URL the time 2001, later than u0, so the newest record is not in doubt.
    ++now;
    EXPECT_EQ(rawCount("icon_records"), 1000);
    EXPECT_EQ(awaitTask(dao.query()).first().url, QStringLiteral("u0"));
    // The 1001st URL removes the record with the oldest time: u1.
    awaitTask(dao.put(QStringLiteral("new")));
    const QList<IconRecord> records = awaitTask(dao.query());
    EXPECT_EQ(records.size(), 1000);
    EXPECT_EQ(records.first().url, QStringLiteral("new"));
    EXPECT_FALSE(std::any_of(records.begin(), records.end(), [](const IconRecord &r) { return r.url == u"u1"; }));
    // del returns the number of records it removed.
    EXPECT_EQ(awaitTask(dao.del(QStringLiteral("new"))), 1);
    EXPECT_EQ(awaitTask(dao.del(QStringLiteral("absent"))), 0);
}

} // namespace

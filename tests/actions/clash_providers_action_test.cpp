// Stored rule sets over a real database file, compiled by the stand-in core
// as a real child, which downloads their sources from an HTTP server on
// 127.0.0.1.

#include "app/actions/clash_providers_action.h"

#include "app/common/files/app_path.h"
#include "app/common/files/rule_provider_files.h"
#include "app/core/core_handler_provider.h"
#include "app/database/model_mapping.h"
#include "app/database/profiles_dao.h"
#include "app/database/proxy_groups_dao.h"
#include "app/database/rules_dao.h"
#include "app/models/core_results.h"
#include "app/providers/clash_providers.h"
#include "app/providers/proxy_groups.h"
#include "tests/common/net/test_http_server.h"
#include "tests/actions/resources_test_support.h"
#include "tests/providers/providers_test_support.h"
#include "tests/support/file_test_support.h"

#include <QDir>

namespace clashprovidersactiontest {

using namespace resourcestest;

// Plain domain entries, which the tests expect to be classified as the domain behavior. SetUp also
// serves this text for every path without its own body.
const QByteArray kDomains = "payload:\n  - example.com\n  - '+.example.org'\n";
// Entries that carry a rule type, classified as classical. Serving this where kDomains was served
// before makes a new compile visible as a change of behavior.
const QByteArray kClassical = "payload:\n  - DOMAIN,example.com\n  - DOMAIN-SUFFIX,example.org\n";

// Each test drives the action through the cells and then compares up to four places: the record
// the action returns, the provider's list in memory, the table, and the files on disk. Applying a
// profile is replaced by a recorder that notes the force flag of each call. Table writes can land
// after a call has returned, so the tests poll for them with spinUntil instead of checking once.
class ClashProvidersActionTest : public providertest::CellsOverDatabaseTest
{
protected:
    static void SetUpTestSuite() { SharedCore::start(QStringLiteral("rulesets")); }
    static void TearDownTestSuite() { SharedCore::stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The body is looked up when a request arrives, so a test can change a reply at any time
        // by inserting into bodies. An unknown path gets kDomains rather than an error.
        server.setHandler([this](const ReceivedRequest &request) {
            return TestReply{.body = bodies.value(QString::fromUtf8(request.target), kDomains)};
        });
        // The overrides are given before anything is read, so the action finds the shared core and
        // the recording setup instead of the real ones.
        cells({coreHandlerProvider.overrideWithValue(&SharedCore::start(QStringLiteral("rulesets"))),
               recordingSetup(_setup)});
        (void)cells().read(setupActionProvider);
        // Taken only after setupActionProvider has been read. Tests use the raw pointer, while
        // _setup keeps the object alive.
        setup = _setup.get();
        // The subscription is held in a member so the list stays listened to for the whole test.
        // Waiting for its future below means the first load is over before a test body changes
        // anything.
        _kept = cells().listen(clashProvidersProvider, [](const auto &) {});
        // The settings sections live while someone listens, as in the app.
        _settingsKept = cells().listen(configProvider, [](const auto &) {});
        (void)awaitTask(cells().future(clashProvidersProvider));
    }
    void TearDown() override
    {
        // Rule set files live in one folder under the home directory, so they are removed after
        // each test. A leftover file could otherwise satisfy or break a later check on existence.
        const QString home = awaitTask(appPath().homeDirPath());
        QDir(home + QStringLiteral("/providers/rules")).removeRecursively();
    }

    ClashProvidersAction &action() { return *cells().read(clashProvidersActionProvider); }

    ClashProvider remote(const QString &label, const QString &path)
    {
        // Only builds the record, pointing at the local server. Nothing is downloaded or stored
        // until it is passed to put().
        return ClashProvider::create(label, server.url(path));
    }
    ClashProvider put(const ClashProvider &provider, PutProviderOptions options = {})
    {
        // Waits for the whole fetch, compile and store. The caller must use the returned record,
        // because behavior and format are settled during the compile and the argument does not
        // have them.
        return awaitTask(action().putProvider(provider, std::move(options)));
    }
    // The rows as the table holds them now.
    QList<ClashProvider> rows()
    {
        // Goes to the database and not to the provider's list, so a match here proves that the
        // write has landed.
        const ClashProvidersDao dao(db());
        const NonNullSelectable<ClashProvider> query = dao.query();
        return awaitTask(query.get());
    }
    // The path depends on the URL as well as on the record: after a move from /one.yaml to
    // /two.yaml, the old and new records name two different files.
    QString path(const ClashProvider &provider) { return awaitTask(ClashProviderExt::path(provider)); }
    QString compiled(const ClashProvider &provider) { return awaitTask(ClashProviderExt::compiledPath(provider)); }
    qint64 requestsFor(const QString &target) const
    {
        // Counts exact matches of the request target. A request is counted once it has been
        // received, even while its reply is held back.
        return std::count_if(server.requests().cbegin(), server.requests().cend(),
                             [&](const ReceivedRequest &r) { return r.target == target.toUtf8(); });
    }
    Profile currentProfile(const QStringList &rules)
    {
        // The callback counts the profile rows in the database, which gives the helper a view of
        // what has really been stored.
        return currentCustomProfile(cells(), rules, [this] { return storedProfiles(); });
    }
    qint64 storedProfiles()
    {
        const ProfilesDao dao(db(), keys);
        const Query<qint64> ids = dao.ids();
        return awaitTask(ids.get()).size();
    }
    std::optional<ClashProvider> held(qint64 id)
    {
        // Searches the list in memory, not the table. Together with rows() it shows whether a
        // removal has reached both sides.
        for (const ClashProvider &p : cells().notifier(clashProvidersProvider).value()) {
            if (p.id == id)
                return p;
        }
        return std::nullopt;
    }

    TestHttpServer server;
    // Replies by request target, with the leading slash, such as "/two.yaml".
    QHash<QString, QByteArray> bodies;
    RecordingSetup *setup = nullptr;

private:
    std::shared_ptr<RecordingSetup> _setup;
    cells::Subscription _kept;
    cells::Subscription _settingsKept;
};

TEST_F(ClashProvidersActionTest, ANewUrlIsFetchedAndStoredAndTheOldUrlsFilesGo)
{
    const ClashProvider first = put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    EXPECT_EQ(first.behavior, RuleProviderBehavior::domain);
    EXPECT_EQ(first.format, RuleProviderFormat::yaml);
    ASSERT_TRUE(filetest::exists(path(first)));
    EXPECT_EQ(filetest::contentOf(path(first)), kDomains);

    bodies.insert(QStringLiteral("/two.yaml"), kClassical);
    // The copy keeps the id, so the second put updates the same row. The check on rows() relies on
    // this: it expects one record, not two.
    const ClashProvider moved =
        first.copyWith([&](ClashProvider &p) { p.url = server.url(QStringLiteral("/two.yaml")); });
    // Passing the earlier record as previous is what lets the action compare URLs and find the old
    // source file to remove.
    PutProviderOptions options{.previous = first};
    const ClashProvider stored = put(moved, options);

    EXPECT_EQ(requestsFor(QStringLiteral("/two.yaml")), 1);
    EXPECT_EQ(stored.url, moved.url);
    EXPECT_EQ(stored.behavior, RuleProviderBehavior::classical);
    EXPECT_TRUE(spinUntil([&] { return rows() == QList<ClashProvider>{stored}; }));
    EXPECT_TRUE(filetest::exists(path(stored)));
    EXPECT_FALSE(filetest::exists(path(first))) << "the old URL's source file goes";
}

TEST_F(ClashProvidersActionTest, ANewLabelAloneFetchesNothingAndAppliesWithoutForceWhenEitherLabelIsUsed)
{
    const ClashProvider first = put(remote(QStringLiteral("old"), QStringLiteral("/one.yaml")));
    // The rule names the old label only. After the rename no rule matches "new", so the apply
    // expected below has to come from the match on "old".
    currentProfile({QStringLiteral("RULE-SET,old,DIRECT")});
    const qsizetype before = server.requests().size();
    // Cleared so that only the apply caused by the rename is counted.
    setup->forces.clear();

    const ClashProvider renamed = first.copyWith([](ClashProvider &p) { p.label = QStringLiteral("new"); });
    PutProviderOptions options{.previous = first};
    const ClashProvider stored = put(renamed, options);

    EXPECT_EQ(server.requests().size(), before) << "nothing is downloaded";
    EXPECT_EQ(stored.label, QStringLiteral("new"));
    // One apply, without force, because the rule set's content is the same as before.
    EXPECT_EQ(setup->forces, QList<bool>{false});
    EXPECT_TRUE(filetest::exists(path(stored))) << "the files stay with an unchanged URL";
}

TEST_F(ClashProvidersActionTest, AFetchedRuleSetThatTheProfileUsesIsAppliedWithForce)
{
    // The profile must be current before the puts, since each put decides whether its label is in
    // use. Two sets are fetched but only "ads" is named by a rule, so exactly one forced apply is
    // recorded.
    currentProfile({QStringLiteral("RULE-SET,ads,REJECT")});
    put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    put(remote(QStringLiteral("unused"), QStringLiteral("/one.yaml")));
    EXPECT_EQ(setup->forces, QList<bool>{true});
}

TEST_F(ClashProvidersActionTest, AClassicalRuleSetKeepsNoCompiledFileAndNamesItsSourceFormat)
{
    bodies.insert(QStringLiteral("/classical.yaml"), kClassical);
    const ClashProvider provider = remote(QStringLiteral("rules"), QStringLiteral("/classical.yaml"));
    // Nothing has been put yet, so the folder may not exist. The stale compiled file is planted to
    // show that storing a classical set removes it, not merely that none is written.
    QDir().mkpath(QFileInfo(compiled(provider)).absolutePath());
    filetest::put(compiled(provider), "stale");

    const ClashProvider stored = put(provider);

    EXPECT_EQ(stored.behavior, RuleProviderBehavior::classical);
    EXPECT_FALSE(stored.isCompiled());
    EXPECT_FALSE(filetest::exists(compiled(stored)));
    EXPECT_EQ(stored.definition(path(stored))["format"], "yaml");
    // Without a compiled file the core is pointed at the source itself, which is why the
    // definition has to name the source's format.
    EXPECT_EQ(awaitTask(ClashProviderExt::corePath(stored)), path(stored));
}

TEST_F(ClashProvidersActionTest, ARowDeletedDuringItsDownloadIsNotStoredAndItsNewFilesGo)
{
    const ClashProvider first = put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    // Replaced after the first put has finished, so that only the second download is left hanging.
    server.setHandler([](const ReceivedRequest &) { return TestReply{.hold = true}; });
    const ClashProvider moved =
        first.copyWith([&](ClashProvider &p) { p.url = server.url(QStringLiteral("/two.yaml")); });
    PutProviderOptions options{.previous = first};
    // Not awaited here: the task has to stay suspended in its download while the row is deleted.
    auto task = action().putProvider(moved, options);
    // The deletion must fall in the middle of the download, so the test goes on only once the
    // server has received the request.
    ASSERT_TRUE(spinUntil([&] { return requestsFor(QStringLiteral("/two.yaml")) == 1; }));

    cells().notifier(clashProvidersProvider).del(first.id);
    // The held request is the newest one, so its index is the count less one: with two requests
    // received, index 1.
    ASSERT_TRUE(server.answerHeld(server.requests().size() - 1, TestReply{.body = kDomains}));
    const ClashProvider answered = awaitTask(std::move(task));

    // The caller still gets the fetched record back, although it is in neither the list nor the
    // table.
    EXPECT_EQ(answered.url, moved.url);
    EXPECT_FALSE(held(first.id));
    EXPECT_TRUE(spinUntil([&] { return rows().isEmpty(); }));
    EXPECT_FALSE(filetest::exists(path(moved))) << "the download's file goes with the discarded result";
}

TEST_F(ClashProvidersActionTest, AFailedCompileStoresNothingAndLeavesNoStagingFile)
{
    const ClashProvider provider = ClashProvider::create(QStringLiteral("empty"));
    // Content given directly takes the place of a download. Its empty payload makes the core
    // refuse it with rule_set_empty.
    PutProviderOptions options{.content = QByteArray("payload: []\n")};
    // The coroutine reaches its captures through the lambda object, which lives until the end of
    // this full expression. That is enough because failureOf returns the failure itself, so the
    // task has ended by then.
    const std::exception_ptr failure =
        providertest::failureOf([&]() -> QCoro::Task<> { (void)co_await action().putProvider(provider, options); }());
    ASSERT_TRUE(failure);
    EXPECT_EQ(coretest::failureText(failure).contains(QLatin1String("rule_set_empty")), true)
        << coretest::failureText(failure).toStdString();
    EXPECT_FALSE(held(provider.id));
    const QString folder = QFileInfo(path(provider)).absolutePath();
    // Staging files are recognised by ".new" in their names. The list is also empty if the folder
    // was never created.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.new*")}, QDir::Files).isEmpty());
}

TEST_F(ClashProvidersActionTest, GivenTextIsCompiledInPlaceAndPrepareCompilesALocalSetAgainFromItsSource)
{
    PutProviderOptions options{.content = kDomains};
    const ClashProvider stored = put(ClashProvider::create(QStringLiteral("local")), options);
    ASSERT_EQ(stored.behavior, RuleProviderBehavior::domain);
    EXPECT_EQ(filetest::contentOf(path(stored)), kDomains);
    EXPECT_TRUE(spinUntil([&] { return rows() == QList<ClashProvider>{stored}; }));

    // No compiled file (the stand-in writes none): the source is read again.
    filetest::put(path(stored), kClassical);
    // Taken before prepare, so the later comparison shows that the local set was compiled from
    // disk without a request.
    const qsizetype before = server.requests().size();
    const ClashProvider prepared = awaitTask(action().prepare(stored));

    EXPECT_EQ(prepared.behavior, RuleProviderBehavior::classical);
    EXPECT_EQ(server.requests().size(), before);
    EXPECT_TRUE(spinUntil([&] { return rows() == QList<ClashProvider>{prepared}; }));
}

TEST_F(ClashProvidersActionTest, PrepareNeverFailsAndLogsWhatWentWrong)
{
    // Never stored, with no source file and no URL, so there is nothing to compile. The record
    // must come back unchanged and the reason must go to the log.
    const ClashProvider missing = ClashProvider::create(QStringLiteral("gone"));
    EXPECT_EQ(awaitTask(action().prepare(missing)), missing);
    EXPECT_TRUE(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
        return line.startsWith(QLatin1String("[APP] prepare rule set gone: "));
    })) << log.lines().join(u'\n').toStdString();
}

TEST_F(ClashProvidersActionTest, SyncRemoteAnswersTrueAndWritesNothingWhenTheDownloadChangesNothing)
{
    const ClashProvider stored = put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    currentProfile({QStringLiteral("RULE-SET,ads,REJECT")});
    // The row must have settled before the trigger is created, or a late write from the put itself
    // could be the one refused.
    EXPECT_TRUE(spinUntil([&] { return rows() == QList<ClashProvider>{stored}; }));
    // Any write of the row would now fail.
    execute(
        QStringLiteral("CREATE TRIGGER frozen BEFORE UPDATE ON clash_providers BEGIN SELECT RAISE(ABORT, 'no'); END"));
    setup->forces.clear();

    // True means that the download brought nothing new. With the trigger in place, an update of
    // the row would be aborted, and the empty list of forces shows that no apply took place
    // either.
    EXPECT_TRUE(awaitTask(action().syncRemote(stored)));
    EXPECT_TRUE(setup->forces.isEmpty());

    execute(QStringLiteral("DROP TRIGGER frozen"));
    bodies.insert(QStringLiteral("/one.yaml"), kClassical);
    // False here stands for a changed rule set, not for a failure: the new behavior is stored and
    // the profile that uses it is applied with force.
    EXPECT_FALSE(awaitTask(action().syncRemote(stored)));
    EXPECT_EQ(rows().value(0).behavior, RuleProviderBehavior::classical);
    EXPECT_EQ(setup->forces, QList<bool>{true});
}

TEST_F(ClashProvidersActionTest, DeletingRemovesTheFilesOnlyOnceTheRowIsGone)
{
    refuseLabels(QStringLiteral("clash_providers"));
    const ClashProvider kept = put(remote(QStringLiteral("undeletable"), QStringLiteral("/one.yaml")));
    // Both sets share one URL, yet deleting this one must leave the other's file alone, so the
    // path cannot depend on the URL only.
    const ClashProvider gone = put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    ASSERT_TRUE(spinUntil([&] { return rows().size() == 2; }));

    action().delProvider(kept);
    action().delProvider(gone);

    EXPECT_TRUE(spinUntil([&] { return !filetest::exists(path(gone)); }));
    // Exactly one write fails, the refused removal of "undeletable". Waiting for it makes the
    // checks below run after the outcome of both deletions is known.
    EXPECT_TRUE(spinUntil([&] { return writeFailures().size() == 1; }));
    EXPECT_TRUE(filetest::exists(path(kept))) << "a rolled-back removal keeps the files";
    EXPECT_EQ(rows(), QList<ClashProvider>{kept});
}

TEST_F(ClashProvidersActionTest, TheRemoteRuleSetBehindACoreFileProviderIsFound)
{
    const ClashProvider stored = put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    // Describes the provider as the core would report it: a rule provider read from a file at the
    // path the core was given.
    ExternalProvider external{.name = QStringLiteral("ads"),
                              .type = QStringLiteral("Rule"),
                              .path = awaitTask(ClashProviderExt::corePath(stored)),
                              .vehicleType = QStringLiteral("File")};
    EXPECT_EQ(awaitTask(action().remoteProviderOf(external)), std::optional<ClashProvider>(stored));
    // Name and path still match, so the vehicle type alone rules this one out.
    external.vehicleType = QStringLiteral("HTTP");
    EXPECT_EQ(awaitTask(action().remoteProviderOf(external)), std::nullopt);
}

TEST_F(ClashProvidersActionTest, TheProfilesUsingARuleSetAreThoseWhoseRulesNameIt)
{
    const ClashProvider stored = put(remote(QStringLiteral("ads"), QStringLiteral("/one.yaml")));
    const Profile profile = currentProfile({QStringLiteral("RULE-SET,ads,REJECT")});
    // Waits for the rule's row in the table, so that the answer below does not depend on a write
    // still under way.
    ASSERT_TRUE(spinUntil([&] {
        const RulesDao dao(db());
        const Query<Rule> query = dao.queryProfileRules(profile.id);
        return awaitTask(query.get()).size() == 1;
    }));

    const QList<Profile> users = awaitTask(action().profilesUsing(stored));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users.first().id, profile.id);
    // Same id but another label: users are found by the label their rules name, not by the id.
    const ClashProvider other = stored.copyWith([](ClashProvider &p) { p.label = QStringLiteral("other"); });
    EXPECT_TRUE(awaitTask(action().profilesUsing(other)).isEmpty());
}

TEST_F(ClashProvidersActionTest, TheCurrentCustomProfileIsAppliedWhenOneOfItsGroupsUsesOrListsWhatChanged)
{
    // The profile has no rules, so any apply below can come only from its group.
    const Profile profile = currentProfile({});
    ProxyGroup group;
    group.id = 7;
    group.name = QStringLiteral("G");
    // The two fields are matched separately: applyIfProxiesNamed looks for "a" among the listed
    // proxies, applyIfReferenced for "sub" among the used providers.
    group.proxies = QList<QString>{QStringLiteral("a")};
    group.use = QList<QString>{QStringLiteral("sub")};
    cells().notifier(proxyGroupsProvider(profile.id)).setAll({group});
    ASSERT_TRUE(spinUntil([&] {
        const ProxyGroupsDao dao(db());
        const Query<ProxyGroup> query = dao.query(profile.id);
        return awaitTask(query.get()).size() == 1;
    }));

    // Neither "b" nor "other" occurs in the group, so these two calls must leave the recorder
    // empty, even though the second asks for force.
    awaitTask(action().applyIfProxiesNamed({QStringLiteral("b")}));
    awaitTask(action().applyIfReferenced(ProviderKind::proxy, {QStringLiteral("other")}, true));
    EXPECT_TRUE(setup->forces.isEmpty());
    awaitTask(action().applyIfProxiesNamed({QStringLiteral("a")}));
    awaitTask(action().applyIfReferenced(ProviderKind::proxy, {QStringLiteral("sub")}, true));
    // The match by proxy name applies without force, while applyIfReferenced passes on its last
    // argument, hence false and then true.
    EXPECT_EQ(setup->forces, (QList<bool>{false, true}));
}

} // namespace clashprovidersactiontest

namespace clashprovidersactiontest {

TEST_F(ClashProvidersActionTest, PreviewTextIsTheCoresDumpForCompiledSetsAndTheFileOtherwise)
{
    const ClashProvider missing = ClashProvider::create(QStringLiteral("none"));
    EXPECT_EQ(awaitTask(action().previewText(missing)), QString()) << "no file: the empty text";

    PutProviderOptions options{.content = kClassical};
    const ClashProvider local = put(ClashProvider::create(QStringLiteral("own")), options);
    EXPECT_EQ(awaitTask(action().previewText(local)), QString::fromUtf8(kClassical));

    // A record marked compiled over the same file: the core reads it.
    const ClashProvider compiled = local.copyWith([](ClashProvider &p) { p.format = RuleProviderFormat::mrs; });
    const QString dumped = awaitTask(action().previewText(compiled));
    EXPECT_EQ(dumped, awaitTask(action().dumpRuleSet(path(local))));
    // Checked on top of the equality above, which two empty texts would also pass.
    EXPECT_TRUE(dumped.contains(QStringLiteral("example.org"))) << dumped.toStdString();
}

TEST_F(ClashProvidersActionTest, ReorderStoresTheMovedOrder)
{
    PutProviderOptions options{.content = kClassical};
    const ClashProvider a = put(ClashProvider::create(QStringLiteral("a")), options);
    const ClashProvider b = put(ClashProvider::create(QStringLiteral("b")), options);
    const ClashProvider c = put(ClashProvider::create(QStringLiteral("c")), options);
    // The second index is the final position after removal: taking a from index 0 of a, b, c and
    // placing it at index 2 gives b, c, a.
    action().reorder(0, 2);
    const auto labels = [](const QList<ClashProvider> &list) {
        QStringList out;
        for (const ClashProvider &p : list)
            out.append(p.label);
        return out;
    };
    // The list in memory is checked at once, without polling, so the move must show there before
    // the table has caught up.
    EXPECT_EQ(labels(cells().notifier(clashProvidersProvider).value()), (QStringList{"b", "c", "a"}));
    EXPECT_TRUE(spinUntil([&] {
        QList<ClashProvider> stored = rows();
        // Sorted by the stored order field, so the test checks the saved positions and not the
        // sequence in which the query returns rows.
        std::sort(stored.begin(), stored.end(),
                  [](const ClashProvider &x, const ClashProvider &y) { return x.order < y.order; });
        return labels(stored) == QStringList{"b", "c", "a"};
    }));
    (void)a;
    (void)b;
    (void)c;
}

} // namespace clashprovidersactiontest

// The account session against a stand-in portal on 127.0.0.1, over a real
// database file, with the managed profile downloaded from the portal and
// checked by the stand-in core as a real child. The setup action only
// records; the credential store lives in memory.

#include "tests/actions/lm_account_test_support.h"

#include "app/core/errors/user_facing_error.h"

#include <gtest/gtest.h>

namespace lmaccounttest {

using namespace std::chrono_literals;

// Goes through the stages loggedOut, twoFactor and loggedIn, trying a wrong step at each before
// the right one. failureOf gives the message the user would read, or "ok".
TEST_F(LmAccountTest, TwoStepSignInKeepsTheTypedEmailAndRefusesWhatItMust)
{
    awaitTask(account().init());
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    // No first step was made, so there is no challenge to answer. The same message after
    // cancelTwoFactor() shows that cancelling drops the challenge as well as the stage.
    EXPECT_EQ(failureOf(account().submitTwoFactor(QStringLiteral("1"))), QStringLiteral("验证已超时，请重新登录"));
    EXPECT_EQ(failureOf(account().login(kEmail, QStringLiteral("wrong"))), QStringLiteral("邮箱或密码不正确"));
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);

    ASSERT_EQ(failureOf(account().login(kTwoStepEmail, QStringLiteral("pw"))), QStringLiteral("ok"));
    EXPECT_EQ(state().stage, LmAuthStage::twoFactor);
    EXPECT_EQ(state().email, kTwoStepEmail);
    awaitTask(account().cancelTwoFactor());
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    EXPECT_EQ(failureOf(account().submitTwoFactor(QStringLiteral("123456"))), QStringLiteral("验证已超时，请重新登录"));

    ASSERT_EQ(failureOf(account().login(kTwoStepEmail, QStringLiteral("pw"))), QStringLiteral("ok"));
    // A wrong code does not use up the challenge: the stage stays, and the right code is accepted
    // next without a new login.
    EXPECT_EQ(failureOf(account().submitTwoFactor(QStringLiteral("000000"))), QStringLiteral("两步验证码不正确"));
    EXPECT_EQ(state().stage, LmAuthStage::twoFactor);
    // The answer carries no user: the first step's e-mail stays.
    ASSERT_EQ(failureOf(account().submitTwoFactor(QStringLiteral("123456"))), QStringLiteral("ok"));
    EXPECT_EQ(state().stage, LmAuthStage::loggedIn);
    EXPECT_EQ(state().email, kTwoStepEmail);
    settle();
    EXPECT_EQ(storedRecord().value("email", ""), kTwoStepEmail.toStdString());
    EXPECT_TRUE(storedRecord().at("token").is_string());
}

TEST_F(LmAccountTest, AnAnswerWithNeitherTokenNorChallengeIsRefused)
{
    // The status is 200 but the data holds nothing, so success of the request alone must not count
    // as a sign-in.
    portal.force(QStringLiteral("auth/login"), 200, R"({"data":{}})");
    awaitTask(account().init());
    EXPECT_EQ(failureOf(account().login(kEmail, QStringLiteral("pw"))), QStringLiteral("登录返回异常，请稍后重试"));
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
}

// Each case writes a record, then lets a new account start from it, so the state can come from the
// record only.
TEST_F(LmAccountTest, TheStoredRecordDecidesTheStartWhateverItsFieldsHold)
{
    struct Case
    {
        const char *name;
        Json record;
        LmAuthStage stage;
        std::optional<QString> email;
        std::optional<qint64> profileId;
    };
    // The fields are judged one by one. One of the wrong type reads as absent and does not spoil
    // the others, a record without a token still gives its e-mail, and the fractional id 41.9 is
    // cut to 41.
    const QList<Case> cases = {
        {"token", Json{{"token", "T"}, {"email", "x@y.z"}, {"profileId", 7}}, LmAuthStage::loggedIn,
         QStringLiteral("x@y.z"), 7},
        {"no token", Json{{"email", "x@y.z"}}, LmAuthStage::loggedOut, QStringLiteral("x@y.z"), std::nullopt},
        {"wrong types", Json{{"token", 5}, {"email", 12}, {"subscriptionId", true}, {"profileId", "3"}},
         LmAuthStage::loggedOut, std::nullopt, std::nullopt},
        {"fractional id", Json{{"token", "T"}, {"profileId", 41.9}}, LmAuthStage::loggedIn, std::nullopt, 41},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stage is set while the first sync still waits for the portal.
        portal.hold(QStringLiteral("subscriptions"));
        // The token "T" did not come from this portal. Were the requests answered, a refusal could
        // sign the account out before the stage is checked.
        portal.hold(QStringLiteral("bootstrap"));
        // The record goes through sessionOf because a token in a record that names no service is
        // dropped at the start.
        awaitTask(prefs->saveLmAccount(sessionOf(c.record)));
        auto fresh = std::make_shared<LmAccount>(container(), container().read(lmApiProvider), timers);
        awaitTask(fresh->init());
        EXPECT_EQ(fresh->state().stage, c.stage);
        EXPECT_EQ(fresh->state().email, c.email);
        EXPECT_EQ(fresh->state().profileId, c.profileId);
        // This reference goes before the held answers are let out, and the next case makes an
        // account of its own.
        fresh.reset();
        portal.release(QStringLiteral("subscriptions"));
        portal.release(QStringLiteral("bootstrap"));
    }
}

TEST_F(LmAccountTest, TheSyncChoosesTheStoredUsablePlanElseTheLatestExpiry)
{
    struct Case
    {
        const char *name;
        std::optional<QString> stored;
        bool allExpired;
        QString chosen;
        QString current;
    };
    // A runs to March and B to June. With nothing stored the later B is chosen, a stored A is kept
    // although B lasts longer, and a stored X has expired and gives way to B. When X is all there
    // is, it stays chosen.
    const QList<Case> cases = {
        {"none stored", std::nullopt, false, QStringLiteral("B"), QStringLiteral("B")},
        {"stored usable", QStringLiteral("A"), false, QStringLiteral("A"), QStringLiteral("A")},
        {"stored expired", QStringLiteral("X"), false, QStringLiteral("B"), QStringLiteral("B")},
        {"none usable", QStringLiteral("X"), true, QStringLiteral("X"), QStringLiteral("X")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Json> list = {portal.subscription(QStringLiteral("X"), QStringLiteral("Old"),
                                                QStringLiteral("2024-01-01T00:00:00Z"), QStringLiteral("expired"))};
        if (!c.allExpired) {
            list.append(portal.subscription(QStringLiteral("A"), QStringLiteral("Plan A"),
                                            QStringLiteral("2025-03-01T00:00:00Z")));
            list.append(portal.subscription(QStringLiteral("B"), QStringLiteral("Plan B"),
                                            QStringLiteral("2025-06-01T00:00:00Z")));
            // C is given no expiry date here, and it must not be taken before B.
            list.append(portal.subscription(QStringLiteral("C"), QStringLiteral("Plan C")));
        }
        portal.setSubscriptions(kEmail, list);
        // The portal counts over the whole test, so a case can only compare the numbers before and
        // after its own sync.
        const qsizetype downloadsBefore = downloadsOf(QStringLiteral("A")) + downloadsOf(QStringLiteral("B"))
                                          + downloadsOf(QStringLiteral("X"));
        auto fresh = std::make_shared<LmAccount>(container(), container().read(lmApiProvider), timers);
        Json record{{"token", portal.issueToken(kEmail).toStdString()}, {"email", kEmail.toStdString()}};
        if (c.stored)
            record["subscriptionId"] = c.stored->toStdString();
        awaitTask(prefs->saveLmAccount(sessionOf(record)));
        awaitTask(fresh->init());
        ASSERT_TRUE(spinUntil([&] { return !fresh->state().busy; }));
        EXPECT_EQ(fresh->state().subscriptionId, c.chosen);
        // There may be no current plan, so this is checked before the result is dereferenced.
        ASSERT_TRUE(currentSubscription(fresh->state()));
        EXPECT_EQ(currentSubscription(fresh->state())->id, c.current);
        // The choice is written back to the record, also in the first case, where none was stored.
        EXPECT_EQ(storedRecord().value("subscriptionId", Json()), Json(c.chosen.toStdString()));
        const qsizetype downloadsAfter = downloadsOf(QStringLiteral("A")) + downloadsOf(QStringLiteral("B"))
                                         + downloadsOf(QStringLiteral("X"));
        // An expired plan can be the chosen one, but its profile is not downloaded.
        if (c.allExpired)
            EXPECT_EQ(downloadsAfter, downloadsBefore);
        fresh.reset();
    }
}

TEST_F(LmAccountTest, TheManagedProfileIsMadeStoredBeforeItIsCurrentAndDownloadedOnlyWhenAsked)
{
    // The plan has no name, so the profile's label falls back to "Larkmoor".
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QString())});
    bool rowBeforeCurrent = false;
    QObject owner;
    // Runs when the current profile changes and notes whether the list already has a row with that
    // id. If the id were set first, readers would see a current profile that does not exist.
    container().listen(&owner, currentProfileIdProvider, [&](const auto &, const std::optional<qint64> &id) {
        const QList<Profile> list = container().read(profilesProvider);
        rowBeforeCurrent = id && std::any_of(list.begin(), list.end(), [&](const Profile &p) { return p.id == *id; });
    });
    signIn();

    ASSERT_EQ(profiles().size(), 1);
    const Profile managed = profiles().front();
    EXPECT_EQ(managed.label, QStringLiteral("Larkmoor"));
    EXPECT_EQ(managed.url, portal.subscriptionUrl(QStringLiteral("A")));
    EXPECT_EQ(currentId(), managed.id);
    EXPECT_TRUE(rowBeforeCurrent);
    EXPECT_TRUE(managed.lastUpdateDate.has_value()) << "downloaded and checked by the core";
    EXPECT_EQ(state().profileId, managed.id);
    EXPECT_EQ(state().lastError, std::nullopt);
    EXPECT_EQ(downloadsOf(QStringLiteral("A")), 1);
    EXPECT_EQ(storedRecord().value("profileId", Json()), Json(managed.id));

    // A plain sync leaves a managed profile that is already downloaded alone, so the count stays
    // 1. With forceUpdate it is fetched again into the same profile: the count goes to 2 and the
    // list stays at one.
    awaitTask(account().sync());
    EXPECT_EQ(downloadsOf(QStringLiteral("A")), 1);
    awaitTask(account().sync(LmSyncOptions{.forceUpdate = true}));
    EXPECT_EQ(downloadsOf(QStringLiteral("A")), 2);
    EXPECT_EQ(profiles().size(), 1);
}

TEST_F(LmAccountTest, AProfileAddedByHandWithThePlanUrlIsAdoptedWithoutTakingOverTheCurrentOne)
{
    Profile chosen = Profile::normal(QStringLiteral("mine"), QStringLiteral("http://127.0.0.1:1/mine"));
    // The account recognises its profile by the plan's URL, so this one has the same URL under
    // another label.
    Profile byHand = Profile::normal(QStringLiteral("by hand"), portal.subscriptionUrl(QStringLiteral("A")));
    seedProfile(chosen);
    seedProfile(byHand);
    // The user's own choice is made before the sign-in, so that there is a current profile to
    // lose.
    container().read(profilesActionProvider)->selectProfile(chosen.id);
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});

    signIn();

    // Two and not three: the existing row is adopted, and its label becomes the plan's name.
    EXPECT_EQ(profiles().size(), 2);
    EXPECT_EQ(state().profileId, byHand.id);
    EXPECT_EQ(currentId(), chosen.id);
    const QList<Profile> list = profiles();
    const auto adopted = std::find_if(list.begin(), list.end(), [&](const Profile &p) { return p.id == byHand.id; });
    ASSERT_NE(adopted, list.end());
    EXPECT_EQ(adopted->label, QStringLiteral("Gold"));
}

// The counterpart of the adopted profile: no row has the plan's URL, so a new one is made, and
// that one does become current.
TEST_F(LmAccountTest, ANewManagedProfileTakesOverTheCurrentOne)
{
    Profile chosen = Profile::normal(QStringLiteral("mine"), QStringLiteral("http://127.0.0.1:1/mine"));
    seedProfile(chosen);
    container().read(profilesActionProvider)->selectProfile(chosen.id);
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});

    signIn();

    ASSERT_TRUE(state().profileId);
    EXPECT_NE(*state().profileId, chosen.id);
    EXPECT_EQ(currentId(), state().profileId);
}

TEST_F(LmAccountTest, FailuresLandInTheLastErrorAndKeepWhatWasThere)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});
    signIn();
    ASSERT_EQ(profiles().size(), 1);
    const QList<LmSubscription> before = state().subscriptions;

    // Here the list of plans still arrives and only the download fails. The user reads a general
    // text, and the profile from before stays.
    portal.force(QStringLiteral("/portal-sub/A"), 500, "no");
    // The forced update is needed to reach the failing download, since a plain sync would not
    // fetch the profile again.
    awaitTask(account().sync(LmSyncOptions{.forceUpdate = true}));
    EXPECT_EQ(state().lastError, QStringLiteral("订阅导入失败，请点击刷新重试"));
    EXPECT_EQ(profiles().size(), 1);
    portal.unforce(QStringLiteral("/portal-sub/A"));

    // Now the list itself fails. The portal's own message is shown, the plans known before stay,
    // and a 500 does not sign the user out as a refused token does.
    portal.force(QStringLiteral("subscriptions"), 500, R"({"message":"down for repairs"})");
    awaitTask(account().sync());
    EXPECT_EQ(state().lastError, QStringLiteral("down for repairs"));
    EXPECT_EQ(state().subscriptions, before);
    EXPECT_EQ(state().stage, LmAuthStage::loggedIn);
}

TEST_F(LmAccountTest, ASyncAskedWhileOneRunsIsDropped)
{
    signIn();
    portal.hold(QStringLiteral("subscriptions"));
    // Started without waiting, because the held answer keeps it from ending.
    cells::spawn(account().sync(), QStringLiteral("first"));
    // One request came from the sign-in and one from the held sync. Only now is it certain that a
    // sync is running.
    ASSERT_TRUE(spinUntil([&] { return portal.requestsTo(QStringLiteral("subscriptions")).size() == 2; }));
    const int notices = stateNotices();
    // Returns although the first sync is still held, with no change of state and no third request.
    awaitTask(account().sync());
    EXPECT_EQ(stateNotices(), notices);
    EXPECT_EQ(portal.requestsTo(QStringLiteral("subscriptions")).size(), 2);
    portal.release(QStringLiteral("subscriptions"));
    settle();
}

TEST_F(LmAccountTest, ChoosingAnotherPlanDownloadsItIntoTheOneManagedProfile)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"),
                                                         QStringLiteral("2025-06-01T00:00:00Z")),
                                     portal.subscription(QStringLiteral("B"), QStringLiteral("Silver"),
                                                         QStringLiteral("2025-03-01T00:00:00Z"))});
    signIn();
    // No plan was chosen before, so the one that ends later is taken: A in June before B in March.
    ASSERT_EQ(state().subscriptionId, QStringLiteral("A"));

    awaitTask(account().selectSubscription(QStringLiteral("B")));
    ASSERT_EQ(profiles().size(), 1);
    // The managed profile changes its URL and label in place instead of a second one being added.
    EXPECT_EQ(profiles().front().url, portal.subscriptionUrl(QStringLiteral("B")));
    EXPECT_EQ(profiles().front().label, QStringLiteral("Silver"));
    EXPECT_EQ(downloadsOf(QStringLiteral("B")), 1);

    // A choice and a sync at once still leave one managed profile.
    cells::spawn(account().sync(LmSyncOptions{.forceUpdate = true}), QStringLiteral("sync"));
    // Unlike a second sync, a choice made while a sync runs must not be lost: the profile has to
    // end with the URL of A.
    awaitTask(account().selectSubscription(QStringLiteral("A")));
    settle();
    EXPECT_EQ(profiles().size(), 1);
    EXPECT_EQ(profiles().front().url, portal.subscriptionUrl(QStringLiteral("A")));
}

TEST_F(LmAccountTest, ARefusedTokenSignsOutWithoutRevokingAndStopsTheProxyOnce)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});
    signIn();
    ASSERT_EQ(profiles().size(), 1);
    const qint64 managedId = profiles().front().id;
    // A run time makes the proxy count as started, so that the sign-out has something to stop.
    container().notifier(runTimeProvider).setValue(std::optional<qint64>(5));
    // Drops the requests made during the sign-in, which would hide whether this sign-out starts
    // anything.
    setup->runRequests.clear();
    // Whether the managed profile still existed at the first stop.
    std::optional<bool> stoppedBeforeDelete;
    const auto previous = setup->onRun;
    // Wraps the hook that was there: it looks at the list on the first request only, then passes
    // each one on so that the setup still behaves as before.
    setup->onRun = [&, previous](bool running) {
        if (!stoppedBeforeDelete) {
            const QList<Profile> list = profiles();
            stoppedBeforeDelete =
                std::any_of(list.begin(), list.end(), [&](const Profile &p) { return p.id == managedId; });
        }
        previous(running);
    };

    // The account does not know of this yet; it learns it from the refusal of its next sync.
    portal.revokeAllTokens();
    awaitTask(account().sync());
    ASSERT_TRUE(spinUntil([&] { return profiles().isEmpty(); }));

    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    EXPECT_EQ(state().email, kEmail);
    // The portal has already refused the token, so there is nothing to revoke there.
    EXPECT_TRUE(portal.requestsTo(QStringLiteral("auth/logout")).isEmpty());
    // Stopped and awaited before the delete; nothing starts it again (the
    // delete's own stop of an empty list finds it stopped).
    EXPECT_EQ(stoppedBeforeDelete, true);
    // Makes sure that a stop was asked for at all. An empty list would pass the next check as
    // well.
    ASSERT_FALSE(setup->runRequests.isEmpty());
    EXPECT_FALSE(setup->runRequests.contains(true));
    EXPECT_FALSE(container().read(isStartProvider));
    EXPECT_EQ(storedRecord(), sessionOf(Json{{"email", kEmail.toStdString()}}));
}

TEST_F(LmAccountTest, SigningOutRevokesTheTokenAndRemovesTheManagedProfile)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});
    signIn();
    // Read before the logout, which takes the token out of the record.
    const std::string token = storedRecord().at("token").get<std::string>();

    awaitTask(account().logout());

    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    // Checked without a wait: the removal of the profile is part of what logout() awaits.
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_FALSE(setup->runRequests.contains(true));
    const QList<ReceivedRequest> revokes = portal.requestsTo(QStringLiteral("auth/logout"));
    ASSERT_EQ(revokes.size(), 1);
    EXPECT_EQ(revokes.front().header("Authorization"), "Bearer " + QByteArray::fromStdString(token));
    // Asked of the portal, so the revocation really took effect there and was not just sent.
    EXPECT_FALSE(portal.tokenValid(QString::fromStdString(token)));
    EXPECT_EQ(storedRecord(), sessionOf(Json{{"email", kEmail.toStdString()}}));
}

TEST_F(LmAccountTest, ASyncAnsweredAfterTheSignOutIsDroppedWhole)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Gold"))});
    // Held before the login, so that the sync it starts cannot finish before the sign-out.
    portal.hold(QStringLiteral("subscriptions"));
    awaitTask(account().init());
    awaitTask(account().login(kEmail, QStringLiteral("pw")));
    // The sign-out must overtake a request that is already at the portal, so the test waits for
    // its arrival first.
    ASSERT_TRUE(spinUntil([&] { return portal.requestsTo(QStringLiteral("subscriptions")).size() == 1; }));

    awaitTask(account().logout());
    const LmAccountState signedOut = state();
    const int notices = stateNotices();
    ASSERT_EQ(portal.release(QStringLiteral("subscriptions")), 1);
    // Gives the late answer time to reach the program. Without it the checks below could pass
    // before the answer was handled.
    drain(portal);

    // The whole state is compared, so no part of the late answer may show: no plans, no error, no
    // new stage.
    EXPECT_EQ(state(), signedOut);
    EXPECT_EQ(stateNotices(), notices);
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    EXPECT_TRUE(profiles().isEmpty());
    EXPECT_EQ(downloadsOf(QStringLiteral("A")), 0);
    EXPECT_EQ(storedRecord(), sessionOf(Json{{"email", kEmail.toStdString()}}));
}

TEST_F(LmAccountTest, TheSyncRunsEveryHalfHourWhileSignedIn)
{
    signIn();
    const auto syncs = [&] { return portal.requestsTo(QStringLiteral("subscriptions")).size(); };
    ASSERT_EQ(syncs(), 1);
    // One second short of the 1800 that make half an hour, so nothing is due yet; the next second
    // brings the sync.
    timers.advance(1799s);
    EXPECT_EQ(syncs(), 1);
    timers.advance(1s);
    // The clock is moved by hand, but the request still travels to the portal, so its arrival has
    // to be waited for.
    ASSERT_TRUE(spinUntil([&] { return syncs() == 2; }));
    // A sync asked for while one runs is dropped, so this one must end before the clock moves on
    // to the next.
    settle();
    timers.advance(1800s);
    ASSERT_TRUE(spinUntil([&] { return syncs() == 3; }));
    settle();

    awaitTask(account().logout());
    // Two full periods after the logout, with no request in either: the count stays at 3.
    timers.advance(3600s);
    drain(portal);
    EXPECT_EQ(syncs(), 3);
}

TEST_F(LmAccountTest, WithoutASecureAddressNothingIsSentOrRead)
{
    // No address, and plain http to a host that is not this machine. Neither counts as a service
    // that is set up.
    for (const QString &address : {QString(), QStringLiteral("http://portal.example.test/")}) {
        SCOPED_TRACE(address.toStdString());
        // Called by hand so that what was built with the address before is gone, and the reads
        // below start with the new one.
        TearDown();
        // The refusals are counted for each case, so lines of the case before must not remain.
        log.clear();
        apiBase = address;
        awaitTask(prefs->saveLmAccount(Json{{"token", "T"}, {"email", "kept@b.c"}}));
        EXPECT_FALSE(state().setUp);
        EXPECT_EQ(state().stage, LmAuthStage::initializing);
        awaitTask(account().init());
        EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
        // The record holds an e-mail, and it does not appear, because the record is not read
        // without a usable address.
        EXPECT_EQ(state().email, std::nullopt);
        EXPECT_EQ(failureOf(account().login(kEmail, QStringLiteral("pw"))), QStringLiteral("账号服务未设置"));
        EXPECT_TRUE(portal.requests().isEmpty());
        // The record stays for a start with the address set.
        EXPECT_EQ(storedRecord().value("token", ""), "T");
        const QStringList refused = log.lines().filter(QStringLiteral("account portal"));
        // An address that is not set is normal and stays silent. One that is refused leaves a
        // single line, which names the host.
        EXPECT_EQ(refused.size(), address.isEmpty() ? 0 : 1) << refused.join(u'\n').toStdString();
        if (!address.isEmpty())
            EXPECT_TRUE(refused.front().contains(QStringLiteral("portal.example.test")));
    }
}

TEST_F(LmAccountTest, APortalWithAnUntrustedCertificateIsRefusedEvenWithCertificateChecksOff)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "this Qt has no TLS backend";
    PortalTestServer tlsPortal;
    QString why;
    if (!tlsPortal.startTls(dir.path(), why))
        GTEST_SKIP() << why.toStdString();
    tlsPortal.addAccount({.email = kEmail, .password = QStringLiteral("pw")});
    // Turns certificate checks off for the program's HTTP connections. The account's connection
    // must keep its own check all the same.
    BrannockHttpOverrides::install([] { return HttpState{.checkCertificate = false}; });
    // Holds no object and is here for its deleter, which a shared_ptr also calls for a null
    // pointer. The override is thus removed however the test ends, and later tests do not run with
    // it.
    const std::shared_ptr<void> uninstall(nullptr, [](void *) { BrannockHttpOverrides::uninstall(); });
    // Set before the first use of account(), which takes the address it finds then.
    apiBase = tlsPortal.apiBase();

    awaitTask(account().init());
    EXPECT_EQ(failureOf(account().login(kEmail, QStringLiteral("pw"))),
              QStringLiteral("安全连接校验失败，请检查系统时间或网络环境"));
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    for (const ReceivedRequest &request : tlsPortal.requests())
        EXPECT_FALSE(request.body.contains("pw")) << "the password never crossed the untrusted connection";
}

TEST_F(LmAccountTest, AnUnwritableCredentialStoreKeepsTheSessionInMemoryOnly)
{
    DialogsRecorder notices;
    // Set before the sign-in, so that the first write of the session already fails. The sign-in
    // itself must still succeed.
    credentials->setWritable(false);
    signIn();
    EXPECT_EQ(state().stage, LmAuthStage::loggedIn);
    // The user reads it once, however often the session is written again.
    ASSERT_EQ(notices.notices().size(), 1);
    EXPECT_EQ(notices.notices().front().text, userFacingErrorMessage(std::make_exception_ptr(
                                                  CredentialStoreUnavailable(QStringLiteral("refused")))));
    EXPECT_EQ(notices.notices().front().level, MessageLevel::error);
    const QStringList warnings = log.lines().filter(QStringLiteral("session was not stored"));
    ASSERT_FALSE(warnings.isEmpty());
    for (const QString &line : warnings) {
        EXPECT_FALSE(line.contains(kEmail));
        EXPECT_FALSE(line.contains(QStringLiteral("portal-token")));
    }
    QFile file(dir.filePath(QStringLiteral("prefs.json")));
    // The preferences may not have been written at all; if they were, the token must not have
    // ended up there instead.
    if (file.open(QIODevice::ReadOnly))
        EXPECT_FALSE(file.readAll().contains("portal-token"));

    // The store works again, and a new account over it still starts signed out: the session
    // existed only in the memory of the first one.
    credentials->setWritable(true);
    auto fresh = std::make_shared<LmAccount>(container(), container().read(lmApiProvider), timers);
    awaitTask(fresh->init());
    EXPECT_EQ(fresh->state().stage, LmAuthStage::loggedOut);
}

TEST_F(LmAccountTest, AContainerGoneWhileThePlanDownloadsEndsTheApplyWithoutTouchingIt)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QString())});
    // The portal holds requests by path, so the path is taken out of the plan's full URL.
    const QString download = QUrl(portal.subscriptionUrl(QStringLiteral("A"))).path();
    portal.hold(download);
    awaitTask(account().init());
    // The task is kept and not awaited, since its download is held and the test has to go on and
    // take the container away meanwhile.
    QCoro::Task<> signingIn = account().login(kEmail, QStringLiteral("pw"));
    ASSERT_TRUE(spinUntil([&] { return !portal.requestsTo(download).isEmpty(); }));

    // The program's container goes while the download is out; the answer
    // that comes after must find nothing to write to.
    TearDown();
    // One answer was still held, so the download really was under way when the container went.
    EXPECT_EQ(portal.release(download), 1);
    drain(portal);
    // The sign-in has to run to its end even without its container, and not stay suspended for
    // good.
    EXPECT_TRUE(spinUntil([&] { return signingIn.isReady(); }));
}

} // namespace lmaccounttest

// The account session across services: the user's address over the
// build's, a change of address that signs out at the old service and never
// hands its token to the new one, a stored session that goes only to the
// service that issued it, and addresses refused before they are stored.

#include "tests/actions/lm_account_test_support.h"

#include "app/actions/lm_simple_mode.h"

namespace lmaccounttest {

namespace {

QString apiRootOf(const QString &address)
{
    return accountPortalBase(AccountPortalEndpoints{.apiBase = address}).value_or(QString());
}

} // namespace

TEST_F(LmAccountTest, AChangeOfAddressSignsOutAtTheOldServiceAndNeverSendsItsTokenToTheNew)
{
    portal.setSubscriptions(kEmail, {portal.subscription(QStringLiteral("A"), QStringLiteral("Plan A"))});
    signIn();
    ASSERT_TRUE(spinUntil([&] { return profiles().size() == 1; }));
    const QString oldToken = QString::fromStdString(storedRecord().at("token").get<std::string>());
    PortalTestServer next;
    ASSERT_TRUE(next.start());
    next.addAccount({.email = kEmail,
                     .password = QStringLiteral("pw2"),
                     .subscriptions = {next.subscription(QStringLiteral("B"), QStringLiteral("Plan B"))}});

    account().setUserService({.apiBase = next.apiBase()});
    // Signed out of the old service: its token revoked there, the plan's
    // profile gone; nothing of the old session stored.
    ASSERT_TRUE(spinUntil([&] { return portal.requestsTo(QStringLiteral("auth/logout")).size() == 1; }));
    EXPECT_EQ(portal.requestsTo(QStringLiteral("auth/logout")).first().header("Authorization"),
              ("Bearer " + oldToken).toUtf8());
    ASSERT_TRUE(spinUntil([&] { return profiles().isEmpty(); }));
    EXPECT_TRUE(state().setUp);
    EXPECT_TRUE(state().userService);
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    EXPECT_EQ(state().email, std::nullopt);
    EXPECT_TRUE(state().subscriptions.isEmpty());
    EXPECT_EQ(state().profileId, std::nullopt);
    EXPECT_EQ(storedRecord(), (Json{{"service", apiRootOf(next.apiBase()).toStdString()}}));

    // Signed in at the new one, then back to the first address.
    ASSERT_EQ(failureOf(account().login(kEmail, QStringLiteral("pw2"))), QStringLiteral("ok"));
    settle();
    ASSERT_TRUE(spinUntil([&] { return profiles().size() == 1 && profiles().first().label == u"Plan B"; }));
    const QString newToken = QString::fromStdString(storedRecord().at("token").get<std::string>());
    EXPECT_NE(newToken, oldToken);
    account().setUserService({.apiBase = apiBase});
    ASSERT_TRUE(spinUntil([&] { return next.requestsTo(QStringLiteral("auth/logout")).size() == 1; }));
    EXPECT_EQ(next.requestsTo(QStringLiteral("auth/logout")).first().header("Authorization"),
              ("Bearer " + newToken).toUtf8());
    ASSERT_TRUE(spinUntil([&] { return profiles().isEmpty(); }));
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);

    // Cleared: no service at all. Every request that carries a token has
    // arrived (the syncs were awaited, the revokes waited for).
    account().setUserService({});
    EXPECT_FALSE(state().setUp);
    EXPECT_FALSE(state().userService);
    EXPECT_EQ(container().read(lookupEndpointsProvider).accountPortal, AccountPortalEndpoints{});
    EXPECT_FALSE(next.receivedTokens().isEmpty());
    EXPECT_EQ(next.foreignTokens(), QStringList()) << "the new service received the old one's token";
    EXPECT_EQ(portal.foreignTokens(), QStringList()) << "the old service received the new one's token";
}

TEST_F(LmAccountTest, TheSameAddressWithOtherLinksKeepsTheSession)
{
    signIn();
    const qsizetype logoutsBefore = portal.requestsTo(QStringLiteral("auth/logout")).size();
    account().setUserService({.apiBase = apiBase + QStringLiteral("/"),
                              .site = QStringLiteral("https://site.test/"),
                              .support = QStringLiteral("https://chat.test/larkmoor")});
    ASSERT_TRUE(spinUntil([&] { return state().links.official == u"https://site.test"; }));
    EXPECT_EQ(state().links.renew, QStringLiteral("https://site.test/plans"));
    EXPECT_EQ(state().links.support, QStringLiteral("https://chat.test/larkmoor"));
    EXPECT_EQ(state().stage, LmAuthStage::loggedIn);
    EXPECT_EQ(portal.requestsTo(QStringLiteral("auth/logout")).size(), logoutsBefore);
}

TEST_F(LmAccountTest, ARefusedAddressOrLinkIsNeverStored)
{
    awaitTask(account().init());
    const LookupEndpoints before = container().read(lookupEndpointsProvider);
    const struct
    {
        const char *address;
        PortalAddressFault fault;
    } cases[] = {
        {"http://portal.example.test/", PortalAddressFault::insecure},
        {"http://127.0.0.2:8080/", PortalAddressFault::insecure},
        {"ftp://portal.test/", PortalAddressFault::notAnAddress},
        {"portal.test", PortalAddressFault::notAnAddress},
        {"https://user:pw@portal.test/", PortalAddressFault::notAnAddress},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        try {
            account().setUserService({.apiBase = QString::fromLatin1(c.address)});
            ADD_FAILURE() << "taken";
        } catch (const LmServiceRefused &e) {
            EXPECT_EQ(e.fault(), c.fault);
        }
        EXPECT_EQ(container().read(lookupEndpointsProvider), before);
    }
    // Links that would not open are dropped, the address is taken.
    account().setUserService({.apiBase = apiBase, .site = QStringLiteral("javascript:alert(1)"),
                              .support = QStringLiteral("https://chat.test/")});
    EXPECT_EQ(container().read(lookupEndpointsProvider).accountPortal,
              (AccountPortalEndpoints{.apiBase = apiBase, .support = QStringLiteral("https://chat.test/")}));
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
}

// A stored token goes only to the service that issued it: a session of
// another address (a restore, a hand edit), or one that does not say whose
// it is, starts signed out, and the token is dropped from the store.
TEST_F(LmAccountTest, AStoredSessionIsSentOnlyToTheServiceThatIssuedIt)
{
    const struct
    {
        const char *name;
        std::optional<QString> service;
    } cases[] = {
        {"another service", QStringLiteral("https://other.test/api/client/v1/")},
        {"no service named", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype linksAsked = portal.requestsTo(QStringLiteral("bootstrap")).size();
        const QString token = portal.issueToken(kEmail);
        Json record{{"token", token.toStdString()}, {"email", kEmail.toStdString()}, {"profileId", 7}};
        if (c.service)
            record["service"] = c.service->toStdString();
        awaitTask(prefs->saveLmAccount(record));
        auto fresh = std::make_shared<LmAccount>(container(), container().read(lmApiProvider), timers);
        awaitTask(fresh->init());
        EXPECT_EQ(fresh->state().stage, LmAuthStage::loggedOut);
        EXPECT_EQ(fresh->state().email, std::nullopt);
        EXPECT_EQ(fresh->state().profileId, std::nullopt);
        ASSERT_TRUE(spinUntil([&] { return !storedRecord().contains("token"); })) << storedRecord().dump();
        EXPECT_EQ(storedRecord(), sessionOf(Json::object()));
        // The start's one request, the links, has come.
        ASSERT_TRUE(spinUntil([&] { return portal.requestsTo(QStringLiteral("bootstrap")).size() > linksAsked; }));
        EXPECT_FALSE(portal.receivedTokens().contains(token));
    }
}

// The build's service: a fresh installation starts in simple mode behind
// its sign-in; a service the user sets takes its place, and clearing it
// brings the build's back.
TEST_F(LmAccountTest, TheBuildsServiceMakesAFreshInstallationStartInSimpleModeAtTheSignIn)
{
    const QString built = apiBase;
    apiBase.clear();
    moreOverrides = {builtAccountPortalProvider.overrideWithValue(AccountPortalEndpoints{.apiBase = built})};
    EXPECT_TRUE(state().setUp);
    EXPECT_FALSE(state().userService);
    const std::shared_ptr<LmSimpleMode> simple = container().read(lmSimpleModeProvider);
    awaitTask(simple->init());
    EXPECT_TRUE(simple->isOn());
    awaitTask(account().init());
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    ASSERT_EQ(failureOf(account().login(kEmail, QStringLiteral("pw"))), QStringLiteral("ok"));
    settle();
    EXPECT_EQ(storedRecord().value("service", ""), apiRootOf(built).toStdString());

    PortalTestServer own;
    ASSERT_TRUE(own.start());
    account().setUserService({.apiBase = own.apiBase()});
    EXPECT_TRUE(state().userService);
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    account().setUserService({});
    EXPECT_TRUE(state().setUp);
    EXPECT_FALSE(state().userService);
    EXPECT_TRUE(simple->isOn());
    EXPECT_EQ(state().stage, LmAuthStage::loggedOut);
    // The build's service revoked its token; the user's only heard the
    // links asked of it.
    ASSERT_TRUE(spinUntil([&] { return portal.requestsTo(QStringLiteral("auth/logout")).size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return !own.requestsTo(QStringLiteral("bootstrap")).isEmpty(); }));
    EXPECT_TRUE(own.receivedTokens().isEmpty());
}

} // namespace lmaccounttest

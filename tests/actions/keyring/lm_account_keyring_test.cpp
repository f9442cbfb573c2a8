// The account session's storage against a real Secret Service. ctest runs
// this program through tests/common/settings/keychain/with_keyring.sh: once
// in a private D-Bus session with a throwaway unlocked keyring ("unlocked"),
// once with no Secret Service at all ("none"). Run any other way, the tests
// skip, so that no test touches the user's own keyring.

#include "app/actions/lm_account.h"

#include "app/common/net/lm_api.h"
#include "app/common/settings/keychain_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/actions/store_action.h"
#include "app/providers/settings_cells.h"
#include "platform/cells/cells.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/portal_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kEmail = QStringLiteral("keyring@b.c");

// Gives an empty text when the variable is not set. That matches neither mode, so both tests skip.
QString keyringMode()
{
    return qEnvironmentVariable("LARKMOOR_TEST_KEYRING");
}

// GTEST_SKIP returns from the function it stands in, so this belongs in the test body itself,
// ahead of the first Start. The mode must be a string literal, because it is pasted into
// QStringLiteral and into the message.
#define REQUIRE_KEYRING(mode)                                                                                          \
    if (keyringMode() != QStringLiteral(mode))                                                                         \
    GTEST_SKIP() << "needs a private Secret Service (" mode "); ctest runs this through with_keyring.sh"

// The process id keeps runs at the same time out of each other's entries. Within one run the name
// stays the same, which is how a second Start finds what the first one stored.
QString serviceName()
{
    return QStringLiteral("app.larkmoor.test.account.") + QString::number(QCoreApplication::applicationPid());
}

// One start of the program: preferences over the same file and a new
// credential store of the same service, a container and its session.
struct Start
{
    Start(const QString &prefsPath, const QString &apiBase)
        : credentials(std::make_shared<KeychainCredentialStore>(serviceName(), std::chrono::seconds(10)))
        , prefs(std::make_shared<Preferences>(
              [prefsPath]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(prefsPath); },
              credentials))
        , container(std::make_unique<cells::ProviderContainer>(QList<cells::Override>{
              preferencesStoreProvider.overrideWithValue(prefs),
              lookupEndpointsProvider.overrideWithValue(endpointsAt(apiBase)),
          }))
    {
    }

    // Only the account portal's address is set; the other endpoints keep their defaults.
    static LookupEndpoints endpointsAt(const QString &apiBase)
    {
        LookupEndpoints endpoints;
        endpoints.accountPortal.apiBase = apiBase;
        return endpoints;
    }

    LmAccount &account() { return *container->read(lmAccountProvider); }
    LmAccountState state() { return container->read(lmAccountStateProvider); }

    // The order of these three matters. The constructor fills them from top to bottom, prefs takes
    // the credentials and the container takes prefs, and they are destroyed the other way round.
    std::shared_ptr<KeychainCredentialStore> credentials;
    std::shared_ptr<Preferences> prefs;
    std::unique_ptr<cells::ProviderContainer> container;
};

// The fixture keeps what outlasts a start of the program: the preferences file and the portal. A
// test signs in within one Start, lets it end, and opens a second one over the same file and
// service to see what was kept.
class LmAccountKeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portal.start());
        portal.addAccount({.email = kEmail, .password = QStringLiteral("pw")});
    }

    // Signs in on a first start; the token the portal issued.
    QString signInOnce(Start &start)
    {
        awaitTask(start.account().init());
        awaitTask(start.account().login(kEmail, QStringLiteral("pw")));
        // The login returns while its first sync may still be running, so the state is read once
        // that has ended.
        EXPECT_TRUE(spinUntil([&] { return !start.state().busy; }));
        EXPECT_EQ(start.state().stage, LmAuthStage::loggedIn);
        const QList<ReceivedRequest> syncs = portal.requestsTo(QStringLiteral("subscriptions"));
        EXPECT_FALSE(syncs.isEmpty());
        // The token is taken from what the portal received, not from the account. The cut drops
        // the seven characters of "Bearer ", so "Bearer abc" gives "abc". With no request the
        // result is empty and the caller's assertion stops the test.
        return syncs.isEmpty() ? QString() : QString::fromUtf8(syncs.front().header("Authorization").mid(7));
    }

    QByteArray prefsBytes() const
    {
        // A file that was not written reads as empty, which also counts as holding no token.
        QFile file(prefsPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    // Built from dir, which therefore has to be declared before it.
    QString prefsPath = dir.filePath(QStringLiteral("prefs.json"));
    PortalTestServer portal;
    LogCapture log;
};

TEST_F(LmAccountKeyringTest, TheTokenLivesInTheKeyringAloneAndSurvivesARestart)
{
    REQUIRE_KEYRING("unlocked");
    QString token;
    {
        // The first start ends with this block, so the second one can learn of the session only
        // from the file and the keyring.
        Start first(prefsPath, portal.apiBase());
        token = signInOnce(first);
        ASSERT_FALSE(token.isEmpty());
        EXPECT_FALSE(first.state().toString().contains(token));
    }
    // A separate store of the same service reads the entry itself, without going through the
    // account.
    KeychainCredentialStore store(serviceName(), std::chrono::seconds(10));
    const std::optional<QString> entry = awaitTask(store.read(QStringLiteral("lmAccount")));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->contains(token));
    EXPECT_FALSE(prefsBytes().contains(token.toUtf8()));
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(token)) << line.toStdString();

    Start second(prefsPath, portal.apiBase());
    awaitTask(second.account().init());
    // There was no login in this start: init() alone restored the session from the keyring.
    EXPECT_EQ(second.state().stage, LmAuthStage::loggedIn);
    EXPECT_EQ(second.state().email, kEmail);
    EXPECT_TRUE(spinUntil([&] { return !second.state().busy; }));
    awaitTask(second.account().logout());
    // Only the e-mail stays, beside the service it belongs to.
    const QString root = accountPortalBase(AccountPortalEndpoints{.apiBase = portal.apiBase()}).value_or(QString());
    EXPECT_EQ(awaitTask(store.read(QStringLiteral("lmAccount"))),
              QStringLiteral("{\"service\":\"") + root + QStringLiteral("\",\"email\":\"") + kEmail
                  + QStringLiteral("\"}"));
    // The logout leaves the e-mail in the keyring, so the entry is removed here.
    awaitTask(store.removeAll());
}

TEST_F(LmAccountKeyringTest, WithoutASecretServiceTheSessionLastsForTheRunOnly)
{
    REQUIRE_KEYRING("none");
    QString token;
    {
        Start first(prefsPath, portal.apiBase());
        token = signInOnce(first);
        ASSERT_FALSE(token.isEmpty());
    }
    const QStringList warnings = log.lines().filter(QStringLiteral("session was not stored"));
    // Without a warning the loop below would check nothing and pass.
    ASSERT_FALSE(warnings.isEmpty());
    for (const QString &line : warnings) {
        EXPECT_FALSE(line.contains(token));
        EXPECT_FALSE(line.contains(kEmail));
    }
    EXPECT_FALSE(prefsBytes().contains(token.toUtf8()));

    Start second(prefsPath, portal.apiBase());
    awaitTask(second.account().init());
    // Neither the file nor a keyring holds the token, so there is nothing to restore.
    EXPECT_EQ(second.state().stage, LmAuthStage::loggedOut);
}

} // namespace

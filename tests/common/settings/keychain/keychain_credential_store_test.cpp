#include "app/common/settings/keychain_credential_store.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/models/config.h"
#include "tests/support/await_task.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <qt6keychain/keychain.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

// These tests talk to a real Secret Service. tests/keychain/with_keyring.sh
// runs this program inside a private D-Bus session, once with a throwaway
// keyring ("unlocked") and once with no service at all ("none"); run any
// other way, they skip, so that no test touches the user's own keyring.
namespace {

QString keyringMode()
{
    return qEnvironmentVariable("LARKMOOR_TEST_KEYRING");
}

#define REQUIRE_KEYRING(mode)                                                                                          \
    if (keyringMode() != QStringLiteral(mode))                                                                         \
    GTEST_SKIP() << "needs a private Secret Service (" mode "); ctest runs this through "                              \
                                                            "tests/keychain/with_keyring.sh"

constexpr std::chrono::seconds answerBound{10};

QString serviceName()
{
    return QStringLiteral("app.larkmoor.test.") + QString::number(QCoreApplication::applicationPid());
}

std::optional<QString> readEntry(KeychainCredentialStore &store, const QString &key)
{
    return awaitTask(store.read(key));
}

TEST(KeychainCredentialStore, EntriesRoundTrip)
{
    REQUIRE_KEYRING("unlocked");
    KeychainCredentialStore store(serviceName(), answerBound);
    const QString secret = QStringLiteral("p\u00e4ss w\u00f6rd \U0001F511");
    EXPECT_EQ(readEntry(store, QStringLiteral("davPassword")), std::nullopt);
    awaitTask(store.write(QStringLiteral("davPassword"), QStringLiteral("first")));
    awaitTask(store.write(QStringLiteral("davPassword"), secret));
    EXPECT_EQ(readEntry(store, QStringLiteral("davPassword")), secret);

    KeychainCredentialStore restarted(serviceName(), answerBound);
    EXPECT_EQ(readEntry(restarted, QStringLiteral("davPassword")), secret);
    awaitTask(restarted.remove(QStringLiteral("davPassword")));
    awaitTask(restarted.remove(QStringLiteral("davPassword")));
    EXPECT_EQ(readEntry(store, QStringLiteral("davPassword")), std::nullopt);
}

TEST(KeychainCredentialStore, RemoveAllFindsEntriesWrittenByEarlierRuns)
{
    REQUIRE_KEYRING("unlocked");
    const QStringList keys{
        QStringLiteral("lmAccount"), QStringLiteral("proxyPassword"), QStringLiteral("ageSecretKey.7")};
    {
        KeychainCredentialStore earlier(serviceName(), answerBound);
        for (const QString &key : keys.mid(0, 2))
            awaitTask(earlier.write(key, key + QStringLiteral(" value")));
        // Written again, then a new one: the list keeps every name.
        awaitTask(earlier.write(keys[0], QStringLiteral("again")));
        awaitTask(earlier.write(keys[2], keys[2] + QStringLiteral(" value")));
    }
    KeychainCredentialStore store(serviceName(), answerBound);
    awaitTask(store.removeAll());
    for (const QString &key : keys)
        EXPECT_EQ(readEntry(store, key), std::nullopt) << key.toStdString();
    EXPECT_EQ(readEntry(store, QStringLiteral(".entries")), std::nullopt);
}

// Runs a keyring job straight, past the store and its list of names.
void runDirectly(QKeychain::Job *job, const QString &key)
{
    job->setInsecureFallback(false);
    job->setKey(key);
    QSignalSpy finished(job, &QKeychain::Job::finished);
    job->start();
    ASSERT_TRUE(finished.wait(int(std::chrono::milliseconds(answerBound).count())));
    ASSERT_EQ(job->error(), QKeychain::NoError) << job->errorString().toStdString();
}

// The store lists each entry before it writes it, so an entry its list lacks
// (or, with no list stored, any entry) is known absent without asking; a list
// that does not read as one is not trusted, and every entry is asked for.
TEST(KeychainCredentialStore, OnlyListedEntriesAreAskedFor)
{
    REQUIRE_KEYRING("unlocked");
    const QString elsewhere = QStringLiteral("proxyPassword");
    auto *write = new QKeychain::WritePasswordJob(serviceName());
    write->setTextData(QStringLiteral("written elsewhere"));
    runDirectly(write, elsewhere);
    {
        KeychainCredentialStore unlisted(serviceName(), answerBound);
        EXPECT_EQ(readEntry(unlisted, elsewhere), std::nullopt);
    }
    {
        KeychainCredentialStore writer(serviceName(), answerBound);
        awaitTask(writer.write(QStringLiteral("davPassword"), QStringLiteral("listed")));
    }
    {
        KeychainCredentialStore store(serviceName(), answerBound);
        EXPECT_EQ(readEntry(store, QStringLiteral("davPassword")), QStringLiteral("listed"));
        EXPECT_EQ(readEntry(store, elsewhere), std::nullopt);
    }
    auto *spoil = new QKeychain::WritePasswordJob(serviceName());
    spoil->setTextData(QStringLiteral("not a list"));
    runDirectly(spoil, QStringLiteral(".entries"));
    KeychainCredentialStore store(serviceName(), answerBound);
    EXPECT_EQ(readEntry(store, elsewhere), QStringLiteral("written elsewhere"));
    EXPECT_EQ(readEntry(store, QStringLiteral("davPassword")), QStringLiteral("listed"));
    for (const QString &key : {elsewhere, QStringLiteral("davPassword"), QStringLiteral(".entries")})
        runDirectly(new QKeychain::DeletePasswordJob(serviceName()), key);
}

TEST(KeychainCredentialStore, PreferencesKeepPasswordsInTheKeyring)
{
    REQUIRE_KEYRING("unlocked");
    const QString file = testenv::homeDir() + QStringLiteral("/keyring-prefs/shared_preferences.json");
    const auto open = [&] {
        return std::make_unique<Preferences>(
            [file]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(file); },
            std::make_shared<KeychainCredentialStore>(serviceName(), answerBound));
    };
    const Config config{
        .davProps = DAVProps{.uri = QStringLiteral("u"), .user = QStringLiteral("me"),
                             .password = QStringLiteral("dav secret")},
        .networkProps = {.authentication = {.password = QStringLiteral("proxy secret")}},
        .patchClashConfig = {.externalController = ExternalControllerStatus::open,
                             .secret = QStringLiteral("controller secret")},
    };
    ASSERT_TRUE(awaitTask(open()->saveConfig(config)));
    auto prefs = open();
    const StoredSecrets secrets = awaitTask(prefs->getConfigSecrets());
    EXPECT_EQ(secrets.davPassword, QStringLiteral("dav secret"));
    EXPECT_EQ(secrets.proxyPassword, QStringLiteral("proxy secret"));
    EXPECT_EQ(secrets.controllerSecret, QStringLiteral("controller secret"));
    awaitTask(prefs->clearPreferences());
    EXPECT_EQ(awaitTask(open()->getDavPassword()), QString());
}

// The program connects to the keyring ahead, on a thread of its own, while
// it starts: reads then answer as before, and with no keyring they fail as
// before. The tests after this one run with that connection, as the program
// does.
TEST(KeychainCredentialStore, ReadsAnswerAsBeforeOnceConnectedAhead)
{
    if (keyringMode() != QStringLiteral("unlocked") && keyringMode() != QStringLiteral("none"))
        GTEST_SKIP() << "needs a private D-Bus session; ctest runs this through tests/keychain/with_keyring.sh";
    KeychainCredentialStore::loadBackendAhead();
    KeychainCredentialStore store(serviceName(), answerBound);
    if (keyringMode() == QStringLiteral("none")) {
        EXPECT_THROW(readEntry(store, QStringLiteral("davPassword")), CredentialStoreUnavailable);
        return;
    }
    EXPECT_EQ(readEntry(store, QStringLiteral("aheadEntry")), std::nullopt);
    awaitTask(store.write(QStringLiteral("aheadEntry"), QStringLiteral("written after")));
    KeychainCredentialStore restarted(serviceName(), answerBound);
    EXPECT_EQ(readEntry(restarted, QStringLiteral("aheadEntry")), QStringLiteral("written after"));
    awaitTask(restarted.removeAll());
    EXPECT_EQ(readEntry(store, QStringLiteral("aheadEntry")), std::nullopt);
}

// Runs last: a locked keyring is unavailable, not empty.
TEST(KeychainCredentialStoreLocked, LockedKeyringIsNotAvailable)
{
    REQUIRE_KEYRING("unlocked");
    KeychainCredentialStore store(serviceName(), answerBound);
    awaitTask(store.write(QStringLiteral("davPassword"), QStringLiteral("kept")));
    QProcess lock;
    lock.start(QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service.Lock"),
            QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login")});
    ASSERT_TRUE(lock.waitForFinished(10000));
    ASSERT_EQ(lock.exitCode(), 0) << lock.readAllStandardError().toStdString();
    EXPECT_THROW(readEntry(store, QStringLiteral("davPassword")), CredentialStoreUnavailable);
}

// With no Secret Service at all, nothing is stored anywhere else.
TEST(KeychainCredentialStore, NoServiceIsNotAvailableAndNothingFallsBackToAFile)
{
    REQUIRE_KEYRING("none");
    KeychainCredentialStore store(serviceName(), answerBound);
    const QString secret = QStringLiteral("never-in-a-file-") + QString::number(QCoreApplication::applicationPid());
    try {
        (void)readEntry(store, QStringLiteral("davPassword"));
        ADD_FAILURE() << "a read without a keyring answered";
    } catch (const CredentialStoreUnavailable &e) {
        // The failure names the entry asked for, not the list read first.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("davPassword"))) << e.what();
    }
    EXPECT_THROW(awaitTask(store.write(QStringLiteral("davPassword"), secret)), CredentialStoreUnavailable);
    EXPECT_THROW(awaitTask(store.removeAll()), CredentialStoreUnavailable);

    for (const QString &root : {testenv::homeDir(), qEnvironmentVariable("HOME")}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
            }
        }
    }
}

} // namespace

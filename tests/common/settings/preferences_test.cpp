/*
 * Runs Preferences against a real JSON file in a temporary directory and an in-memory credential
 * store, and checks what ends up in each. Tests write through one gateway and then look at the raw
 * file, at the credential entries, or at a second gateway opened over the same two. Passwords, the
 * account record and age keys belong among the credentials, the other settings in the file.
 * Failures are caused from outside, by damaged file contents, by switching the credential store
 * off or read-only, or by replacing the rename step of a file write; the tests then check that
 * what was stored before is still there.
 */
#include "app/common/files/file_ops.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "app/models/config.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"
#include "tests/support/log_capture.h"

#include <QCoro/QCoroTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using namespace filetest;

// Each test gets a fixture object of its own, so directory, credential store and log capture start
// out empty. All gateways made by open() share the one credential store, which is how entries
// outlive a gateway.
class PreferencesTest : public ::testing::Test
{
protected:
    // renameFunction() gives a reference to a hook that outlives the fixture. Without this reset,
    // a lambda installed by one test, with its references to that test's locals, would still be
    // called by the next file write. Doing it here also covers a test that stops at a failed
    // ASSERT.
    void TearDown() override { fileops::renameFunction() = &fileops::renameNow; }

    // A fresh gateway over the same file and credential store, as after a restart.
    std::unique_ptr<Preferences> open()
    {
        // The path is copied so that the lambda captures the string itself and not this. The
        // coroutine reads it out of the closure object, so the lambda has to stay alive while its
        // body runs.
        const QString path = file;
        return std::make_unique<Preferences>(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(path); },
            credentials);
    }

    // The stored preferences as the file holds them.
    QJsonObject stored() const { return QJsonDocument::fromJson(contentOf(file)).object(); }
    // Replaces the whole file: keys missing from values are gone afterwards. A gateway opened
    // earlier may still hold the former contents, so tests open a new one after calling this.
    void store(const QJsonObject &values) const { put(file, QJsonDocument(values).toJson()); }

    // A document with WebDAV and proxy authentication set up, holding the
    // two passwords given.
    static Config configWithPasswords(const QString &dav, const QString &proxy)
    {
        // Only the passwords vary between calls. An empty one leaves address, user and the enabled
        // flag in place, so a test can tell an emptied password from a missing section.
        return Config{
            .currentProfileId = 7,
            .davProps = DAVProps{.uri = QStringLiteral("https://dav.example"), .user = QStringLiteral("me"),
                                 .password = dav},
            .networkProps = {.authentication = {.enable = true, .username = QStringLiteral("u"), .password = proxy}},
        };
    }
    static QString jsonText(const Config &config) { return QString::fromStdString(config.toJson().dump()); }

    QTemporaryDir dir;
    // Built from dir, which must therefore be declared first. Nothing here makes the data folder;
    // on a new installation the first write has to create it along with the file.
    QString file = dir.path() + QStringLiteral("/data/shared_preferences.json");
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    // Collects for the whole life of the fixture, so lines add up over a test. Loops that count
    // lines per case call clear() first.
    LogCapture log;
};

// A missing key is an ordinary state: the getters give their defaults and log nothing, unlike for
// a damaged value.
TEST_F(PreferencesTest, FreshInstallationGivesTheMissingValues)
{
    auto prefs = open();
    EXPECT_TRUE(awaitTask(prefs->isInit()));
    EXPECT_EQ(awaitTask(prefs->getConfigMap()), std::nullopt);
    EXPECT_EQ(awaitTask(prefs->getClashConfigMap()), std::nullopt);
    EXPECT_EQ(awaitTask(prefs->getVersion()), 0);
    // The default is true, which is why other tests store false: only that can be told apart from
    // a missing value.
    EXPECT_TRUE(awaitTask(prefs->getLmSimpleMode()));
    EXPECT_EQ(awaitTask(prefs->getLmAccount()), Json::object());
    EXPECT_EQ(awaitTask(prefs->getSystemDnsRecord()), std::nullopt);
    EXPECT_EQ(awaitTask(prefs->getDavPassword()), QString());
    EXPECT_EQ(awaitTask(prefs->getAgeSecretKey(42)), QString());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_FALSE(exists(file)) << "reading writes nothing";
}

// Each key keeps its stored form, so that another run (or an older one)
// reads it back.
TEST_F(PreferencesTest, KeyTable)
{
    const SystemDnsRecord record{.service = QStringLiteral("Wi-Fi"), .servers = {QStringLiteral("1.1.1.1")}};
    {
        // The block ends this gateway before the file is examined, so the later reads cannot be
        // answered from its memory.
        auto prefs = open();
        EXPECT_TRUE(awaitTask(prefs->saveConfig(Config{.currentProfileId = 3})));
        awaitTask(prefs->setVersion());
        awaitTask(prefs->saveSystemDnsRecord(record));
        awaitTask(prefs->saveLmSimpleMode(false));
    }
    const QJsonObject values = stored();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever the order
    // of the saves. Comparing the complete list also catches a key too many.
    EXPECT_EQ(values.keys(),
        (QStringList{QStringLiteral("config"), QStringLiteral("lmSimpleMode"), QStringLiteral("system_dns_record"),
            QStringLiteral("version")}));
    // The config and the DNS record are JSON text inside a JSON string, so they are compared as
    // text. The version is a plain number and lmSimpleMode a plain boolean.
    EXPECT_EQ(values[QStringLiteral("config")], jsonText(Config{.currentProfileId = 3}));
    EXPECT_EQ(values[QStringLiteral("version")], 1);
    EXPECT_EQ(
        values[QStringLiteral("system_dns_record")], QStringLiteral(R"({"service":"Wi-Fi","servers":["1.1.1.1"]})"));
    EXPECT_EQ(values[QStringLiteral("lmSimpleMode")], false);

    auto prefs = open();
    EXPECT_EQ(awaitTask(prefs->getConfigMap()), Config{.currentProfileId = 3}.toJson());
    EXPECT_EQ(awaitTask(prefs->getVersion()), 1);
    EXPECT_EQ(awaitTask(prefs->getSystemDnsRecord()), record);
    EXPECT_FALSE(awaitTask(prefs->getLmSimpleMode()));

    // Both values are put into the file directly. After the two clears the object must have no
    // keys left, which shows that clearing removes a key and does not just blank its value.
    store({{QStringLiteral("clash_config"), QStringLiteral(R"({"mixed-port":7890})")},
        {QStringLiteral("system_dns_record"), QStringLiteral("{}")}});
    prefs = open();
    EXPECT_EQ(awaitTask(prefs->getClashConfigMap()), Json::parse(R"({"mixed-port":7890})"));
    awaitTask(prefs->clearClashConfig());
    awaitTask(prefs->clearSystemDnsRecord());
    EXPECT_EQ(awaitTask(prefs->getClashConfigMap()), std::nullopt);
    EXPECT_TRUE(stored().isEmpty());
}

// Each row damages one key and then calls four getters. The three whose keys are missing stay
// silent, so exactly one line may appear, from the getter of the damaged key.
TEST_F(PreferencesTest, DamagedValuesLogAndGiveTheMissingValue)
{
    // The rows differ in kind: valid JSON of the wrong shape, text cut short, a value of the wrong
    // type, and 1e400, which is well-formed but too large for a double, so that nlohmann/json
    // reports a range error and not a syntax error.
    const struct
    {
        const char *key;
        QJsonValue value;
        QString warning;
    } cases[] = {
        {"config", QStringLiteral("[1,2]"), QStringLiteral("getConfigMap error ")},
        {"config", QStringLiteral("{\"cut"), QStringLiteral("getConfigMap error ")},
        {"config", 5, QStringLiteral("getConfigMap error ")},
        {"config", QStringLiteral(R"({"davProps":{"password":"secret)"), QStringLiteral("getConfigMap error ")},
        {"config", QStringLiteral(R"({"davProps":{"password":"secret"},"n":1e400})"),
         QStringLiteral("getConfigMap error ")},
        {"system_dns_record", QStringLiteral(R"({"service":"secret","servers":[-1e400]})"),
         QStringLiteral("getSystemDnsRecord error ")},
        {"clash_config", QStringLiteral("\"text\""), QStringLiteral("getClashConfigMap error ")},
        {"system_dns_record", QStringLiteral("no json"), QStringLiteral("getSystemDnsRecord error ")},
        {"lmSimpleMode", QStringLiteral("false"), QStringLiteral("getLmSimpleMode error ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        store({{QString::fromLatin1(c.key), c.value}});
        log.clear();
        auto prefs = open();
        EXPECT_EQ(awaitTask(prefs->getConfigMap()), std::nullopt);
        EXPECT_EQ(awaitTask(prefs->getClashConfigMap()), std::nullopt);
        EXPECT_EQ(awaitTask(prefs->getSystemDnsRecord()), std::nullopt);
        EXPECT_TRUE(awaitTask(prefs->getLmSimpleMode()));
        // This has to be an ASSERT, because first() must not be called on an empty list.
        ASSERT_EQ(log.lines().size(), 1) << log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] ") + c.warning))
            << log.lines().first().toStdString();
        // Parser messages can quote the text they stopped at. In the row cut off inside the
        // password, the last token read contains the word itself, so logging the parser's message
        // unchanged would reveal it.
        EXPECT_FALSE(log.lines().first().contains(QLatin1String("secret"))) << log.lines().first().toStdString();
    }

    // A string where setVersion stores a number. getVersion throws here instead of logging and
    // giving 0, so a damaged version cannot be mistaken for a missing one.
    store({{QStringLiteral("version"), QStringLiteral("1")}});
    EXPECT_THROW(awaitTask(open()->getVersion()), std::runtime_error) << "a wrong type is a failure of the read";
}

TEST_F(PreferencesTest, SystemDnsRecordReading)
{
    const struct
    {
        const char *json;
        std::optional<SystemDnsRecord> expected;
    } cases[] = {
        {R"({"service":"Wi-Fi","servers":["8.8.8.8","1.1.1.1"]})",
            SystemDnsRecord{
                .service = QStringLiteral("Wi-Fi"), .servers = {QStringLiteral("8.8.8.8"), QStringLiteral("1.1.1.1")}}},
        {R"({"service":"Ethernet","servers":[]})", SystemDnsRecord{.service = QStringLiteral("Ethernet")}},
        {R"({"service":"Wi-Fi","servers":[1,"9.9.9.9",null]})",
            SystemDnsRecord{.service = QStringLiteral("Wi-Fi"), .servers = {QStringLiteral("9.9.9.9")}}},
        {R"({"service":"","servers":[]})", std::nullopt},
        {R"({"service":"Wi-Fi"})", std::nullopt},
        {R"({"service":"Wi-Fi","servers":"8.8.8.8"})", std::nullopt},
        {R"({"service":3,"servers":[]})", std::nullopt},
        {R"(["Wi-Fi"])", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(SystemDnsRecord::fromJson(Json::parse(c.json)), c.expected);
    }
    const SystemDnsRecord record{
        .service = QStringLiteral("Wi-Fi"), .servers = {QStringLiteral("a"), QStringLiteral("b")}};
    EXPECT_EQ(record.toString(), QStringLiteral("SystemDnsRecord(Wi-Fi, [a, b])"));
    // The order of the servers counts in the comparison: [a, b] and [b, a] are different records.
    // copyWith applies the change to a copy, otherwise both sides would be equal here.
    EXPECT_NE(record, record.copyWith([](SystemDnsRecord &r) {
        r.servers = {QStringLiteral("b"), QStringLiteral("a")};
    }));
}

TEST_F(PreferencesTest, SaveConfigKeepsPasswordsInTheCredentialStoreOnly)
{
    auto prefs = open();
    ASSERT_TRUE(
        awaitTask(prefs->saveConfig(configWithPasswords(QStringLiteral("dav secret"), QStringLiteral("proxy secret")))));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("davPassword")), QStringLiteral("dav secret"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("proxyPassword")), QStringLiteral("proxy secret"));

    // The config value is itself JSON text, so it needs a second parse. The password fields are
    // still there as empty strings, which keeps the shape of the document.
    const Json written = Json::parse(stored()[QStringLiteral("config")].toString().toStdString());
    EXPECT_EQ(written["davProps"]["password"], "");
    EXPECT_EQ(written["networkProps"]["authentication"]["password"], "");
    EXPECT_EQ(written["davProps"]["user"], "me") << "the rest of the document is kept";
    // Searches the raw bytes of the file, so a password kept under any other key would be found
    // too.
    EXPECT_FALSE(contentOf(file).contains("dav secret"));
    EXPECT_FALSE(contentOf(file).contains("proxy secret"));

    auto restarted = open();
    // These reads also prepare the save below: it may remove the entries because this gateway has
    // learned what they hold.
    EXPECT_EQ(awaitTask(restarted->getDavPassword()), QStringLiteral("dav secret"));
    EXPECT_EQ(awaitTask(restarted->getProxyPassword()), QStringLiteral("proxy secret"));

    // Cleared passwords that this run has read remove their entries.
    ASSERT_TRUE(awaitTask(restarted->saveConfig(Config{})));
    EXPECT_TRUE(credentials->entries().isEmpty());
}

// A save touches two places, and a refusal by the credential store must stop it before the file
// changes. Otherwise the file would carry the new document while the entry still held the old
// password.
TEST_F(PreferencesTest, SaveConfigWritesNothingWhenTheCredentialWriteFails)
{
    auto prefs = open();
    const Config saved = configWithPasswords(QStringLiteral("old"), QString());
    ASSERT_TRUE(awaitTask(prefs->saveConfig(saved)));
    const QByteArray before = contentOf(file);

    credentials->setWritable(false);
    // The profile id changes along with the password because the password is blanked in the file.
    // With the same id, a file that had been written after all could look just like the former
    // one.
    EXPECT_FALSE(awaitTask(prefs->saveConfig(configWithPasswords(QStringLiteral("new"), QString())
                                                 .copyWith([](Config &c) { c.currentProfileId = 2; }))));
    EXPECT_EQ(contentOf(file), before);
    EXPECT_EQ(credentials->entries().value(QStringLiteral("davPassword")), QStringLiteral("old"));
    // The gateway's own answer is checked besides the file: the profile id must still be 7 there,
    // not the 2 of the failed save.
    EXPECT_EQ(awaitTask(prefs->getConfigMap()), saved.toJson());
}

TEST_F(PreferencesTest, SaveConfigFailsWhenThePreferencesFileRefusesTheWrite)
{
    auto prefs = open();
    ASSERT_TRUE(awaitTask(prefs->saveConfig(Config{.currentProfileId = 1})));
    const QByteArray before = contentOf(file);
    QByteArray atCrash;
    // The new contents are renamed onto the target as the last step of a write. This hook notes
    // what the target holds at that moment and then fails as a full disk would, so the test sees
    // the state that a crash just before the rename would leave.
    fileops::renameFunction() = [&](const QString &, const QString &to) {
        atCrash = contentOf(to);
        throw FileSystemException(QStringLiteral("Cannot rename"), to, ENOSPC);
    };
    EXPECT_FALSE(awaitTask(prefs->saveConfig(Config{.currentProfileId = 2})));
    EXPECT_EQ(atCrash, before) << "the old file is whole up to the rename";
    EXPECT_EQ(contentOf(file), before);
    EXPECT_EQ(awaitTask(prefs->getConfigMap()), Config{.currentProfileId = 1}.toJson())
        << "memory and file stay alike";
    EXPECT_TRUE(log.lines().last().startsWith(QStringLiteral("[APP] saveConfig error ")));
}

TEST_F(PreferencesTest, StoreThatCannotOpenIsLeftAloneAndWritesNothing)
{
    // Begins like a preferences file but is not valid JSON, so the opening fails. If that counted
    // as an empty store, the next save would overwrite whatever could still be recovered from the
    // file.
    put(file, "{\"config\": \"{}\", cut off");
    const QByteArray damaged = contentOf(file);
    auto prefs = open();
    EXPECT_FALSE(awaitTask(prefs->isInit()));
    EXPECT_FALSE(awaitTask(prefs->saveConfig(configWithPasswords(QStringLiteral("dav"), QString()))));
    // Unlike saveConfig, these two give the caller no sign that nothing was stored. The reads that
    // follow return 0 and true, the defaults, so the values were not kept in memory either.
    awaitTask(prefs->setVersion());
    awaitTask(prefs->saveLmSimpleMode(false));
    EXPECT_EQ(awaitTask(prefs->getVersion()), 0);
    EXPECT_TRUE(awaitTask(prefs->getLmSimpleMode()));
    EXPECT_EQ(contentOf(file), damaged);
    // The save has to notice the unusable file before it turns to the credentials, or the password
    // would be stored without the settings it belongs to.
    EXPECT_EQ(credentials->changeCount(), 0) << "nothing at all is written";
}

// A password that could not be read is unknown, not empty: a later save of
// the settings (which then carry an empty password) keeps the stored one.
TEST_F(PreferencesTest, FailedCredentialReadNeverLeadsToAnErasedSecret)
{
    {
        auto prefs = open();
        ASSERT_TRUE(awaitTask(prefs->saveConfig(configWithPasswords(QStringLiteral("dav"), QStringLiteral("proxy")))));
    }
    // A new gateway is needed, since the one above wrote the passwords and so knows them. The
    // store is switched off before this one reads anything.
    auto prefs = open();
    credentials->setAvailable(false);
    // Each entry fails on its own here: it becomes nullopt with one warning, and the next entry is
    // still tried. getDavPassword below throws in the same situation.
    const StoredSecrets secrets = awaitTask(prefs->getConfigSecrets());
    EXPECT_EQ(secrets.davPassword, std::nullopt);
    EXPECT_EQ(secrets.proxyPassword, std::nullopt);
    EXPECT_EQ(secrets.controllerSecret, std::nullopt);
    // One warning per entry that could not be read.
    EXPECT_EQ(log.lines().size(), 3);
    EXPECT_THROW(awaitTask(prefs->getDavPassword()), CredentialStoreUnavailable) << "not available is not empty";

    credentials->setAvailable(true);
    // That the store is back does not make the passwords known, as nothing has read them since.
    // The empty values are therefore not taken as a wish to delete, and the save still succeeds.
    ASSERT_TRUE(awaitTask(prefs->saveConfig(configWithPasswords(QString(), QString()))));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("davPassword")), QStringLiteral("dav"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("proxyPassword")), QStringLiteral("proxy"));

    // A new password typed by the user is stored all the same.
    ASSERT_TRUE(awaitTask(prefs->saveConfig(configWithPasswords(QStringLiteral("typed"), QString()))));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("davPassword")), QStringLiteral("typed"));
    // Read through a new gateway, so the answer comes from the entry and not from memory. The
    // temporary lives to the end of the full expression and thus outlasts the wait.
    EXPECT_EQ(awaitTask(open()->getConfigSecrets()).davPassword, QStringLiteral("typed"));
}

// The first read moves the record: it is written to the credential store and its key leaves the
// file. After that the credential entry alone decides.
TEST_F(PreferencesTest, AccountRecordMovesFromPreferencesToTheCredentialStoreOnce)
{
    const QString legacy = QStringLiteral(R"({"token":"t0","email":"a@b.c","subscriptionId":null,"profileId":4})");
    store({{QStringLiteral("lmAccount"), legacy}, {QStringLiteral("version"), 1}});
    auto prefs = open();
    EXPECT_EQ(awaitTask(prefs->getLmAccount()), Json::parse(legacy.toStdString()));
    // Compared as text, so the record must be moved as it stood. Writing it out again with sorted
    // keys would put email before token and fail here.
    EXPECT_EQ(credentials->entries().value(QStringLiteral("lmAccount")), legacy);
    EXPECT_FALSE(stored().contains(QStringLiteral("lmAccount")));
    EXPECT_EQ(stored()[QStringLiteral("version")], 1);

    // Changes the entry without going through the gateway, which shows that the account is read
    // from the store again and not remembered from the first call.
    awaitTask(credentials->write(QStringLiteral("lmAccount"), QStringLiteral(R"({"email":"a@b.c"})")));
    EXPECT_EQ(awaitTask(prefs->getLmAccount()), Json::parse(R"({"email":"a@b.c"})")) << "later reads use the entry";

    // Valid JSON but not an object, so it reads as an empty account, just like a missing one.
    awaitTask(credentials->write(QStringLiteral("lmAccount"), QStringLiteral("[1]")));
    EXPECT_EQ(awaitTask(prefs->getLmAccount()), Json::object());
}

// The key in the file may go only once the credential store has accepted the record. Dropping it
// earlier would lose the account whenever the store fails.
TEST_F(PreferencesTest, AccountRecordStaysAmongPreferencesWhileTheCredentialStoreFails)
{
    const QString legacy = QStringLiteral(R"({"email":"a@b.c"})");
    // The first row blocks reading as well as writing, the second only writing, so the move is
    // stopped at different points.
    const struct
    {
        const char *name;
        bool available;
        bool writable;
    } cases[] = {{"locked store", false, false}, {"store refuses the write", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store({{QStringLiteral("lmAccount"), legacy}});
        credentials->setAvailable(c.available);
        credentials->setWritable(c.writable);
        log.clear();
        // The record that could not be moved is not handed out: the caller gets an empty account
        // and the reason goes to the log.
        EXPECT_EQ(awaitTask(open()->getLmAccount()), Json::object());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("[APP] getLmAccount error ")));
        EXPECT_EQ(stored()[QStringLiteral("lmAccount")], legacy);
    }
}

// No read comes before the save, so the older key is still in the file. If it stayed there, a
// later read that found no credential entry could bring the old account back.
TEST_F(PreferencesTest, SavingTheAccountDropsTheOlderKey)
{
    store({{QStringLiteral("lmAccount"), QStringLiteral(R"({"email":"old"})")}});
    auto prefs = open();
    awaitTask(prefs->saveLmAccount(Json::parse(R"({"email":"new","token":"t"})")));
    EXPECT_EQ(
        credentials->entries().value(QStringLiteral("lmAccount")), QStringLiteral(R"({"email":"new","token":"t"})"));
    EXPECT_FALSE(stored().contains(QStringLiteral("lmAccount")));

    credentials->setWritable(false);
    // Reading logs a failure and goes on, but saving throws, so the caller learns that the account
    // was not stored.
    EXPECT_THROW(awaitTask(prefs->saveLmAccount(Json::object())), CredentialStoreUnavailable);
}

TEST_F(PreferencesTest, AgeSecretKeysPerProfile)
{
    auto prefs = open();
    awaitTask(prefs->saveAgeSecretKey(1, QStringLiteral("AGE-SECRET-KEY-1")));
    awaitTask(prefs->saveAgeSecretKey(2, QStringLiteral("AGE-SECRET-KEY-2")));
    EXPECT_EQ(awaitTask(prefs->getAgeSecretKey(1)), QStringLiteral("AGE-SECRET-KEY-1"));
    EXPECT_EQ(awaitTask(prefs->getAgeSecretKey(2)), QStringLiteral("AGE-SECRET-KEY-2"));
    // An empty key deletes the entry instead of storing an empty text, so one of the two entries
    // remains.
    awaitTask(prefs->saveAgeSecretKey(1, QString()));
    EXPECT_EQ(awaitTask(prefs->getAgeSecretKey(1)), QString());
    EXPECT_EQ(credentials->entries().size(), 1);
    EXPECT_FALSE(exists(file)) << "keys never reach the preferences file";

    credentials->setAvailable(false);
    // An empty result already means that the profile has no key, so a store that cannot be read
    // has to be reported differently.
    EXPECT_THROW(awaitTask(prefs->getAgeSecretKey(2)), CredentialStoreUnavailable);
}

// Values of several kinds are stored first, in the file and among the credentials, including a key
// for profile 9, whose entry depends on the profile id.
TEST_F(PreferencesTest, ClearPreferencesRemovesEveryKeyAndEntry)
{
    auto prefs = open();
    ASSERT_TRUE(awaitTask(prefs->saveConfig(configWithPasswords(QStringLiteral("d"), QStringLiteral("p")))));
    awaitTask(prefs->setVersion());
    awaitTask(prefs->saveLmSimpleMode(false));
    awaitTask(prefs->saveLmAccount(Json::parse(R"({"email":"a"})")));
    awaitTask(prefs->saveAgeSecretKey(9, QStringLiteral("key")));

    awaitTask(prefs->clearPreferences());
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(credentials->entries().isEmpty());
    // These two reads go through the gateway that did the clearing, so nothing may linger in its
    // memory. The last one uses a new gateway and thus the file.
    EXPECT_EQ(awaitTask(prefs->getLmAccount()), Json::object());
    EXPECT_EQ(awaitTask(prefs->getVersion()), 0);
    EXPECT_EQ(awaitTask(open()->getConfigMap()), std::nullopt);
}

TEST_F(PreferencesTest, PreferencesFileIsOwnerOnly)
{
    auto prefs = open();
    awaitTask(prefs->setVersion());
    // Read and write for the owner, nothing for group and others. The folder also needs the
    // execute bit to be entered, hence 0700.
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/data")), 0700);
}

// Every operation waits for the one opening of the store.
TEST_F(PreferencesTest, OperationsWaitForTheSingleOpening)
{
    // A read that did not wait for the opening would give 0, the value for a missing version, so
    // the 1 shows that it waited.
    store({{QStringLiteral("version"), 1}});
    int opens = 0;
    const QString path = file;
    Preferences prefs(
        [&opens, path]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> {
            ++opens;
            // Suspends until the event loop runs the timer, so the opening is still unfinished
            // when both calls below are made.
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            co_return PreferencesFile::open(path);
        },
        credentials);
    // Both tasks are started before either is awaited. QCoro runs a task at once up to its first
    // suspension, so a gateway that opened the store per call would already have counted two
    // openings.
    auto version = prefs.getVersion();
    auto init = prefs.isInit();
    EXPECT_EQ(awaitTask(std::move(version)), 1);
    EXPECT_TRUE(awaitTask(std::move(init)));
    EXPECT_EQ(awaitTask(prefs.getVersion()), 1);
    EXPECT_EQ(opens, 1);
}

} // namespace

/*
 * Checks that a configuration survives saving and loading while its passwords are kept in the
 * credential store and not in the settings file. The file holds a JSON object whose "config" entry
 * is the whole document as text, so the helpers unwrap or wrap it once more. Each call of `open`
 * builds a new gateway, while the file and the credential store stay for the length of a test;
 * what a later gateway loads must therefore have come from those two. Tests either save through a
 * gateway or write an older document straight to the file, then look at both places.
 */
#include "app/common/settings/config_store.h"
#include "app/common/settings/memory_credential_store.h"
#include "app/common/settings/preferences.h"
#include "app/common/settings/preferences_file.h"
#include "tests/support/await_task.h"
#include "tests/support/log_capture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

class ConfigStoreTest : public ::testing::Test
{
protected:
    // A fresh gateway over the same file and credential store, as after a restart.
    std::unique_ptr<Preferences> open()
    {
        // The opener gets its own copy of the path, so it holds no pointer to the fixture.
        const QString path = file;
        return std::make_unique<Preferences>(
            [path]() -> QCoro::Task<std::shared_ptr<PreferencesFile>> { co_return PreferencesFile::open(path); },
            credentials);
    }

    // The text stored under "config".
    QString storedDocument() const
    {
        QFile f(file);
        // A file that can't be opened gives the same empty text as one without the entry, so a
        // check that something is absent from the document needs a check that there is a document.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("config")).toString();
    }

    // Replaces the whole file and bypasses the gateway, so the credential store learns nothing of
    // the passwords in `json`.
    void storeDocument(const char *json) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{QStringLiteral("config"), QString::fromUtf8(json)}}).toJson());
    }

    // All three secrets end in "-pass", so a single search of the document finds whichever leaks.
    // The controller is open because a closed one doesn't keep its secret.
    static Config withPasswords()
    {
        return Config::realFromJson(std::nullopt).copyWith([](Config &c) {
            c.currentProfileId = 11;
            c.davProps = DAVProps{.uri = QStringLiteral("https://dav.example"),
                                  .user = QStringLiteral("me"),
                                  .password = QStringLiteral("dav-pass")};
            c.networkProps.authentication = {
                .enable = true, .username = QStringLiteral("u"), .password = QStringLiteral("proxy-pass")};
            c.patchClashConfig.externalController = ExternalControllerStatus::open;
            c.patchClashConfig.secret = QStringLiteral("controller-pass");
        });
    }

    QTemporaryDir dir;
    // Initialised from `dir`, so it must stay declared after it.
    QString file = dir.path() + QStringLiteral("/shared_preferences.json");
    // Shared with every gateway, so the entries outlive the one that wrote them.
    std::shared_ptr<MemoryCredentialStore> credentials = std::make_shared<MemoryCredentialStore>();
    LogCapture log;
};

TEST_F(ConfigStoreTest, RoundTripKeepsPasswordsOutOfTheDocument)
{
    const Config config = withPasswords();
    // The temporary gateway lives until the end of the full expression, and so until `awaitTask`
    // has returned.
    EXPECT_TRUE(awaitTask(open()->saveConfig(config)));
    EXPECT_FALSE(storedDocument().isEmpty());
    EXPECT_FALSE(storedDocument().contains(QStringLiteral("-pass"))) << storedDocument().toStdString();
    EXPECT_EQ(credentials->entries().value(QStringLiteral("davPassword")), QStringLiteral("dav-pass"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("proxyPassword")), QStringLiteral("proxy-pass"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("controllerSecret")), QStringLiteral("controller-pass"));
    const Json stored = Json::parse(storedDocument().toStdString());
    // The field stays in the document, but empty.
    EXPECT_EQ(stored["patchClashConfig"]["secret"], "");

    // The document has no passwords, so the two are equal only if loading puts them back from the
    // credential store. The empty log then shows that this went without a complaint.
    EXPECT_EQ(awaitTask(loadConfig(*open())), config);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(ConfigStoreTest, NothingStoredGivesTheDefaultDocument)
{
    EXPECT_EQ(awaitTask(loadConfig(*open())), Config::realFromJson(std::nullopt));
}

TEST_F(ConfigStoreTest, PasswordsOfOlderDocumentsMoveToTheCredentialStore)
{
    // Both passwords stand in the document as plain text, and the credential store is still empty.
    storeDocument(R"({"davProps": {"uri": "https://dav.example", "user": "me", "password": "old-dav"},
                      "networkProps": {"authentication": {"enable": true, "username": "u", "password": "old-proxy"}}})");
    // Loading alone does the move: without a call to `saveConfig`, the entries exist afterwards
    // and the file has been rewritten.
    const Config config = awaitTask(loadConfig(*open()));
    EXPECT_EQ(config.davProps->password, QStringLiteral("old-dav"));
    EXPECT_EQ(config.networkProps.authentication.password, QStringLiteral("old-proxy"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("davPassword")), QStringLiteral("old-dav"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("proxyPassword")), QStringLiteral("old-proxy"));
    EXPECT_FALSE(storedDocument().contains(QStringLiteral("old-"))) << "saved again without them";
    // This second load finds no passwords in the file, so an equal result shows that they now come
    // from the credential store.
    EXPECT_EQ(awaitTask(loadConfig(*open())), config);
}

TEST_F(ConfigStoreTest, ASecretOfAnOlderDocumentMovesToTheCredentialStore)
{
    storeDocument(R"({"patchClashConfig": {"externalController": "open", "secret": "abc"}})");
    const Config config = awaitTask(loadConfig(*open()));
    EXPECT_EQ(config.patchClashConfig.secret, QStringLiteral("abc"));
    EXPECT_EQ(credentials->entries().value(QStringLiteral("controllerSecret")), QStringLiteral("abc"));
    EXPECT_EQ(Json::parse(storedDocument().toStdString())["patchClashConfig"]["secret"], "");
    EXPECT_EQ(awaitTask(loadConfig(*open())), config);

    // Closed and saved: the entry goes with the secret.
    auto prefs = open();
    const Config loaded = awaitTask(loadConfig(*prefs));
    // The controller is closed in a copy, which passes through `ensureControllerSecret` before it
    // is saved. The entry that held "abc" until now must then be gone, not left behind with an old
    // value.
    EXPECT_TRUE(awaitTask(prefs->saveConfig(loaded.copyWith([](Config &c) {
        c.patchClashConfig = c.patchClashConfig.copyWith([](PatchClashConfig &p) {
            p.externalController = ExternalControllerStatus::close;
        }).ensureControllerSecret();
    }))));
    EXPECT_FALSE(credentials->entries().contains(QStringLiteral("controllerSecret")));
}

TEST_F(ConfigStoreTest, UnreadableCredentialStoreLeavesPasswordsEmpty)
{
    ASSERT_TRUE(awaitTask(open()->saveConfig(withPasswords())));
    // Switched off only after the save, so the three entries exist but can't be read.
    credentials->setAvailable(false);
    const Config config = awaitTask(loadConfig(*open()));
    EXPECT_EQ(config.davProps->password, QString());
    // Putting the three passwords back by hand gives the saved configuration again, so the failed
    // read cost nothing else.
    EXPECT_EQ(config.copyWith([](Config &c) {
        c.davProps->password = QStringLiteral("dav-pass");
        c.networkProps.authentication.password = QStringLiteral("proxy-pass");
        c.patchClashConfig.secret = QStringLiteral("controller-pass");
    }),
              withPasswords());
    credentials->setAvailable(true);
    // One entry each for the WebDAV, proxy and controller secrets. An empty password after a
    // failed read must not be taken for one that was cleared, or loading would delete them.
    EXPECT_EQ(credentials->entries().size(), 3) << "nothing is removed because a read failed";
}

} // namespace

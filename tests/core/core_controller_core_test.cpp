// The controller against the stand-in core, started as a real child process.

#include "app/common/files/age_secret_key_required.h"
#include "app/common/files/app_path.h"
#include "app/foundation/codec/yaml_loader.h"
#include "app/core/core_controller.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/file_test_support.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace oncoretest {

// Runs a tool to its end and returns its standard output as text. Problems are recorded as test
// failures without stopping, so the caller gets whatever was written.
QString runTool(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    process.write(input);
    // Tells the tool that its input is complete; one that reads to the end of its input would
    // otherwise go on waiting.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A fresh age identity: the secret key and its recipient.
std::pair<QString, QString> ageIdentity()
{
    const QString identity = runTool(QStringLiteral("age-keygen"), {});
    QString secret;
    QString recipient;
    // The recipient stands in a comment line of the output, after a prefix of 14 characters, which
    // mid(14) cuts off. A value whose line is absent stays empty, so the caller has to check.
    for (const QString &line : identity.split(u'\n')) {
        if (line.startsWith(QStringLiteral("AGE-SECRET-KEY-")))
            secret = line.trimmed();
        else if (line.startsWith(QStringLiteral("# public key: ")))
            recipient = line.mid(14).trimmed();
    }
    return {secret, recipient};
}

QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

} // namespace oncoretest

using namespace oncoretest;

// Gives each test a controller with its own running core. If the start is not applied, the fatal
// assertion in SetUp skips the test body, while TearDown still closes the controller.
class CoreControllerOnCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home = awaitTask(appPath().homeDirPath());
        controller = std::make_unique<CoreController>(coretest::standInCore(QStringLiteral("ctl")));
        ASSERT_EQ(awaitTask(controller->start()).outcome, CoreLifecycleOutcome::applied);
    }

    void TearDown() override { awaitTask(controller->close()); }

    // Writes to the path that the app derives from the id, so the controller finds the same file
    // when it is asked for that id.
    QString profile(qint64 id, const QByteArray &content)
    {
        const QString path = awaitTask(appPath().getProfilePath(id));
        filetest::put(path, content);
        return path;
    }

    QString home;
    std::unique_ptr<CoreController> controller;
};

TEST_F(CoreControllerOnCoreTest, InitCopiesOnlyTheMissingGeodata)
{
    // Clears geodata that is already in the home folder, since a file found there would count as
    // present and not be copied.
    for (const QString &name : CoreController::geoDataFileNames())
        ASSERT_TRUE(!QFileInfo::exists(home + u'/' + name) || QFile::remove(home + u'/' + name));
    // The content differs from the bundled file, so an overwrite would show in the comparison
    // below.
    filetest::put(home + QStringLiteral("/GEOIP.dat"), "the user's own");

    EXPECT_TRUE(awaitTask(controller->init(14)));
    EXPECT_TRUE(awaitTask(controller->isInit()));
    for (const QString &name : CoreController::geoDataFileNames()) {
        const QByteArray bundled = CoreController::readBundleAsset(QStringLiteral("assets/data/") + name);
        // Guards the comparison that follows, which would prove little with an empty asset.
        EXPECT_FALSE(bundled.isEmpty()) << name.toStdString();
        EXPECT_EQ(filetest::contentOf(home + u'/' + name), name == u"GEOIP.dat" ? "the user's own" : bundled)
            << name.toStdString();
    }
}

TEST_F(CoreControllerOnCoreTest, AnAgeEncryptedProfileIsStoredDecrypted)
{
    const QByteArray plain = "mixed-port: 7890\nmode: rule\nrules:\n  - MATCH,DIRECT\n";
    const auto [secret, recipient] = ageIdentity();
    ASSERT_FALSE(secret.isEmpty());
    // The -a option asks for ASCII armour, which keeps the encrypted bytes intact on their way
    // through runTool's text result.
    const QByteArray armoured =
        runTool(QStringLiteral("age"), {QStringLiteral("-a"), QStringLiteral("-r"), recipient}, plain).toUtf8();
    const QString path = profile(31, armoured);

    // Without a key the call fails before the file is touched. With the key an empty message means
    // the configuration is valid, and the decrypted text then replaces the armoured one.
    EXPECT_THROW((void)awaitTask(controller->validateProfile(path, QString())), AgeSecretKeyRequiredException);
    EXPECT_EQ(filetest::contentOf(path), armoured);
    EXPECT_EQ(awaitTask(controller->validateProfile(path, secret)), QString());
    EXPECT_EQ(filetest::contentOf(path), plain);
}

TEST_F(CoreControllerOnCoreTest, ARejectedFileOfLinksBecomesAConfigurationOfItsProxies)
{
    const QString path =
        profile(32, "socks5://127.0.0.1:1080#first\nhttp://127.0.0.1:8080#second\n");
    // The core refuses the bare links as a configuration; that refusal is what leads
    // validateProfile to try converting them.
    EXPECT_NE(awaitTask(controller->validateConfig(path)), QString());

    const QString message = awaitTask(controller->validateProfile(path, QString()));
    // The profile has been rewritten by now, so the message returned must be the verdict on the
    // new file, not the one on the links.
    EXPECT_EQ(message, awaitTask(controller->validateConfig(path)));
    const Json rewritten = loadPlainYamlUtf8(filetest::contentOf(path));
    EXPECT_EQ(keysOf(rewritten), QStringList{"proxies"});
    ASSERT_EQ(rewritten["proxies"].size(), 2u);
    // The names come from the part of each link after the "#", in the order of the lines.
    EXPECT_EQ(rewritten["proxies"][0]["name"], "first");
    EXPECT_EQ(rewritten["proxies"][1]["name"], "second");
}

TEST_F(CoreControllerOnCoreTest, ARejectedConfigurationIsLeftWholeWithTheCoresMessage)
{
    // The core could read the proxy out of it; the groups and rules would go.
    const QByteArray refused = "proxies:\n  - {name: node, type: socks5, server: 127.0.0.1, port: 1080}\n"
                               "proxy-groups:\n  - {name: G, type: select, proxies: [node, Missing]}\n"
                               "rules:\n  - MATCH,G\n";
    const QString path = profile(34, refused);
    const QString verdict = awaitTask(controller->validateConfig(path));
    ASSERT_NE(verdict, QString());

    // The same message must come back and the bytes must be unchanged: a text that is already a
    // configuration is not reduced to its proxies.
    EXPECT_EQ(awaitTask(controller->validateProfile(path, QString())), verdict);
    EXPECT_EQ(filetest::contentOf(path), refused);
}

TEST_F(CoreControllerOnCoreTest, ConfigurationsAreReadBackWithRulesUnderRules)
{
    (void)profile(33, "mixed-port: 7890\nrules:\n  - DOMAIN,example.com,DIRECT\n  - MATCH,DIRECT\n");
    const Json config = awaitTask(controller->getConfig(33)).json();
    // The rules have to arrive under one key: a leftover "rule" beside "rules" would mean they
    // were copied and not moved.
    EXPECT_FALSE(config.contains("rule"));
    EXPECT_EQ(config["rules"], Json::parse(R"(["DOMAIN,example.com,DIRECT","MATCH,DIRECT"])"));
    EXPECT_EQ(config["mixed-port"], 7890);
}

TEST_F(CoreControllerOnCoreTest, TextsAreValidatedThroughATemporaryFileThatGoes)
{
    const QString temporary = awaitTask(appPath().tempPath());
    // Hidden entries are listed too, so a temporary file with a leading dot would not go
    // unnoticed.
    const QStringList before = QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(awaitTask(controller->validateConfigWithData(QStringLiteral("mixed-port: 7890\n"))), QString());
    // The unclosed list makes the text invalid, so the cleanup is checked for a refused text as
    // well as for an accepted one.
    EXPECT_NE(awaitTask(controller->validateConfigWithData(QStringLiteral("mixed-port: [unclosed\n"))), QString());
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

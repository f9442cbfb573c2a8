/*
 * Tests the controller without a core process: a fake handler records requests as text lines and
 * gives back the answers or failures that a test queued beforehand. A test queues its answers,
 * awaits a controller method and then compares the outcome, the recorded lines and the files on
 * disk. Answers are used in the order they were queued, so they must match the order of the
 * controller's calls. A hook on the fake lets a test look at files while a call is under way, when
 * temporary files still exist.
 */
#include "app/common/files/age_secret_key_required.h"
#include "app/common/files/app_path.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/tasks/background_tasks.h"
#include "app/core/completion.h"
#include "app/core/core_controller.h"
#include "tests/core/core_test_support.h"
#include "tests/core/fake_core_handler.h"
#include "tests/support/file_test_support.h"

#include <QDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using coretest::FakeCoreHandler;
using coretest::LevelLog;

namespace controllertest {

// The body is never decrypted here: the fake core answers a decryption with queued text, so it is
// the armour lines that count.
const QByteArray ageArmour = QByteArrayLiteral("-----BEGIN AGE ENCRYPTED FILE-----\nYWdl\n-----END AGE ENCRYPTED FILE-----\n");

QString homeFolder()
{
    return awaitTask(appPath().homeDirPath());
}

// The names in a folder, sorted.
QStringList namesIn(const QString &folder)
{
    // Hidden names are included so that leftover temporary files show, and sorting lets the result
    // be compared with a fixed list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The file path a call line sends as its text argument.
QString pathArgument(const QString &line)
{
    // Takes the text between the first two quotes: `getConfig "/h/config.yaml" default object`
    // gives /h/config.yaml. It suits calls whose argument is a single string; for an object it
    // would return the first key.
    const qsizetype start = line.indexOf(u'"') + 1;
    return line.mid(start, line.indexOf(u'"', start) - start);
}

} // namespace controllertest

using namespace controllertest;

// The fake is passed to the controller twice, so it receives both the method calls and the
// lifecycle requests. It and the list of missing assets are declared before the controller, whose
// asset reader looks into that list on each read and so sees names a test adds later.
class CoreControllerTest : public ::testing::Test
{
protected:
    // Assets are "asset of <name>", except those in `missingAssets`.
    std::shared_ptr<FakeCoreHandler> core = std::make_shared<FakeCoreHandler>();
    QStringList missingAssets;
    CoreController controller{core, core, [this](const QString &name) {
                                  if (missingAssets.contains(name))
                                      throw MessageException(QStringLiteral("no asset ") + name);
                                  return QByteArray("asset of ") + name.toUtf8();
                              }};
};

TEST_F(CoreControllerTest, EmptyListsAreAnsweredWithoutACall)
{
    EXPECT_TRUE(awaitTask(controller.validateProxies({})).isEmpty());
    EXPECT_TRUE(awaitTask(controller.validateFilters({})).isEmpty());
    EXPECT_TRUE(awaitTask(controller.encodeShareLinks({})).isEmpty());
    EXPECT_TRUE(awaitTask(controller.decodeShareLinks({})).isEmpty());
    // Checked before an answer is queued: a call sent for an empty list would have left a line
    // here.
    EXPECT_TRUE(core->sent.isEmpty()) << core->sent.join(u'\n').toStdString();

    core->answer(R"(["bad"])");
    EXPECT_EQ(awaitTask(controller.validateFilters({QStringLiteral("(")})), QList<QString>{QStringLiteral("bad")});
    // A line holds the method, its argument as JSON, the timeout and the expected kind of result,
    // so this one comparison covers all four.
    EXPECT_EQ(core->sent, QStringList{R"(validateFilters ["("] default list)"});
}

TEST_F(CoreControllerTest, OperationsForwardToTheirCoreMethod)
{
    // A row pairs one controller method with the exact line it must send. The last three calls are
    // not awaited, so their line has to be recorded by the time the method returns.
    const struct
    {
        std::function<void(CoreController &)> call;
        QString sent;
    } cases[] = {
        {[](auto &c) { awaitTask(c.resetConnections()); }, "resetConnections null default boolean"},
        {[](auto &c) { awaitTask(c.closeConnections()); }, "closeConnections null default boolean"},
        {[](auto &c) { awaitTask(c.closeConnection("c1")); }, R"(closeConnection "c1" default boolean)"},
        {[](auto &c) { awaitTask(c.requestGc()); }, "forceGc null default boolean"},
        {[](auto &c) { awaitTask(c.crash()); }, "crash null default boolean"},
        {[](auto &c) { EXPECT_FALSE(awaitTask(c.getDelay("U", "P"))); }, R"(asyncTestDelay {"proxy-name":"P","timeout":8000,"test-url":"U"} 30000 object)"},
        {[](auto &c) { c.resetTraffic(); }, "resetTraffic null default any"},
        {[](auto &c) { c.startLog(); }, "startLog null default any"},
        {[](auto &c) { c.stopLog(); }, "stopLog null default any"},
    };
    for (const auto &c : cases) {
        // Emptied for each row, because the comparison expects a single line.
        core->sent.clear();
        // Unanswered here: the operations that ignore the core's bool just
        // end, and a delay test gives none.
        c.call(controller);
        EXPECT_EQ(core->sent, QStringList{c.sent});
    }

    awaitTask(controller.start());
    awaitTask(controller.restart());
    awaitTask(controller.close());
    // Lifecycle requests are kept in a list of their own, apart from the method calls in `sent`.
    EXPECT_EQ(core->lifecycleRequests, (QStringList{"start", "restart", "close"}));
}

TEST_F(CoreControllerTest, InitPreparesTheHomeFolderAndItsGeodataFirst)
{
    const QString home = homeFolder();
    // Removes the folder as a whole, so init has to create it with its permissions as well as fill
    // it.
    ASSERT_TRUE(QDir(home).removeRecursively());
    core->answer("true");
    EXPECT_TRUE(awaitTask(controller.init(14)));
    EXPECT_EQ(core->sent, QStringList{QStringLiteral(R"(initClash {"home-dir":"%1","version":14} default boolean)").arg(home)});
    // Access for the owner alone, which has to hold for a newly created folder.
    EXPECT_EQ(filetest::modeOf(home), 0700);
    for (const QString &name : CoreController::geoDataFileNames())
        EXPECT_EQ(filetest::contentOf(home + u'/' + name), "asset of assets/data/" + name.toUtf8());
    // Lists the folder completely, so a temporary file left by the copying would fail here.
    EXPECT_EQ(namesIn(home), (QStringList{"ASN.mmdb", "GEOIP.dat", "GEOIP.metadb", "GEOSITE.dat"}));
}

TEST_F(CoreControllerTest, AGeodataFailureIsLoggedAndRaisedBeforeAnyCall)
{
    const QString home = homeFolder();
    ASSERT_TRUE(QDir(home).removeRecursively());
    // The names come with their asset folder, exactly as the reader is asked for them.
    missingAssets = QStringList{QStringLiteral("assets/data/GEOSITE.dat")};
    LevelLog log;
    EXPECT_THROW((void)awaitTask(controller.init(14)), MessageException);
    EXPECT_EQ(log.matching(QStringLiteral("Failed to initialize geo data")),
              QStringList{"error: [APP] Failed to initialize geo data: no asset assets/data/GEOSITE.dat"});
    // The error ends init before initClash is sent, so the core is never started on an incomplete
    // folder.
    EXPECT_TRUE(core->sent.isEmpty());
    // What was written before the failure stays; nothing half-written.
    EXPECT_EQ(namesIn(home), (QStringList{"GEOIP.dat", "GEOIP.metadb"}));
}

TEST_F(CoreControllerTest, ConfigurationsComeBackWithTheirRulesUnderRules)
{
    const QString home = homeFolder();
    // The first answer carries "rule", which must come back as "rules" with its content. The
    // second has no rules, and the result still holds the key, with null, so readers find it
    // either way.
    const struct
    {
        std::function<QCoro::Task<JsonMap>(CoreController &)> read;
        const char *answer;
        QString path;
        QString result;
    } cases[] = {
        {[](auto &c) { return c.getConfig(5); }, R"({"mode":"rule","rule":["MATCH,DIRECT"]})", home + "/profiles/5.yaml",
         "{mode: rule, rules: [MATCH,DIRECT]}"},
        {[](auto &c) { return c.getAppliedConfig(); }, R"({"mode":"rule"})", home + "/config.yaml", "{mode: rule, rules: null}"},
    };
    for (const auto &c : cases) {
        core->sent.clear();
        core->answer(c.answer);
        EXPECT_EQ(awaitTask(c.read(controller)).toString(), c.result);
        EXPECT_EQ(core->sent, QStringList{QStringLiteral(R"(getConfig "%1" default object)").arg(c.path)});
    }
    // No answer is queued for this call. The controller reports the absent result as an error of
    // its own instead of returning an empty map.
    EXPECT_EQ(coretest::outcomeOf(controller.getAppliedConfig(), [](const JsonMap &m) { return m.toString(); }),
              QStringLiteral("CoreMethodException(empty_result, Core returned an empty config result, null)"));
}

TEST_F(CoreControllerTest, ValidatingAProfileConvertsOnlyShareLinksAndOtherwiseKeepsTheFile)
{
    const QString path = homeFolder() + QStringLiteral("/profiles/9.yaml");
    // `answers` queues the fake's replies before the call, and `methods` names the calls expected
    // in order. The outcome is the returned message in quotes or the name of the exception, so an
    // empty message, `""`, cannot be confused with no outcome.
    const struct
    {
        const char *label;
        QByteArray content;
        QString key;
        std::function<void(FakeCoreHandler &)> answers;
        QString outcome;
        QStringList methods;
    } cases[] = {
        {"valid", "mode: rule\n", "", [](auto &f) { f.answer(R"("")"); }, R"("")", {"validateConfig"}},
        {"links without proxies in them", "socks5://h#a\n\nss://x#b\n", "",
         [](auto &f) {
             // The first reply refuses the file, which leads to the conversion. The second gives
             // no proxies, so there is nothing to write and the first message stands.
             f.answer(R"("not a configuration")");
             f.answer("[]");
         },
         R"("not a configuration")", {"validateConfig", "convertProxies"}},
        {"links in Base64, unpadded and wrapped, conversion failed", "c29ja3M1Oi8vaDox\nI2E", "",
         [](auto &f) {
             // A failure while converting is not passed on: the caller gets the message of the
             // first check, as if no conversion had been tried.
             f.answer(R"("not a configuration")");
             f.fail(coretest::transportFailure());
         },
         R"("not a configuration")", {"validateConfig", "convertProxies"}},
        {"a configuration the core refuses", "proxies:\n  - {name: a, type: socks5, server: h, port: 1}\nrules: [MATCH,x]\n",
         "", [](auto &f) { f.answer(R"("rule 0: proxy x not found")"); }, R"("rule 0: proxy x not found")",
         {"validateConfig"}},
        {"a configuration that is no YAML", "proxies:\n  - {name: a, type: socks5\n", "",
         [](auto &f) { f.answer(R"("yaml: line 3")"); }, R"("yaml: line 3")", {"validateConfig"}},
        {"links among other lines", "# my nodes\nsocks5://h:1#a\n", "",
         [](auto &f) { f.answer(R"("not a mapping")"); }, R"("not a mapping")", {"validateConfig"}},
        {"one word", "nonsense", "", [](auto &f) { f.answer(R"("not a mapping")"); }, R"("not a mapping")",
         {"validateConfig"}},
        {"encrypted without a key", ageArmour, "", [](auto &) {}, "AgeSecretKeyRequiredException", {}},
        {"decrypted to nothing", ageArmour, "AGE-SECRET-KEY-1X", [](auto &f) { f.answer(R"("")"); }, "MessageException",
         {"decryptConfig"}},
    };
    for (const auto &c : cases) {
        filetest::put(path, c.content);
        core->sent.clear();
        c.answers(*core);
        QString outcome;
        try {
            outcome = u'"' + awaitTask(controller.validateProfile(path, c.key)) + u'"';
        } catch (const AgeSecretKeyRequiredException &) {
            outcome = QStringLiteral("AgeSecretKeyRequiredException");
        } catch (const MessageException &) {
            outcome = QStringLiteral("MessageException");
        }
        EXPECT_EQ(outcome, c.outcome) << c.label;
        QStringList methods;
        // Keeps the first word of a line, the method name, since the arguments are not compared in
        // this test.
        for (const QString &line : core->sent)
            methods.append(line.section(u' ', 0, 0));
        EXPECT_EQ(methods, c.methods) << c.label;
        // Holds for rows that throw as well: neither a missing key nor an empty decryption may
        // cost the user the stored profile.
        EXPECT_EQ(filetest::contentOf(path), c.content) << c.label;
    }
    // No temporary file of a rewrite is left beside it.
    EXPECT_EQ(namesIn(homeFolder() + QStringLiteral("/profiles")).filter(QStringLiteral("9.yaml")), QStringList{"9.yaml"});
}

// The decrypted text of an encrypted profile is on disk only in a private
// temporary file while the core checks it, and only an accepted text takes
// the place of the encrypted one.
TEST_F(CoreControllerTest, AnEncryptedProfileIsCheckedDecryptedOnlyInAPrivateFileThatGoes)
{
    const QString path = homeFolder() + QStringLiteral("/profiles/10.yaml");
    const QString temporary = awaitTask(appPath().tempPath());
    const QStringList before = namesIn(temporary);
    // The expected file is made with the YAML encoder, so the test does not depend on how the text
    // is laid out.
    const QByteArray converted =
        awaitTask(encodeYamlTask(Json{{"proxies", Json::parse(R"([{"name":"a","type":"socks5","server":"h","port":1}])")}}))
            .toUtf8();
    const struct
    {
        const char *label;
        std::function<void(FakeCoreHandler &)> answers;
        QString outcome;
        // What the profile file must hold afterwards: the armoured text unless the core accepted
        // the decrypted or converted one.
        QByteArray stored;
    } cases[] = {
        {"accepted",
         [](auto &f) {
             // Two replies, in call order: the decrypted text, then the empty message that accepts
             // it.
             f.answer(R"("mode: rule\n")");
             f.answer(R"("")");
         },
         R"("")", "mode: rule\n"},
        {"refused",
         [](auto &f) {
             // The decrypted text is neither a configuration nor a list of links, so no conversion
             // is asked for and two replies are enough.
             f.answer(R"("nonsense")");
             f.answer(R"("not a mapping")");
         },
         R"("not a mapping")", ageArmour},
        {"links refused again once converted",
         [](auto &f) {
             // Four replies, in call order: the decrypted links, the refusal of those links, the
             // proxies converted from them, and the verdict on the configuration built from the
             // proxies. A refusal at the end brings back the newer message and leaves the
             // encrypted file in place.
             f.answer(R"("socks5://h:1#a\n")");
             f.answer(R"("not a configuration")");
             f.answer(R"([{"name":"a","type":"socks5","server":"h","port":1}])");
             f.answer(R"("still refused")");
         },
         R"("still refused")", ageArmour},
        {"links accepted once converted",
         [](auto &f) {
             // The same four steps with an accepting verdict, which is when the converted
             // configuration replaces the encrypted profile.
             f.answer(R"("socks5://h:1#a\n")");
             f.answer(R"("not a configuration")");
             f.answer(R"([{"name":"a","type":"socks5","server":"h","port":1}])");
             f.answer(R"("")");
         },
         R"("")", converted},
        {"the check failed",
         [](auto &f) {
             f.answer(R"("mode: rule\n")");
             // Unlike a failed conversion, a failed check is passed on as an exception, because
             // there is no verdict to return.
             f.fail(coretest::transportFailure());
         },
         "CoreMethodException(transport_error, Core transport failed, null)", ageArmour},
        {"the decryption failed", [](auto &f) { f.fail(coretest::transportFailure()); },
         "CoreMethodException(transport_error, Core transport failed, null)", ageArmour},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        filetest::put(path, ageArmour);
        core->sent.clear();
        QStringList checked;
        // Runs during the call, the one moment at which the temporary file can be inspected. Its
        // line is already recorded by then, so the path is read from the last entry. A new hook is
        // set for each row because it refers to that row's `checked` list.
        core->onCall = [&](CoreMethod method) {
            if (method != CoreMethod::validateConfig)
                return;
            const QString file = pathArgument(core->sent.last());
            checked.append(QFileInfo(file).absolutePath());
            // The file holds the decrypted profile, so nobody but the owner may read it.
            EXPECT_EQ(filetest::modeOf(file), 0600);
            EXPECT_EQ(filetest::contentOf(path), ageArmour) << "the profile stays encrypted while it is checked";
        };
        c.answers(*core);
        EXPECT_EQ(coretest::outcomeOf(controller.validateProfile(path, QStringLiteral("AGE-SECRET-KEY-1X")),
                                      [](const QString &m) { return u'"' + m + u'"'; }),
                  c.outcome);
        // Rows with a conversion are checked twice, and both files must lie in the temporary
        // folder. When the decryption fails no check takes place, and the loop has nothing to
        // compare.
        for (const QString &folder : checked)
            EXPECT_EQ(folder, temporary);
        EXPECT_EQ(filetest::contentOf(path), c.stored);
        // Compared after failures too, so the temporary file has to go on every way out of the
        // validation.
        EXPECT_EQ(namesIn(temporary), before);
    }
    // The hook refers to variables of this test, while the fake belongs to the fixture and
    // outlives them.
    core->onCall = {};
}

TEST_F(CoreControllerTest, AValidatedTextLeavesNoTemporaryFile)
{
    const QString temporary = awaitTask(appPath().tempPath());
    const QStringList before = namesIn(temporary);
    const struct
    {
        // Null stands for a normal answer; otherwise the call fails with this exception.
        std::exception_ptr failure;
        QString outcome;
    } cases[] = {
        {nullptr, R"("line 1: bad")"},
        {coretest::transportFailure(), "CoreMethodException(transport_error, Core transport failed, null)"},
    };
    for (const auto &c : cases) {
        // Filled inside the hook and compared after the call. If no call were made, the text would
        // stay empty and the comparison would fail.
        QByteArray seen;
        int mode = 0;
        core->onCall = [&](CoreMethod) {
            const QString file = pathArgument(core->sent.last());
            seen = filetest::contentOf(file);
            mode = filetest::modeOf(file);
            EXPECT_EQ(QFileInfo(file).absolutePath(), temporary);
        };
        if (c.failure)
            core->fail(c.failure);
        else
            core->answer(R"("line 1: bad")");
        EXPECT_EQ(coretest::outcomeOf(controller.validateConfigWithData(QStringLiteral("mode: rule\n")),
                                      [](const QString &m) { return u'"' + m + u'"'; }),
                  c.outcome);
        // The core must find the text on disk unchanged and complete at the time of the call,
        // since a path is all it is sent.
        EXPECT_EQ(seen, "mode: rule\n");
        EXPECT_EQ(mode, 0600);
        EXPECT_EQ(namesIn(temporary), before);
    }
}

TEST_F(CoreControllerTest, ASideJobRunsAlongsideTheSetupCall)
{
    SetupParams params;
    params.testUrl = QStringLiteral("u");

    // Started once the call is out; the operation waits for both.
    QStringList sentWhenStarted;
    // Keeps the side job open until the test completes it, which makes the overlap with the setup
    // call visible.
    Completion<> release;
    CoreController::SideJob waiting = [&]() -> QCoro::Task<> {
        sentWhenStarted = core->sent;
        co_await release.wait();
    };
    // Queued beforehand, so the setup call itself is answered at once and only the side job can
    // hold the operation back.
    core->answer(R"("")");
    auto setup = controller.setupConfig(params, waiting);
    // One line was recorded when the side job began: the setup call had gone out before it, and
    // nothing else had.
    EXPECT_EQ(sentWhenStarted.size(), 1);
    EXPECT_FALSE(setup.isReady());
    release.complete();
    EXPECT_EQ(awaitTask(std::move(setup)), QString());

    // A failure of either fails the operation.
    const auto show = [](const QString &m) { return u'"' + m + u'"'; };
    CoreController::SideJob failing = []() -> QCoro::Task<> {
        throw MessageException(QStringLiteral("side job failed"));
        // Never reached, but it makes the lambda a coroutine, so the exception is stored in its
        // task and not thrown at the call.
        co_return;
    };
    // The core accepts the setup, so the failure below can only come from the side job.
    core->answer(R"("")");
    EXPECT_EQ(coretest::outcomeOf(controller.setupConfig(params, failing), show),
              QStringLiteral("failed: side job failed"));
    bool sideRan = false;
    CoreController::SideJob fine = [&]() -> QCoro::Task<> {
        sideRan = true;
        co_return;
    };
    core->fail(coretest::transportFailure());
    EXPECT_EQ(coretest::outcomeOf(controller.setupConfig(params, fine), show),
              QStringLiteral("CoreMethodException(transport_error, Core transport failed, null)"));
    // The failing core call does not keep the side job from running; an operation that waited for
    // the call first could have skipped it.
    EXPECT_TRUE(sideRan);
}

TEST_F(CoreControllerTest, GroupsAreBuiltFromTheCoresProxies)
{
    // The core gives the members as b, a. Sorting by name must turn them into a, b, and a and b
    // themselves, which are proxies, must not become groups.
    core->answer(R"({"proxies": {"b": {"name": "b", "type": "Http"}, "a": {"name": "a", "type": "Http"},
                                 "G": {"name": "G", "type": "Selector", "all": ["b", "a"]}},
                    "all": ["a", "b", "G"]})");
    const QList<Group> groups =
        awaitTask(controller.getProxiesGroups(QStringLiteral("http://t"), {}, {}, ProxiesSortType::name));
    // The request carries no sort type or test URL, so the order of the members is worked out on
    // this side of the call.
    EXPECT_EQ(core->sent, QStringList{"getProxies null default object"});
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().name, QStringLiteral("G"));
    ASSERT_EQ(groups.first().all.size(), 2);
    EXPECT_EQ(groups.first().all.first().name, QStringLiteral("a"));
}

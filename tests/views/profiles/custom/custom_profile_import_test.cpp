// Import into a custom profile: a Clash configuration served by a real HTTP
// server on 127.0.0.1 (plain and gzip-compressed) or read from a picked
// file, the question before it replaces what the profile holds, and the
// failures, each shown to the user.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/widgets/feedback/loading.h"

#include "app/common/system/picker.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/scaffold/scaffold.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"

namespace customprofileimporttest {

using namespace customprofiletest;

// A test stores a profile, opens its page and starts an import by URL or from a file, then looks
// at what came of it. `answers` replies to the page's dialogs in the order they are asked, the URL
// first, and PreparedFiles stands in for the system's file dialog. The outcome is read from the
// database, from the bytes and import count kept by `profiles`, and from the messages and notices
// in `recordingDialogs`. The tests count on this configuration holding one group, "Choice", and
// two rules with MATCH last.
const QByteArray kConfig = "proxies:\n"
                           "  - {name: up, type: http, server: 127.0.0.1, port: 8080}\n"
                           "proxy-groups:\n"
                           "  - {name: Choice, type: select, proxies: [up, DIRECT]}\n"
                           "rules:\n"
                           "  - DOMAIN-SUFFIX,example.com,DIRECT\n"
                           "  - MATCH,Choice\n";

// Picks the prepared file, or fails as a broken dialog would.
class PreparedFiles final : public FilePickerService
{
public:
    // The flag is looked at on every call, so one test can let the dialog fail first and then pick
    // a file through the same service.
    QCoro::Task<std::optional<PickedFile>> pickFile() override
    {
        if (fail)
            throw MessageException(QStringLiteral("The file dialog is not available"));
        co_return file;
    }
    // The import asks only for pickFile; the other two return no result so that the interface is
    // complete.
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::nullopt; }

    // While this is unset, pickFile returns no file and no error.
    std::optional<PickedFile> file;
    bool fail = false;
};

class CustomProfileImportTest : public CustomProfileTest
{
protected:
    static constexpr qint64 kId = 51;

    // The server has to listen before a test asks it for a URL. A fatal failure here makes
    // GoogleTest skip the test body, so no import runs against a server that is not there.
    void SetUp() override
    {
        CustomProfileTest::SetUp();
        ASSERT_TRUE(server.start());
        picker().setService(files);
    }
    // The prepared service is taken out of the picker before the base fixture is torn down, so
    // that it does not stay in place for a later test.
    void TearDown() override
    {
        picker().setService({});
        CustomProfileTest::TearDown();
    }

    // Runs the URL import of the open page with `path` of the server to its
    // end: the URL dialog is answered with it, the questions after it with
    // `then`.
    void importFrom(const QString &path, const QList<std::any> &then = {})
    {
        // Order matters: the first dialog takes the URL and the following ones take `then` in
        // turn. With {false}, the question about replacing the content is answered with Cancel.
        answers->answers = QList<std::any>{server.url(path)} + then;
        awaitTask(view->importFromUrl());
        drain();
        settle();
    }
    // The button counts as enabled when it has a handler to call.
    [[nodiscard]] bool importEnabled() const { return view->importButton()->hasOnPressed(); }
    [[nodiscard]] QStringList dialogTitles() const
    {
        QStringList titles;
        for (const testsupport::DialogAnswers::Asked &dialog : answers->asked())
            titles.append(dialog.title);
        return titles;
    }

    // The handler runs only when a request arrives, by which time the whole fixture is built, so
    // it may read holdNext although that is declared further down.
    TestHttpServer server{[this](const ReceivedRequest &request) { return reply(request); }};
    std::shared_ptr<PreparedFiles> files = std::make_shared<PreparedFiles>();
    bool holdNext = false;

private:
    TestReply reply(const ReceivedRequest &request)
    {
        // Checked before the path, so any request is held whatever it asks for. The flag is not
        // cleared here: requests go on being held until the test resets it. A held request is
        // answered later through answerHeld.
        if (holdNext)
            return TestReply{.hold = true};
        if (request.target == "/plain.yaml")
            return TestReply{.body = kConfig};
        // The same bytes as the plain path, only compressed, so both must lead to the same stored
        // rules and groups.
        if (request.target == "/gzip.yaml")
            return TestReply{.body = gzipOf(kConfig)};
        if (request.target == "/empty")
            return TestReply{.status = 204};
        return TestReply{.status = 404};
    }
};

TEST_F(CustomProfileImportTest, AnEmptyProfileTakesTheFileWithoutAsking)
{
    for (const QString &path : {QStringLiteral("/plain.yaml"), QStringLiteral("/gzip.yaml")}) {
        SCOPED_TRACE(path.toStdString());
        storeCustom(customProfile(kId, QStringLiteral("Fresh")));
        openPage(kId);
        importFrom(path);
        EXPECT_EQ(dialogTitles(), QStringList{QStringLiteral("Import from URL")}) << "only the URL is asked";
        EXPECT_EQ(answers->open(), nullptr);
        const QList<Rule> rules = storedRules(kId);
        ASSERT_EQ(rules.size(), 2);
        EXPECT_EQ(rules.last().ruleAction, RuleAction::MATCH);
        const QList<ProxyGroup> groups = storedGroups(kId);
        ASSERT_EQ(groups.size(), 1);
        EXPECT_EQ(groups.first().name, QStringLiteral("Choice"));
        // The page is closed before its data goes. The rules are deleted by id and then the
        // profile, so that the second path starts from an empty profile under the same id.
        closeScene();
        for (const Rule &rule : rules)
            awaitTask(RulesDao(db()).delRules({rule.id}));
        awaitTask(ProfilesDao(db(), keys).remove(kId));
    }
}

TEST_F(CustomProfileImportTest, AProfileWithContentAsksFirstAndItsNameDoesNotCount)
{
    // One override key is enough to make the profile count as holding something, without any group
    // or rule.
    Profile withDns = customProfile(kId, QStringLiteral("With DNS"));
    withDns.overrides.dnsOverrideKeys.insert(DnsOverrideKey::enable);
    storeCustom(withDns);
    openPage(kId);
    importFrom(QStringLiteral("/plain.yaml"), {false});
    // The URL and the question; the second entry is read below, so the size has to hold first.
    ASSERT_EQ(answers->asked().size(), 2);
    EXPECT_EQ(answers->asked().at(1).text,
              QStringLiteral("Importing replaces the proxy groups, rules and settings this profile has now"));
    EXPECT_TRUE(storedRules(kId).isEmpty()) << "Cancel imports nothing";
    EXPECT_EQ(profiles->imports, 0);
    closeScene();

    // Renamed by hand, otherwise empty: nothing to ask about.
    awaitTask(ProfilesDao(db(), keys).put(customProfile(kId, QStringLiteral("Named by hand"))));
    openPage(kId);
    importFrom(QStringLiteral("/plain.yaml"));
    EXPECT_EQ(answers->asked().size(), 1) << "only the URL is asked";
    EXPECT_EQ(answers->open(), nullptr);
    EXPECT_EQ(storedRules(kId).size(), 2);
}

TEST_F(CustomProfileImportTest, AnAnswerWithoutABodyIsReadAsZeroBytes)
{
    storeCustom(customProfile(kId, QStringLiteral("Fresh")));
    openPage(kId);
    importFrom(QStringLiteral("/empty"));
    // A 204 has no body, yet the import still goes on to read it, once and with zero bytes,
    // instead of stopping at the download.
    ASSERT_EQ(profiles->read.size(), 1);
    EXPECT_TRUE(profiles->read.first().isEmpty());
    // The failure is the import action's to show, through the dialogs of
    // the state layer.
    ASSERT_EQ(recordingDialogs->messages().size(), 1);
    EXPECT_EQ(recordingDialogs->messages().first().title, QStringLiteral("Import"));
    EXPECT_FALSE(recordingDialogs->messages().first().text.isEmpty());
    // The loading line must go after a failure as well, or the page would look busy for good.
    EXPECT_FALSE((view->scaffold()->loadingLine() != nullptr));
}

TEST_F(CustomProfileImportTest, ImportWaitsForReadinessAndForTheRunningImport)
{
    storeCustom(customProfile(kId, QStringLiteral("Fresh")));
    // Opened without waiting for the page to be ready, so that the state before readiness can be
    // seen at all.
    openPage(kId, false, false);
    EXPECT_FALSE(view->isReady());
    EXPECT_FALSE(importEnabled()) << "disabled until the page is ready";
    settleUntil([&] { return view->isReady(); });
    EXPECT_TRUE(importEnabled());

    holdNext = true;
    answers->answers = {server.url(QStringLiteral("/plain.yaml"))};
    // Spawned, because the server holds the answer: awaiting the import here would block before
    // answerHeld is reached.
    cells::spawn(view->importFromUrl(), QStringLiteral("import"));
    // Once the server has seen the request, the import is certain to be under way, and the checks
    // below do not depend on timing.
    settleUntil([&] { return server.requests().size() == 1; });
    EXPECT_TRUE(view->isImporting());
    EXPECT_TRUE((view->scaffold()->loadingLine() != nullptr));
    EXPECT_FALSE(importEnabled()) << "disabled while the answer is awaited";

    // Index 0 is the first request. Its answer lets the spawned import run to its end, which the
    // next line waits for.
    ASSERT_TRUE(server.answerHeld(0, TestReply{.body = kConfig}));
    settleUntil([&] { return !view->isImporting(); });
    EXPECT_TRUE(importEnabled());
    EXPECT_FALSE((view->scaffold()->loadingLine() != nullptr));
}

TEST_F(CustomProfileImportTest, FailuresAreShown)
{
    storeCustom(customProfile(kId, QStringLiteral("Fresh")));
    openPage(kId);

    // A file dialog that fails: an error notice, nothing read.
    files->fail = true;
    awaitTask(view->importFromFile());
    // A failing file dialog is reported as a notice, while a failing import further down opens a
    // message dialog; the two are recorded in separate lists.
    ASSERT_EQ(recordingDialogs->notices().size(), 1);
    EXPECT_EQ(recordingDialogs->notices().first().level, MessageLevel::error);
    EXPECT_TRUE(profiles->read.isEmpty());
    EXPECT_FALSE(view->isImporting());

    // A picked file is read.
    files->fail = false;
    const QString path = dir.filePath(QStringLiteral("picked.yaml"));
    filetest::put(path, kConfig);
    files->file = PickedFile{.name = QStringLiteral("picked.yaml"), .path = path};
    // The store fails after the file was read: the "Import" dialog with its
    // text, and the loading line goes.
    profiles->failImport = true;
    awaitTask(view->importFromFile());
    ASSERT_EQ(profiles->read.size(), 1);
    EXPECT_EQ(profiles->read.first(), kConfig);
    // The attempt is counted although it failed, which shows that the failure came from storing
    // and not from reading the file.
    EXPECT_EQ(profiles->imports, 1);
    ASSERT_EQ(recordingDialogs->messages().size(), 1);
    EXPECT_EQ(recordingDialogs->messages().first().title, QStringLiteral("Import"));
    EXPECT_EQ(recordingDialogs->messages().first().text, QStringLiteral("The import could not be stored"));
    // A file import has no URL to ask for, and the empty profile leaves nothing to confirm.
    EXPECT_TRUE(answers->asked().isEmpty());
    EXPECT_FALSE((view->scaffold()->loadingLine() != nullptr));
    EXPECT_TRUE(importEnabled());
}

} // namespace customprofileimporttest

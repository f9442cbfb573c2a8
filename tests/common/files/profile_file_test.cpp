/*
 * Checks how profile content travels from a download or from given bytes, through a validator,
 * into the profile's file. A test sets the reply of a local HTTP server or passes bytes itself,
 * runs the operation with a fake validator, then looks at the outcome, the stored file and the
 * calls the validator recorded. The validator works on a temporary file: an empty answer accepts
 * it, and any change it made to the file is kept. A refusal, an exception or a failed download
 * must leave the old file as it was and no temporary file behind.
 */
#include "app/common/files/app_path.h"
#include "app/common/files/file_ops.h"
#include "app/foundation/base/message_exception.h"
#include "app/common/files/profile_file.h"
#include "app/common/net/network_errors.h"
#include "app/common/net/request.h"
#include "tests/support/file_test_support.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/log_capture.h"

#include <QDir>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <gtest/gtest.h>

#include <memory>

namespace {

using filetest::contentOf;

const QByteArray kOldContent = "proxies: [old]\n";

// What the fake validator saw of one call.
struct ValidatorCall
{
    QString path;
    QString key;
    // Content and mode are read during the call, because the file at `path` is gone once the
    // operation ends.
    QByteArray content;
    int mode = -1;
};

// A validator that records its calls and then answers, fails, rewrites the
// file or waits for a gate, as a test asks.
struct FakeValidator
{
    // Empty accepts the file; the tests use other text as the reason for refusing it.
    QString answer;
    bool fail = false;
    std::optional<QByteArray> rewriteTo;
    // When set, the call stays suspended until the test finishes this promise, which lets a test
    // hold two saves open at once.
    std::shared_ptr<QPromise<void>> gate;
    // Shared, so the copy inside the callable and the fake kept by the test see the same list.
    std::shared_ptr<QList<ValidatorCall>> calls = std::make_shared<QList<ValidatorCall>>();

    [[nodiscard]] ProfileValidator get() const
    {
        // Captures a copy of the fake, so options must be set before get() is called; later
        // changes to plain fields do not reach it. The callable must live until its task ends,
        // since a coroutine lambda reads its captures from the closure.
        return [*this](QString path, QString key) -> QCoro::Task<QString> {
            // Recorded before the gate, so a test can see that the call has begun while it is
            // still held, and before the rewrite, so `content` is what the validator was handed.
            calls->append({path, key, contentOf(path), filetest::modeOf(path)});
            if (gate)
                co_await gate->future();
            if (fail)
                throw std::runtime_error("the core did not answer");
            if (rewriteTo)
                filetest::put(path, *rewriteTo);
            co_return answer;
        };
    }
};

// Passing false asks for the path without creating the file, so tests can use it to check that no
// file exists. A failed lookup gives an empty string.
QString pathOf(const Profile &profile)
{
    return runTask(profilefile::getFile(profile, false)).value.value_or(QString());
}

// Rethrows the error to tell its type. A MessageException gives its own text; another standard
// exception is marked, so a runtime_error reads "other: the core did not answer". No error gives a
// null string.
QString messageOf(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const MessageException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// The files beside the profile files other than the profiles themselves.
QStringList strayFiles()
{
    const QString dir = runTask(appPath().profilesPath()).value.value_or(QString());
    // Hidden files are included, so a temporary file whose name starts with a dot is found too.
    return QDir(dir).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// Gives each test a running local server whose answer it can change, and a way to store a profile
// that already has a file.
class ProfileFileTest : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // A subscription profile whose file holds the old content.
    Profile storedSubscription(const QString &label, const QString &path = QStringLiteral("/sub"))
    {
        Profile profile = Profile::normal(label, server.url(path)).copyWith([](Profile &p) {
            p.ageSecretKey = QStringLiteral("AGE-SECRET-KEY-1");
        });
        // The file is named after the profile's id, so the profile has to be made first.
        filetest::put(pathOf(profile), kOldContent);
        return profile;
    }

    // The server's handler reads this member at each request, so assigning it before an operation
    // decides what is downloaded. It is declared before the server and therefore destroyed after
    // it.
    TestReply reply{200, {}, "proxies: [new]\n"};
    TestHttpServer server{[this](const ReceivedRequest &) { return reply; }};
    LogCapture log;
};

TEST_F(ProfileFileTest, UpdateGoesThroughTheValidatorIntoPlace)
{
    const QByteArray body = "proxies: [new]\n";
    // The file name is percent-encoded: `x%20y.yaml` must become the label "x y.yaml".
    const HttpHeaderList named{{"Content-Disposition", "attachment; filename*=UTF-8''x%20y.yaml"},
                               {"Subscription-Userinfo", "upload=1; download=2; total=30; expire=4"}};
    struct Case
    {
        const char *name;
        QString label;
        HttpHeaderList headers;
        QByteArray sent;
        QString expectedLabel;
        SubscriptionInfo expectedInfo;
    };
    // The label is the given one with outer spaces removed, so " Mine " becomes "Mine". If nothing
    // remains, the file name from the header is used, and without that the host. The gzip row
    // sends compressed bytes with no header saying so.
    const Case cases[] = {
        {"blank label takes the file name", QString(), named, body, QStringLiteral("x y.yaml"),
         {.upload = 1, .download = 2, .total = 30, .expire = 4}},
        {"no file name: the host", QStringLiteral("  "), {}, body, QStringLiteral("127.0.0.1"), {}},
        {"a given label stays", QStringLiteral(" Mine "), named, body, QStringLiteral("Mine"),
         {.upload = 1, .download = 2, .total = 30, .expire = 4}},
        {"unlabelled gzip is inflated", QStringLiteral("Z"), {}, gzipOf(body), QStringLiteral("Z"), {}},
    };
    for (const auto &c : cases) {
        reply = TestReply{200, c.headers, c.sent};
        const Profile profile = storedSubscription(c.label);
        FakeValidator validator;
        const auto outcome = runTask(profilefile::update(profile, validator.get()));
        ASSERT_TRUE(outcome.value) << c.name << ": " << compactError(outcome.error).toStdString();

        EXPECT_EQ(outcome.value->label, c.expectedLabel) << c.name;
        EXPECT_EQ(outcome.value->subscriptionInfo, c.expectedInfo) << c.name;
        EXPECT_TRUE(outcome.value->lastUpdateDate) << c.name;
        // Puts back the three fields an update may change, so that one comparison of whole
        // profiles catches a change to any other field.
        const Profile restored = outcome.value->copyWith([&](Profile &p) {
            p.label = profile.label;
            p.subscriptionInfo = profile.subscriptionInfo;
            p.lastUpdateDate = profile.lastUpdateDate;
        });
        EXPECT_EQ(restored, profile) << c.name << ": every other field stays";
        EXPECT_EQ(contentOf(pathOf(profile)), body) << c.name;
        EXPECT_EQ(filetest::modeOf(pathOf(profile)), 0600) << c.name;

        ASSERT_EQ(validator.calls->size(), 1) << c.name;
        const ValidatorCall &call = validator.calls->first();
        // In the gzip row this shows that inflating comes before validating: the validator sees
        // the plain body, not the bytes sent.
        EXPECT_EQ(call.content, body) << c.name;
        EXPECT_EQ(call.key, QStringLiteral("AGE-SECRET-KEY-1")) << c.name;
        EXPECT_EQ(call.mode, 0600) << c.name;
        // The validator is given a file in the temporary folder, not the profile's own file, and
        // that file must be gone afterwards.
        EXPECT_TRUE(call.path.startsWith(runTask(appPath().tempPath()).value.value_or(QString()) + u'/')) << c.name;
        EXPECT_FALSE(filetest::exists(call.path)) << c.name;
    }
    EXPECT_EQ(strayFiles(), QStringList());
}

TEST_F(ProfileFileTest, RefusedOrFailedContentLeavesTheOldFile)
{
    struct Case
    {
        const char *name;
        TestReply reply;
        FakeValidator validator;
        // Empty means that the text of the error is not compared, as in the row where the download
        // fails.
        QString message;
        int validatorCalls;
    };
    FakeValidator refusing;
    refusing.answer = QStringLiteral("yaml: line 1: did not find expected key");
    FakeValidator failing;
    failing.fail = true;
    FakeValidator rewritingButRefusing;
    rewritingButRefusing.answer = refusing.answer;
    rewritingButRefusing.rewriteTo = QByteArray("rewritten");
    // Without a catalogue a message reads as its key and its arguments.
    const QString toldAsLink = QStringLiteral("profileLinkInvalidLineTip(1)\n") + refusing.answer;
    // Each fake appears in one row only. Copies share their list of calls, so using one in a
    // second row would make its count 2 there.
    const Case cases[] = {
        {"refused", {200, {}, "garbage"}, refusing, toldAsLink, 1},
        {"refused after a rewrite", {200, {}, "garbage"}, rewritingButRefusing, toldAsLink, 1},
        {"validator fails", {200, {}, "garbage"}, failing, QStringLiteral("other: the core did not answer"), 1},
        {"download fails", {404, {}, "missing"}, FakeValidator{}, QString(), 0},
    };
    for (const auto &c : cases) {
        reply = c.reply;
        const Profile profile = storedSubscription(QStringLiteral("Old"));
        const auto outcome = runTask(profilefile::update(profile, c.validator.get()));
        EXPECT_FALSE(outcome.value) << c.name;
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messageOf(outcome.error), c.message) << c.name;
        }
        // Also covers the rewriting validator: its "rewritten" text went to the temporary file and
        // must not reach the profile.
        EXPECT_EQ(contentOf(pathOf(profile)), kOldContent) << c.name;
        ASSERT_EQ(c.validator.calls->size(), c.validatorCalls) << c.name;
        for (const ValidatorCall &call : *c.validator.calls)
            EXPECT_FALSE(filetest::exists(call.path)) << c.name;
    }
    EXPECT_EQ(strayFiles(), QStringList());
}

// A refused download is told in the user's terms first, the validator's
// answer kept as the second line: a server that answers with a web page
// (by its type or by its first bytes) says so; otherwise the line the
// answer names, if any.
TEST_F(ProfileFileTest, ARefusedDownloadSaysWhatCameBackBeforeTheParsersWords)
{
    struct Case
    {
        const char *name;
        TestReply reply;
        QString answer;
        QString message;
    };
    const QString notAMapping = QStringLiteral("the configuration is not a mapping");
    const QString atLine5 = QStringLiteral("yaml: line 5, column 7: end of sequence flow not found");
    const Case cases[] = {
        {"an HTML page by its type", {200, {{"Content-Type", "text/html; charset=utf-8"}}, "sign in first"}, notAMapping,
         QStringLiteral("profileLinkWebPageTip\n") + notAMapping},
        {"an HTML page by its bytes", {200, {}, "\n  <!DOCTYPE html><html><body>Login</body></html>"}, notAMapping,
         QStringLiteral("profileLinkWebPageTip\n") + notAMapping},
        {"an html element first", {200, {{"Content-Type", "text/plain"}}, "<HTML><head></head></HTML>"}, atLine5,
         QStringLiteral("profileLinkWebPageTip\n") + atLine5},
        {"broken YAML at a line", {200, {{"Content-Type", "text/yaml"}}, "proxies: [a,\n"}, atLine5,
         QStringLiteral("profileLinkInvalidLineTip(5)\n") + atLine5},
        {"no line named", {200, {}, "- just\n- a list\n"}, notAMapping,
         QStringLiteral("profileLinkInvalidTip\n") + notAMapping},
    };
    for (const auto &c : cases) {
        reply = c.reply;
        FakeValidator refusing;
        refusing.answer = c.answer;
        const Profile profile = storedSubscription(QStringLiteral("Old"));
        const auto outcome = runTask(profilefile::update(profile, refusing.get()));
        EXPECT_FALSE(outcome.value) << c.name;
        EXPECT_EQ(messageOf(outcome.error), c.message) << c.name;
        // Rethrown a second time to check the type: a refusal is a ProfileRefused whose detail is
        // the validator's answer without the tip in front.
        try {
            std::rethrow_exception(outcome.error);
        } catch (const ProfileRefused &e) {
            EXPECT_EQ(e.detail(), c.answer) << c.name;
        } catch (...) {
            ADD_FAILURE() << c.name << ": not a refusal";
        }
        EXPECT_EQ(contentOf(pathOf(profile)), kOldContent) << c.name;
    }
}

// A refused file says that it is not a valid profile, at the line the
// validator's answer names; the answer follows on its own line, and a blank
// answer adds none.
TEST(ProfileRefusalText, AFileNamesTheLineAndKeepsTheDetail)
{
    // Only the line goes into the tip; column 7 appears just in the answer kept below it.
    EXPECT_EQ(profilefile::refusedFileText(QStringLiteral("yaml: line 5, column 7: end of sequence flow not found")),
              QStringLiteral("profileFileInvalidLineTip(5)\nyaml: line 5, column 7: end of sequence flow not found"));
    EXPECT_EQ(profilefile::refusedFileText(QStringLiteral("proxy group Auto: no proxies")),
              QStringLiteral("profileFileInvalidTip\nproxy group Auto: no proxies"));
    EXPECT_EQ(profilefile::refusedFileText(QStringLiteral("  ")), QStringLiteral("profileFileInvalidTip"));
    // "line" inside a word is no line number.
    EXPECT_EQ(profilefile::refusedFileText(QStringLiteral("pipeline 3 is unknown")),
              QStringLiteral("profileFileInvalidTip\npipeline 3 is unknown"));
}

TEST_F(ProfileFileTest, ABodyPastTheCapWritesNothing)
{
    // The cap itself is still allowed: 4096 bytes pass and 4097 fail, with the limit shown as 4KB.
    constexpr qint64 cap = 4096;
    const QByteArray atCap(cap, 'p');
    const QByteArray pastCap(cap + 1, 'p');
    Request service(RequestOptions{.maxBodyBytes = cap});
    struct Case
    {
        const char *name;
        QByteArray sent;
        QByteArray stored; // empty: the download fails
        QString text;
    };
    // The limit holds twice, for the bytes received and for the inflated result. 4097 equal bytes
    // compress to far less than the cap, so the last row passes the first limit and fails on the
    // second, with a different message.
    const Case cases[] = {
        {"at the cap", atCap, atCap, {}},
        {"past the cap", pastCap, {}, QStringLiteral("Network request failed: The response is larger than 4KB")},
        {"unlabelled gzip inflating to the cap", gzipOf(atCap), atCap, {}},
        {"unlabelled gzip inflating past the cap", gzipOf(pastCap), {},
         QStringLiteral("The download is larger than 4KB when decompressed")},
    };
    for (const auto &c : cases) {
        reply = TestReply{200, {}, c.sent};
        // This profile starts without a file, so a refused download can be checked by the file's
        // absence.
        const Profile profile = Profile::normal(QStringLiteral("new"), server.url(QStringLiteral("/sub")));
        FakeValidator validator;
        const auto outcome = runTask(profilefile::update(profile, validator.get(), service));
        if (!c.stored.isEmpty()) {
            ASSERT_TRUE(outcome.value) << c.name << ": " << compactError(outcome.error).toStdString();
            EXPECT_EQ(contentOf(pathOf(profile)), c.stored) << c.name;
            continue;
        }
        ASSERT_FALSE(outcome.value) << c.name;
        // The first limit is reported as a network error and the second as a message of its own,
        // so the network text is tried first.
        EXPECT_EQ(networkErrorMessage(outcome.error).value_or(messageOf(outcome.error)), c.text) << c.name;
        // Content over the limit must be turned away before the validator is called.
        EXPECT_TRUE(validator.calls->isEmpty()) << c.name;
        EXPECT_FALSE(filetest::exists(pathOf(profile))) << c.name;
    }
    EXPECT_EQ(strayFiles(), QStringList());
}

TEST_F(ProfileFileTest, SaveFileStoresWhatTheValidatorLeft)
{
    FakeValidator rewriting;
    rewriting.rewriteTo = QByteArray("proxies:\n  - name: a\n");
    const Profile profile = Profile::normal(QStringLiteral("links"));
    filetest::put(pathOf(profile), kOldContent);
    QByteArray targetAtRename;
    // Replaces the shared rename function to note what the target holds just before the real
    // rename. Old content at that moment shows that the target was not emptied or partly written
    // beforehand.
    fileops::renameFunction() = [&](const QString &from, const QString &to) {
        targetAtRename = contentOf(to);
        fileops::renameNow(from, to);
    };
    const auto outcome = runTask(profilefile::saveFile(profile, "vmess://abc", rewriting.get()));
    // Put back before the first assertion that can leave the test, because the replacement refers
    // to local variables.
    fileops::renameFunction() = &fileops::renameNow;
    ASSERT_TRUE(outcome.value) << compactError(outcome.error).toStdString();
    EXPECT_EQ(targetAtRename, kOldContent) << "the new content goes in place by one rename";
    EXPECT_EQ(contentOf(pathOf(profile)), *rewriting.rewriteTo);
    // The validator was handed the bytes passed in, while the profile holds what it wrote over
    // them.
    EXPECT_EQ(rewriting.calls->first().content, "vmess://abc");
}

TEST_F(ProfileFileTest, OverlappingSavesLeaveTheLaterCompleteFile)
{
    // Length and letter both differ, so mixed content or a leftover tail would show, such as
    // 100,000 'b' after 200,000 'a'.
    const QByteArray first(200'000, 'a');
    const QByteArray second(300'000, 'b');
    for (const bool firstFinishesLast : {true, false}) {
        const Profile profile = Profile::normal(QStringLiteral("p"));
        FakeValidator a, b;
        // Gates are set before get(), which copies the pointer along with the rest of the fake.
        a.gate = std::make_shared<QPromise<void>>();
        b.gate = std::make_shared<QPromise<void>>();
        a.gate->start();
        b.gate->start();

        int done = 0;
        // Counts saves as they complete. The lambda must outlive both tasks, since they reach
        // `done` through it.
        auto run = [&done](QCoro::Task<Profile> task) -> QCoro::Task<> {
            co_await std::move(task);
            ++done;
        };
        auto runningA = run(profilefile::saveFile(profile, first, a.get()));
        auto runningB = run(profilefile::saveFile(profile, second, b.get()));
        // Both saves are now inside their validators at the same time, each with its file still to
        // be put in place.
        ASSERT_TRUE(spinUntil([&] { return a.calls->size() == 1 && b.calls->size() == 1; }));

        auto &earlier = firstFinishesLast ? b : a;
        auto &later = firstFinishesLast ? a : b;
        earlier.gate->finish();
        // Waits for the whole first save, not just its validator, before releasing the other;
        // otherwise the order of the two writes would be open.
        ASSERT_TRUE(spinUntil([&] { return done == 1; }));
        later.gate->finish();
        ASSERT_TRUE(spinUntil([&] { return done == 2; }));

        // The save that finishes last decides the content, not the one that started last: with
        // `firstFinishesLast` true, the 200,000 'a' remain.
        EXPECT_EQ(contentOf(pathOf(profile)), firstFinishesLast ? first : second);
        EXPECT_FALSE(filetest::exists(a.calls->first().path));
        EXPECT_FALSE(filetest::exists(b.calls->first().path));
    }
    EXPECT_EQ(strayFiles(), QStringList());
}

TEST_F(ProfileFileTest, CheckDownloadsOnlyAMissingSubscriptionFile)
{
    const Profile withFile = storedSubscription(QStringLiteral("kept"));
    const Profile missing = Profile::normal(QStringLiteral("lost"), server.url(QStringLiteral("/sub")));
    const Profile fileProfile = Profile::normal(QStringLiteral("file"));
    const Profile custom = Profile::custom(QStringLiteral("custom"));
    // A download needs both a subscription and a missing file. The second and third profiles have
    // no file either, but no link to fetch it from.
    const std::pair<Profile, bool> cases[] = {
        {withFile, false}, {fileProfile, false}, {custom, false}, {missing, true}};
    for (const auto &[profile, downloads] : cases) {
        // The server keeps its requests over the whole loop, so only the difference belongs to
        // this row.
        const qsizetype before = server.requests().size();
        const auto outcome = runTask(profilefile::checkAndUpdateAndCopy(profile, FakeValidator{}.get()));
        ASSERT_TRUE(outcome.value) << profile.label.toStdString();
        // There are two layers: the outer value says that the check succeeded, the inner one holds
        // a profile only if a download took place.
        EXPECT_EQ(outcome.value->has_value(), downloads) << profile.label.toStdString();
        EXPECT_EQ(server.requests().size() - before, downloads ? 1 : 0) << profile.label.toStdString();
        // For profiles that are not subscriptions, the check must not create the file as a side
        // effect.
        if (profile.type != ProfileType::url) {
            EXPECT_FALSE(filetest::exists(pathOf(profile))) << profile.label.toStdString();
        }
    }
    EXPECT_EQ(contentOf(pathOf(withFile)), kOldContent);
    EXPECT_EQ(contentOf(pathOf(missing)), reply.body);
}

TEST_F(ProfileFileTest, FileCreatesAnEmptyProfileFileOnlyWhenAsked)
{
    const Profile profile = Profile::normal(QStringLiteral("new"));
    const QString path = pathOf(profile);
    // Asking for the path has not created the file; the call to file() below does, empty and
    // readable by its owner only.
    EXPECT_FALSE(filetest::exists(path));
    EXPECT_EQ(runTask(profilefile::file(profile)).value, path);
    EXPECT_EQ(contentOf(path), QByteArray());
    EXPECT_EQ(filetest::modeOf(path), 0600);
    EXPECT_TRUE(path.endsWith(QStringLiteral("/profiles/") + QString::number(profile.id) + QStringLiteral(".yaml")));

    // A second call must leave an existing file as it is and not empty it again.
    filetest::put(path, "kept");
    (void)runTask(profilefile::file(profile));
    EXPECT_EQ(contentOf(path), "kept");
}

} // namespace

/*
 * Updates scripts from a local HTTP server and checks that a failed download leaves the stored
 * text alone. The server picks its reply by path, and the request service caps bodies at 64 bytes.
 * A script without a URL is refused before any request goes out.
 */
#include "app/foundation/base/message_exception.h"
#include "app/common/files/script_files.h"
#include "tests/support/await_task.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptUpdateTest, DownloadReplacesTheTextOnlyOnSuccess)
{
    TestHttpServer server([](const ReceivedRequest &request) {
        if (request.target == "/ok.js")
            return TestReply{200, {{"Content-Type", "application/javascript"}}, "const main = c => c;"};
        if (request.target == "/empty.js")
            return TestReply{204, {}, {}};
        // One byte above the cap of 64, so this reply fails on its size although its status is
        // 200.
        if (request.target == "/big.js")
            return TestReply{200, {}, QByteArray(65, 'x')};
        return TestReply{404, {}, "missing"};
    });
    ASSERT_TRUE(server.start());
    Request service(RequestOptions{.maxBodyBytes = 64});
    LogCapture log;

    const Script local = Script::create(QStringLiteral("s"));
    const Outcome<Script> refused = runTask(ScriptExt::update(local, service));
    EXPECT_FALSE(refused.value);
    EXPECT_THROW(std::rethrow_exception(refused.error), MessageException);
    EXPECT_TRUE(server.requests().isEmpty());

    // The order matters, because every row writes the file of the same script. The first stores a
    // text, the two failing rows must leave exactly that text, and the empty reply comes last
    // because it clears it.
    const struct
    {
        const char *path;
        bool succeeds;
        QString textAfter;
    } cases[] = {
        {"/ok.js", true, QStringLiteral("const main = c => c;")},
        {"/missing.js", false, QStringLiteral("const main = c => c;")},
        {"/big.js", false, QStringLiteral("const main = c => c;")},
        {"/empty.js", true, QString()},
    };
    const Script remote = local.copyWith([&](Script &s) { s.url = server.url(QStringLiteral("/ok.js")); });
    for (const auto &c : cases) {
        // The copy keeps the id and changes the URL alone, which is why the rows share one file.
        const Script script = remote.copyWith([&](Script &s) { s.url = server.url(QString::fromUtf8(c.path)); });
        const Outcome<Script> outcome = runTask(ScriptExt::update(script, service));
        EXPECT_EQ(outcome.value.has_value(), c.succeeds) << c.path;
        if (outcome.value)
            EXPECT_EQ(outcome.value->url, script.url);
        else
            EXPECT_EQ(outcome.httpFailure().kind(), HttpFailureKind::badResponse);
        // After the empty reply the file exists with no text. A missing file would give nullopt,
        // which differs from an empty string.
        EXPECT_EQ(awaitTask(ScriptExt::content(script)), c.textAfter) << c.path;
    }
}

} // namespace

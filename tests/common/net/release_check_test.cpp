#include "app/common/net/release_check.h"
#include "app/common/net/request.h"
#include "app/foundation/records/format_exception.h"
#include "tests/common/net/network_test_support.h"
#include "tests/common/net/test_http_server.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using releasecheck::compareVersions;
using releasecheck::parseReleaseBody;

TEST(CompareVersions, ComparesNumbersPartByPartThenTheBuild)
{
    const struct
    {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"1.2.4", "1.2.3", 1},
        {"1.2.3", "1.2.3", 0},
        {"1.2", "1.2.3", -1},      // the missing patch is 0
        {"1.10.0", "1.9.9", 1},    // numbers, not texts
        {"2", "1.99.99", 1},
        {"1.2.3+6", "1.2.3+5", 1},
        {"1.2.3", "1.2.3+5", -1},  // no build is build 0
        {"1.2.3.9", "1.2.3", 0},   // a fourth part is ignored
        {"1.3.0-beta", "1.2.3", 1}, // the patch part is never read
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected)
            << c.b << " vs " << c.a;
    }
}

TEST(CompareVersions, FailsOnAPartThatIsNoNumberWhenItIsReached)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1.3.0-beta", "1.3.0"}, {"x.1", "1.0"}, {"1..2", "1.0.2"}, {"1.2.3+b", "1.2.3"}, {"", "1"}, {"+1.2", "1.2"},
    };
    for (const auto &[a, b] : cases)
        EXPECT_THROW((void)compareVersions(QString::fromLatin1(a), QString::fromLatin1(b)), FormatException)
            << a << " vs " << b;
}

TEST(ParseReleaseBody, TakesTheDashItemsOfTheScopedNotes)
{
    const QString begin = QStringLiteral("<!-- brannock:changelog:begin -->");
    const QString end = QStringLiteral("<!-- brannock:changelog:end -->");
    const struct
    {
        std::optional<QString> body;
        QStringList expected;
    } cases[] = {
        {std::nullopt, {}},
        {QStringLiteral("  -   text  "), {QStringLiteral("text")}},
        {QStringLiteral("-text\n* x\n- \n\t-\tTabbed"), {QStringLiteral("Tabbed")}},
        {QStringLiteral("- one\r\n- two\r\n"), {QStringLiteral("one"), QStringLiteral("two")}},
        {QStringLiteral("- before\n") + begin + QStringLiteral("\n- inside\n"), {QStringLiteral("inside")}},
        {QStringLiteral("- before\n") + begin + QStringLiteral("\n- inside\n") + end + QStringLiteral("\n- after"),
         {QStringLiteral("inside")}},
        // The end marker only counts after the begin marker.
        {end + QStringLiteral("\n- first\n") + begin + QStringLiteral("- second"), {QStringLiteral("second")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseReleaseBody(c.body), c.expected) << c.body.value_or(QStringLiteral("(none)")).toStdString();
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    Outcome<std::optional<JsonMap>> check(const QString &runningVersion)
    {
        return runTask(service.checkForUpdate(server.url(QString()), runningVersion));
    }

    TestReply manifest = {200, {}, QByteArray()};
    TestHttpServer server{[this](const ReceivedRequest &) { return manifest; }};
    Request service;
};

TEST_F(UpdateCheckTest, ReturnsTheManifestOnlyForANewerTag)
{
    const struct
    {
        const char *tag;
        const char *running;
        bool newer;
    } cases[] = {
        {"v1.2.4", "1.2.3", true},     {"v1.2.3", "1.2.3", false},     {"v1.2", "1.2.3", false},
        {"1.10.0", "1.9.9", true},     {"v1.2.3+6", "1.2.3+5", true},  {"v1.2.3", "1.2.3+5", false},
        {"1.3.0-beta", "1.2.3", true}, {"vv2.0.0v", "1.2.3", true},
    };
    for (const auto &c : cases) {
        const Json document = {{"tag_name", c.tag}, {"body", "- notes"}};
        manifest.body = QByteArray::fromStdString(document.dump());
        const auto outcome = check(QString::fromLatin1(c.running));
        ASSERT_TRUE(outcome.value) << c.tag << ": " << compactError(outcome.error).toStdString();
        EXPECT_EQ(outcome.value->has_value(), c.newer) << c.tag << " against " << c.running;
        if (c.newer) {
            EXPECT_EQ((*outcome.value)->json(), document);
        }
    }
    EXPECT_EQ(server.requests().last().target, "/app-latest.json");
    EXPECT_EQ(server.requests().last().header("user-agent"), releaseCheckUserAgent().toUtf8());
}

TEST_F(UpdateCheckTest, PassesOnEveryFailure)
{
    const struct
    {
        TestReply reply;
        const char *why;
    } cases[] = {
        {{404, {}, "{\"tag_name\": \"v9.0.0\"}"}, "not found"},
        {{200, {}, ""}, "empty body"},
        {{200, {}, "<html>"}, "not JSON"},
        {{200, {}, "[\"v9.0.0\"]"}, "not an object"},
        {{200, {}, "{\"name\": \"v9.0.0\"}"}, "no tag"},
        {{200, {}, "{\"tag_name\": 9}"}, "a tag that is no text"},
        {{200, {}, "{\"tag_name\": \"v1.3.0-beta\"}"}, "a patch part that is no number, reached"},
    };
    for (const auto &c : cases) {
        manifest = c.reply;
        const auto outcome = check(QStringLiteral("1.3.0"));
        EXPECT_FALSE(outcome.value) << c.why;
        EXPECT_TRUE(outcome.error) << c.why;
    }
}

// A manifest that cannot be read fails with the format failure, whose text
// quotes nothing of the body.
TEST_F(UpdateCheckTest, AManifestThatCannotBeReadIsAFormatFailure)
{
    const QByteArray bodies[] = {
        "<html>",
        R"({"tag_name": "v9.0.0-secret)",
        R"({"tag_name": "v9.0.0-secret", "size": 1e400})",
        R"({"tag_name": "v9.0.0-secret", "size": -1e400})",
        R"({"tag_name": "v9.0.0-secret", "assets": )" + QByteArray(500, '[') + QByteArray(500, ']') + "}",
    };
    for (const QByteArray &body : bodies) {
        manifest = {200, {}, body};
        const auto outcome = check(QStringLiteral("1.3.0"));
        ASSERT_TRUE(outcome.error) << body.left(60).toStdString();
        try {
            std::rethrow_exception(outcome.error);
        } catch (const FormatException &e) {
            EXPECT_FALSE(e.message().contains(QLatin1String("secret"))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String("1e400"))) << e.message().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << body.left(60).toStdString() << ": " << e.what();
        }
    }
    manifest = {200, {}, R"({"tag_name": "v9.0.0", "size": 1e-400})"};
    const auto underflow = check(QStringLiteral("1.3.0"));
    ASSERT_TRUE(underflow.value) << compactError(underflow.error).toStdString();
    EXPECT_TRUE(underflow.value->has_value());
}

} // namespace

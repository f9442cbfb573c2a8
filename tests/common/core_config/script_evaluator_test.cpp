#include "app/common/core_config/script_evaluator.h"
#include "app/foundation/base/message_exception.h"
#include "app/foundation/records/format_exception.h"
#include "tests/support/await_task.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Installs an evaluator that answers `result` for the time of a test.
class ScriptResultTest : public ::testing::Test
{
protected:
    void TearDown() override { scriptEvaluator() = previous; }

    void answer(QString result)
    {
        scriptEvaluator() = [result](QString, QString) -> QCoro::Task<QString> { co_return result; };
    }

    ScriptEvaluator previous = scriptEvaluator();
};

// A result that is no JSON fails with the format failure, one that is JSON
// but no map with the message failure; no other kind escapes, and neither
// text quotes the result, which holds the profile's passwords.
TEST_F(ScriptResultTest, AResultThatCannotBeReadFailsAsPromised)
{
    const struct
    {
        QString result;
        bool isFormatFailure;
    } cases[] = {
        {QStringLiteral(R"({"proxies":[{"password":"secret","port":1e400}]})"), true},
        {QStringLiteral(R"({"proxies":[{"password":"secret","port":-1e400}]})"), true},
        {QStringLiteral(R"({"proxies":[{"password":"secret)"), true},
        {QStringLiteral(R"({"password":"secret","deep":)") + QString(500, u'['), true},
        {QStringLiteral("undefined"), true},
        {QStringLiteral(R"(["secret"])"), false},
        {QStringLiteral(R"("secret")"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result.left(40).toStdString());
        answer(c.result);
        try {
            (void)awaitTask(handleEvaluate(QStringLiteral("main"), Json::object()));
            ADD_FAILURE() << "evaluated";
        } catch (const FormatException &e) {
            EXPECT_TRUE(c.isFormatFailure) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QLatin1String("secret"))) << e.message().toStdString();
        } catch (const MessageException &e) {
            EXPECT_FALSE(c.isFormatFailure) << e.message().toStdString();
            EXPECT_EQ(e.message(), QStringLiteral("script did not return a configuration object"));
        } catch (const std::exception &e) {
            ADD_FAILURE() << "another failure: " << e.what();
        }
    }

    answer(QStringLiteral(R"({"mode":"rule","ratio":1e-400})"));
    EXPECT_EQ(awaitTask(handleEvaluate(QStringLiteral("main"), Json::object())),
              Json::parse(R"({"mode":"rule","ratio":0.0})"));
}

} // namespace

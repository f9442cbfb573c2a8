/*
 * Pins the names of the core's methods and the behaviour of the exception a failed core call
 * throws. The enum is checked through enumValues, enumName and enumFromName, the exception through
 * its text form, its request facts and its availability flag. The last test hands exception
 * pointers to coreFailureLogLevel, which sorts failures into debug or warning. The tests share no
 * state and can run in any order.
 */
#include "app/core/core_failures.h"
#include "app/core/core_method.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Json::parse throws on malformed text, so a mistyped table row ends the test instead of comparing
// a wrong value.
Json parsed(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(CoreMethod, FortyFiveNamesInDeclaredOrderEachReadBackByName)
{
    const auto values = enumValues<CoreMethod>();
    // Stops here on a wrong count, since the landmarks below index values up to position 44.
    ASSERT_EQ(values.size(), 45u);
    const std::pair<std::size_t, const char *> landmarks[] = {
        {0, "message"},  {2, "getIsInit"},   {4, "shutdown"},     {18, "getTraffic"},
        {22, "probe"},   {35, "startLog"},   {40, "crash"},       {43, "updateDns"},
        {44, "watchRoute"},
    };
    for (const auto &[position, name] : landmarks)
        EXPECT_EQ(enumName(values[position]), QLatin1String(name)) << position;
    // Going to text and back for each value also shows that no two methods share a name.
    for (const CoreMethod method : values)
        EXPECT_EQ(enumFromName<CoreMethod>(enumName(method)), method) << enumName(method).toStdString();
    // The lookup is case sensitive and gives nullopt for an unknown name; the method is spelled
    // getProxies.
    EXPECT_EQ(enumFromName<CoreMethod>(QStringLiteral("getproxies")), std::nullopt);
}

TEST(CoreMethodException, TextFormShowsCodeMessageAndDetails)
{
    const struct
    {
        const char *details;
        const char *text;
    } cases[] = {
        {"7", "CoreMethodException(E1, bad, 7)"},
        {"null", "CoreMethodException(E1, bad, null)"},
        {"\"why\"", "CoreMethodException(E1, bad, why)"},
    };
    // Details are shown as JSON except for a text, which loses its quotes: 7 stays 7, but "why"
    // becomes why.
    for (const auto &c : cases) {
        const CoreMethodException failure(QStringLiteral("E1"), QStringLiteral("bad"), parsed(c.details));
        EXPECT_EQ(failure.toString(), QLatin1String(c.text)) << c.details;
        EXPECT_STREQ(failure.what(), c.text);
    }
}

TEST(CoreMethodException, CoreRequestFactsComeFromObjectDetails)
{
    const CoreMethodException detailed(QStringLiteral("request_bad_response"), QStringLiteral("502 Bad Gateway"),
                                       parsed(R"({"reason":"dns","statusCode":502})"));
    const auto facts = detailed.coreRequestFacts();
    EXPECT_EQ(facts.code, QStringLiteral("request_bad_response"));
    EXPECT_EQ(facts.message, QStringLiteral("502 Bad Gateway"));
    EXPECT_EQ(facts.reason, QStringLiteral("dns"));
    EXPECT_EQ(facts.statusCode, 502);

    // Details of another shape, or keys of another type, give nothing.
    for (const char *details : {"[1]", "\"dns\"", R"({"reason":7,"statusCode":"502"})"}) {
        // A fact needs both an object and a value of the right type: the third row has both keys,
        // yet 7 is no text and "502" is no number.
        const auto other = CoreMethodException(QStringLiteral("request_error"), QStringLiteral("x"), parsed(details))
                               .coreRequestFacts();
        EXPECT_EQ(other.reason, std::nullopt) << details;
        EXPECT_EQ(other.statusCode, std::nullopt) << details;
    }
}

TEST(CoreFailureLogLevel, DebugForTimeoutsAndAnAbsentCoreWarningForTheRest)
{
    const auto core = [](const char *code) {
        return std::make_exception_ptr(CoreMethodException(QString::fromLatin1(code), QStringLiteral("m")));
    };
    const struct
    {
        const char *name;
        std::exception_ptr error;
        LogLevel level;
        bool unavailable;
    } cases[] = {
        {"timeout", std::make_exception_ptr(TimeoutFailure(QStringLiteral("t"), std::chrono::seconds(1))),
         LogLevel::debug, false},
        {"transport_disconnected", core("transport_disconnected"), LogLevel::debug, true},
        {"transport_error", core("transport_error"), LogLevel::debug, true},
        {"no_response", core("no_response"), LogLevel::warning, false},
        {"empty_result", core("empty_result"), LogLevel::warning, false},
        {"a core code", core("rule_set_empty"), LogLevel::warning, false},
        {"any other error", std::make_exception_ptr(std::runtime_error("x")), LogLevel::warning, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(coreFailureLogLevel(c.error), c.level) << c.name;
        // Rethrowing is how the type behind the exception_ptr is reached. The flag is compared
        // only for rows that hold a CoreMethodException; the others end in the empty handler.
        try {
            std::rethrow_exception(c.error);
        } catch (const CoreMethodException &e) {
            EXPECT_EQ(e.isCoreUnavailable(), c.unavailable) << c.name;
        } catch (...) {
        }
    }
}

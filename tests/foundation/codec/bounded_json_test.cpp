#include "app/foundation/codec/bounded_json.h"
#include "app/foundation/records/format_exception.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

namespace {

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

TEST(BoundedJsonTest, LimitsOfSizeAndNesting)
{
    const JsonLimits limits{.maxBytes = 64, .maxDepth = 4};
    const struct
    {
        const char *name;
        QByteArray text;
        bool accepted;
    } cases[] = {
        {"four levels", nested(4), true},
        {"five levels", nested(5), false},
        {"mixed five levels", R"({"a":[{"b":[{}]}]})", false},
        {"brackets inside a text", R"(["[[[[[[[["])", true},
        {"at the size cap", "\"" + QByteArray(62, 'x') + "\"", true},
        {"over the size cap", "\"" + QByteArray(63, 'x') + "\"", false},
        {"not JSON", "{", false},
        {"trailing data", "{} {}", false},
        {"trailing garbage", "[1]x", false},
        {"trailing NUL", QByteArray("{}\0", 3), false},
    };
    for (const auto &c : cases) {
        if (c.accepted)
            EXPECT_NO_THROW((void)parseBoundedJson(c.text, limits)) << c.name;
        else
            EXPECT_THROW((void)parseBoundedJson(c.text, limits), FormatException) << c.name;
    }
    // The default limits take a deep but sane document and refuse a hostile one.
    EXPECT_EQ(parseBoundedJson(nested(50)).dump().size(), 100u);
    EXPECT_THROW((void)parseBoundedJson(nested(100000)), FormatException);
}

// The tree is the one a plain parse gives: members in text order, a repeated
// key in its first place with the later value, numbers of each kind.
TEST(BoundedJsonTest, BuildsTheTreeOfAPlainParse)
{
    const QByteArray texts[] = {
        R"({"z":1,"a":{"y":[true,false,null],"b":"t\u00e9\n\ud83d\ude00"},"m":-0,"n":-1.5e3})",
        R"({"a":1,"b":2,"a":3})",
        R"([18446744073709551615,-9223372036854775808,9223372036854775807,0.1,1e-400,"\u0000"])",
        " \t\r\n[ {} , [ ] ]\n",
    };
    for (const QByteArray &text : texts)
        EXPECT_EQ(parseBoundedJson(text).dump(), Json::parse(text.toStdString()).dump()) << text.toStdString();

    // Enough members that repeated keys are found through an index.
    std::string many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += R"("k3":"again","k39":"last","k0":{"x":1}})";
    const Json value = parseBoundedJson(QByteArray::fromStdString(many));
    EXPECT_EQ(value.dump(), Json::parse(many).dump());
    EXPECT_EQ(value.size(), 40u);

    // A leading byte order mark is no part of the value.
    EXPECT_EQ(parseBoundedJson("\xef\xbb\xbf{\"a\":1}").dump(), R"({"a":1})");
}

// Every failure is the one format error, and its text quotes nothing of the
// input: a caller may log it, and the input may hold a password.
TEST(BoundedJsonTest, EveryFailureIsAFormatErrorThatQuotesNothing)
{
    const QByteArray failing[] = {
        "1e400",
        "-1e400",
        R"({"pw":"secret","n":[1e400]})",
        R"({"pw":"secret","n":-1e400})",
        "[1" + QByteArray(400, '0') + "]",
        "18446744073709551616",
        "[-9223372036854775809]",
        R"({"pw":"secret)",
        R"({"pw":"secret"} {"more":1})",
        "{\"pw\":\"secret\x01\"}",
        "{\"pw\":\"secret\xff\"}",
        "{\"pw\":\"secret\xed\xa0\x80\"}",
        R"({"pw":"secret\uD800"})",
        R"({"pw":secret})",
        R"({"pw" "secret"})",
        R"([tru)",
        "",
    };
    for (const QByteArray &text : failing) {
        try {
            (void)parseBoundedJson(text);
            ADD_FAILURE() << "parsed: " << text.toStdString();
        } catch (const FormatException &e) {
            const QString message = e.message();
            EXPECT_FALSE(message.isEmpty()) << text.toStdString();
            for (const char *quoted : {"secret", "1e400", "0000", "tru", "more"})
                EXPECT_FALSE(message.contains(QLatin1String(quoted))) << message.toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "another failure for " << text.toStdString() << ": " << e.what();
        }
    }

    // A number that underflows reads as the nearest double, down to zero.
    EXPECT_EQ(parseBoundedJson("1e-400").get<double>(), 0.0);
    EXPECT_EQ(parseBoundedJson("[-1e-400]").at(0).get<double>(), 0.0);
    EXPECT_GT(parseBoundedJson("4.9e-324").get<double>(), 0.0);
    EXPECT_EQ(parseBoundedJson("1.7976931348623157e308").get<double>(), std::numeric_limits<double>::max());
}

} // namespace

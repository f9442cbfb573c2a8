/*
 * Tests how a proxy decoded from a link gets its name and how a name already in use gets a number.
 * Link names are checked by a table of JSON definitions. The other tests tie together the search
 * for a free name, the numbered form it tries and the pattern that recognises that form.
 */
#include "app/providers/state/proxy_names.h"
#include "tests/providers/providers_test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

struct LinkNameCase
{
    const char *definition;
    const char *expected;
};

class LinkProxyNameTest : public testing::TestWithParam<LinkNameCase>
{
};

TEST_P(LinkProxyNameTest, NamesTheDecodedProxy)
{
    EXPECT_EQ(linkProxyName(Json::parse(GetParam().definition)), QString::fromUtf8(GetParam().expected));
}

// The trimmed name is used first, then the server, then the type. A number is read as its text, so
// 7 stays "7", while -12 looks like the name of an unnamed link and gives way to "s5". "-" has no
// digits and "node-1" does not start with the dash, so both are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkProxyNameTest,
    testing::Values(LinkNameCase{R"({"name": " Tokyo ", "server": "s1"})", "Tokyo"},
                    // A dash and digits is what an unnamed link decodes to.
                    LinkNameCase{R"({"name": " -1 ", "server": "s1", "type": "ss"})", "s1"},
                    LinkNameCase{R"({"name": "", "type": "vmess"})", "vmess"},
                    LinkNameCase{R"({"type": "trojan", "server": "t.example"})", "t.example"},
                    LinkNameCase{R"({"name": "-", "server": "s2"})", "-"},
                    LinkNameCase{R"({"name": "node-1", "server": "s3"})", "node-1"},
                    LinkNameCase{R"({"name": 7, "server": "s4"})", "7"},
                    LinkNameCase{R"({"name": -12, "server": "s5"})", "s5"}));

TEST(FreeProxyNameTest, TakesTheFirstFreeTwoDigitSuffixAndRecordsIt)
{
    // The returned name is added to taken, so one set can serve a whole run of calls: asking for
    // "b" twice gives "b" and then "b-01".
    QSet<QString> taken{QStringLiteral("a"), QStringLiteral("a-01")};
    EXPECT_EQ(freeProxyName(QStringLiteral("a"), taken), QStringLiteral("a-02"));
    EXPECT_TRUE(taken.contains(QStringLiteral("a-02")));
    EXPECT_EQ(freeProxyName(QStringLiteral("b"), taken), QStringLiteral("b"));
    EXPECT_TRUE(taken.contains(QStringLiteral("b")));
    EXPECT_EQ(freeProxyName(QStringLiteral("b"), taken), QStringLiteral("b-01"));
}

TEST(FreeProxyNameTest, CountsPastNinetyNineWithoutPadding)
{
    QSet<QString> taken{QStringLiteral("n")};
    // Fills "n-01" to "n-99" with numberedName, so the taken names have exactly the form the
    // search tries.
    for (int k = 1; k <= 99; ++k)
        taken.insert(numberedName(QStringLiteral("n"), k));
    EXPECT_EQ(freeProxyName(QStringLiteral("n"), taken), QStringLiteral("n-100"));
}

TEST(NumberedNameTest, PadsToTwoDigits)
{
    EXPECT_EQ(numberedName(QStringLiteral("Auto"), 1), QStringLiteral("Auto-01"));
    EXPECT_EQ(numberedName(QStringLiteral("Auto"), 123), QStringLiteral("Auto-123"));
}

TEST(NumberSuffixTest, MatchesADashAndAtLeastTwoDigitsAtTheEnd)
{
    // A single digit does not match, as numberedName pads 7 to "07", and nothing may follow the
    // digits.
    const QRegularExpression &suffix = numberSuffix();
    EXPECT_TRUE(suffix.match(QStringLiteral("Auto-07")).hasMatch());
    EXPECT_TRUE(suffix.match(QStringLiteral("Auto-123")).hasMatch());
    EXPECT_FALSE(suffix.match(QStringLiteral("Auto-7")).hasMatch());
    EXPECT_FALSE(suffix.match(QStringLiteral("Auto-07x")).hasMatch());
}

} // namespace

/*
 * Checks that traffic samples keep the kind of number they were sent with, integer or real,
 * through reading and writing, while comparing by value. The other test covers the two display
 * texts, which scale by 1024 but round differently.
 */
#include "app/foundation/text/number_helpers.h"
#include "app/models/traffic.h"
#include "tests/models/read_case_support.h"
#include "tests/models/record_test_support.h"

namespace {

TEST(Traffic, KeepsTheNumbersAsSentAndComparesByValue)
{
    // An empty expectation means the input must be refused: numbers in quotes and booleans are not
    // converted.
    expectReads<Traffic>({
        {R"({"up":1.5})", Traffic{.up = 1.5}},
        {R"({"up":2,"down":3})", Traffic{.up = 2, .down = 3}},
        {"{}", Traffic{}},
        {R"({"up":"2"})", std::nullopt},
        {R"({"down":true})", std::nullopt},
    });
    // 2 stays 2 and 2.0 stays 2.0. The third input is the largest unsigned 64-bit number, which
    // does not fit a signed one and is written as a real.
    const std::pair<const char *, const char *> written[] = {
        {R"({"up":2,"down":0})", R"({"up":2,"down":0})"},
        {R"({"up":2.0,"down":0.5})", R"({"up":2.0,"down":0.5})"},
        {R"({"up":18446744073709551615})", R"({"up":1.8446744073709552e+19,"down":0})"},
    };
    for (const auto &[in, out] : written)
        EXPECT_EQ(Traffic::fromJson(Json::parse(in)).toJson().dump(), out) << in;

    const Traffic integer{.up = 2};
    const Traffic real{.up = 2.0};
    EXPECT_EQ(integer, real);
    // Equal values must hash alike even though one holds an integer and the other a real.
    EXPECT_EQ(qHash(integer), qHash(real));
    EXPECT_NE(integer, (Traffic{.up = 2.5}));
    EXPECT_EQ(Traffic{.up = 2.5}.toString(), QStringLiteral("Traffic(up: 2.5, down: 0)"));
}

TEST(Traffic, SpeedAndTrayTexts)
{
    struct Case
    {
        Traffic sample;
        const char *speed;
        const char *tray;
    };
    // 1536 / 1024 is 1.5, which the speed text shows as it is and the tray rounds to 2. 1023 is
    // still below the first step and stays in bytes.
    const Case cases[] = {
        {{.up = 2048, .down = 512}, "↑ 2KB/s   ↓ 512B/s", "2 KB/s\n512 B/s"},
        {{.up = 1536.0, .down = 0}, "↑ 1.5KB/s   ↓ 0B/s", "2 KB/s\n0 B/s"},
        {{.up = 5.0 * 1024 * 1024 * 1024, .down = 1023}, "↑ 5GB/s   ↓ 1023B/s", "5 GB/s\n1023 B/s"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.sample.speedText(), QString::fromUtf8(c.speed));
        EXPECT_EQ(c.sample.trayTitle(), QString::fromUtf8(c.tray));
    }
    EXPECT_EQ((TrafficShow{.value = "2", .unit = " KB"}).show(), QStringLiteral("2 KB"));
}

} // namespace

/*
 * Checks how subscription figures are read from a header line and from JSON, and what is derived
 * from them. The header reader is lenient: a part it cannot use is passed over and the rest still
 * counts. The JSON reader takes absent or null figures as zero but throws on a wrong type. Usage
 * and expiry date are computed on request and are empty when the figures give no meaningful
 * answer.
 */
#include "app/models/subscription_info.h"
#include "app/foundation/records/record_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct HeaderCase
{
    std::optional<QString> header;
    SubscriptionInfo expected;
};

TEST(SubscriptionInfoTest, ReadsTheHeaderPartByPart)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // Names match in any case and with spaces around them. Fractions are cut towards zero, so 2.9
    // gives 2 and -2.9 gives -2, and hex is accepted with a sign, so -0x10 gives -16. An
    // unreadable number leaves the field as it was: upload=5 followed by upload=bad stays 5.
    // Finite values beyond 64 bits are clamped to the nearest limit, but 1e400 and the infinities
    // are ignored.
    const HeaderCase cases[] = {
        {QStringLiteral("upload=1; download=2; total=3; expire=4"),
         {.upload = 1, .download = 2, .total = 3, .expire = 4}},
        {QStringLiteral("Upload = 10 ; DOWNLOAD=20"), {.upload = 10, .download = 20}},
        {QStringLiteral("total=1.5e10"), {.total = 15000000000}},
        {QStringLiteral("total=2.9"), {.total = 2}},
        {QStringLiteral("total=-2.9"), {.total = -2}},
        {QStringLiteral("total=0x1F;upload=+7;download=-0x10"), {.upload = 7, .download = -16, .total = 31}},
        {QStringLiteral("total=1,000; expire="), {}},
        {QStringLiteral("total=5=6"), {}},
        {QStringLiteral("total=NaN; expire=Infinity; upload=-Infinity; download=1e400"), {}},
        {QStringLiteral("total=12abc; expire=0x; upload=1e; download= "), {}},
        {QStringLiteral("upload=1; upload=2"), {.upload = 2}},
        {QStringLiteral("upload=5; upload=bad"), {.upload = 5}},
        {QStringLiteral(";;upload;=3; download=4;"), {.download = 4}},
        {QStringLiteral("total=99999999999999999999; expire=-1e30"), {.total = max, .expire = -max - 1}},
        {QStringLiteral("other=1; total=8"), {.total = 8}},
        {QString(), {}},
        {std::nullopt, {}},
    };
    for (const auto &[header, expected] : cases)
        EXPECT_EQ(SubscriptionInfo::formHString(header), expected)
            << header.value_or(QStringLiteral("<absent>")).toStdString();
}

TEST(SubscriptionInfoTest, UsageIsTheClampedShareOfAKnownTotal)
{
    // Usage is upload plus download over total: 100 + 150 of 1000 gives 0.25, while 1200 of 1000
    // is cut to 1 and -500 to 0. A total of zero or less gives no share. In the last row the sum
    // exceeds qint64, so it must not be added up in that type.
    const std::pair<SubscriptionInfo, std::optional<double>> cases[] = {
        {{.upload = 600, .download = 600, .total = 1000}, 1.0},
        {{.upload = 100, .download = 150, .total = 1000}, 0.25},
        {{.upload = -500, .total = 1000}, 0.0},
        {{.upload = 1, .total = 0}, std::nullopt},
        {{.upload = 1, .total = -5}, std::nullopt},
        {{.upload = std::numeric_limits<qint64>::max(), .download = std::numeric_limits<qint64>::max(), .total = 1},
         1.0},
    };
    for (const auto &[info, expected] : cases)
        EXPECT_EQ(info.usage(), expected) << info.toString().toStdString();
}

TEST(SubscriptionInfoTest, ExpireDateIsLocalTimeOfAKnownExpiry)
{
    const auto date = SubscriptionInfo{.expire = 1700000000}.expireDate();
    ASSERT_TRUE(date);
    // The expiry is in seconds and Qt counts in milliseconds, hence the factor 1000.
    EXPECT_EQ(date->toMSecsSinceEpoch(), qint64(1700000000) * 1000);
    EXPECT_EQ(date->timeSpec(), Qt::LocalTime);

    // Zero and negative expiries give no date, and neither do values too large for one; the
    // biggest would overflow qint64 when multiplied by 1000.
    for (const qint64 expire : {qint64(0), qint64(-1), qint64(8'640'000'000'001), std::numeric_limits<qint64>::max()})
        EXPECT_FALSE(SubscriptionInfo{.expire = expire}.expireDate()) << expire;
}

TEST(SubscriptionInfoTest, JsonKeepsTheOrderAndMissingFiguresReadAsZero)
{
    const SubscriptionInfo info{.upload = 1, .download = 2, .total = 3, .expire = 4};
    // Comparing the dumped text makes the key order part of the test.
    EXPECT_EQ(info.toJson().dump(), R"({"upload":1,"download":2,"total":3,"expire":4})");
    EXPECT_EQ(SubscriptionInfo::fromJson(info.toJson()), info);
    // Three figures are missing or null here and read as zero; the quoted number below is refused
    // and not converted.
    EXPECT_EQ(SubscriptionInfo::fromJson(Json::parse(R"({"total":7,"expire":null})")), SubscriptionInfo{.total = 7});
    EXPECT_THROW((void)SubscriptionInfo::fromJson(Json::parse(R"({"total":"7"})")), rec::DecodeError);
}

} // namespace

/*
 * Pins which words the group type and geo resource parsers take and what their errors carry. The
 * group parser ignores letter case and accepts several spellings for a type, while the geo
 * resource parser takes exact lower-case words only. Both report a bad word by throwing
 * EnumParseError, so the rejection tests wait for the throw and not for an empty result.
 */
#include "app/enum/core_enums.h"

#include <gtest/gtest.h>

namespace {

TEST(GroupTypeParse, AcceptsItsWordsInAnyCase)
{
    const std::pair<const char *, GroupType> cases[] = {
        {"select", GroupType::Selector},         {"Selector", GroupType::Selector},
        {"URL-Test", GroupType::URLTest},        {"urltest", GroupType::URLTest},
        {"FALLBACK", GroupType::Fallback},       {"load-balance", GroupType::LoadBalance},
        {"LoadBalance", GroupType::LoadBalance}, {"Relay", GroupType::Relay},
    };
    for (const auto &[text, type] : cases)
        EXPECT_EQ(parseGroupType(QString::fromLatin1(text)), type) << text;
}

TEST(GroupTypeParse, RejectsOtherWords)
{
    for (const char *text : {"", "url_test", "load balance", "selectors", "direct"}) {
        try {
            (void)parseGroupType(QString::fromLatin1(text));
            // Reached only when the parser returned instead of throwing. The failure is not fatal,
            // so the remaining words are still tried.
            ADD_FAILURE() << "accepted " << text;
        } catch (const EnumParseError &e) {
            EXPECT_EQ(e.text(), QLatin1String(text));
        }
    }
}

TEST(GroupTypeLists, SelectableValuesAndValueList)
{
    // Relay can be parsed and stays in the value list below, but it is not among the selectable
    // types.
    EXPECT_EQ(selectableGroupTypes(),
              (QList<GroupType>{GroupType::Selector, GroupType::URLTest, GroupType::Fallback, GroupType::LoadBalance}));
    EXPECT_EQ(groupTypeValueList(),
              (QStringList{QStringLiteral("Selector"), QStringLiteral("URLTest"), QStringLiteral("Fallback"),
                           QStringLiteral("LoadBalance"), QStringLiteral("Relay")}));
    // Runs over all values, so a newly added type is expected not to be computed unless this line
    // names it too.
    for (const GroupType type : enumValues<GroupType>())
        EXPECT_EQ(isComputedSelected(type), type == GroupType::URLTest || type == GroupType::Fallback);
}

TEST(GeoResourceFromJson, ExactWordsOnly)
{
    const std::pair<const char *, GeoResource> accepted[] = {
        {"mmdb", GeoResource::MMDB},   {"asn", GeoResource::ASN},          {"geo-ip", GeoResource::GEOIP},
        {"geoip", GeoResource::GEOIP}, {"geo-site", GeoResource::GEOSITE}, {"geosite", GeoResource::GEOSITE},
    };
    for (const auto &[text, resource] : accepted)
        EXPECT_EQ(geoResourceFromJson(QString::fromLatin1(text)), resource) << text;

    // The empty text and the leading space show that nothing is defaulted or trimmed.
    for (const char *text : {"GeoIP", "MMDB", "geo_ip", "", " asn"}) {
        try {
            (void)geoResourceFromJson(QString::fromLatin1(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const EnumParseError &e) {
            EXPECT_EQ(e.argument(), QStringLiteral("value"));
            EXPECT_EQ(e.message(), QStringLiteral("Invalid geo resource"));
        }
    }
}

TEST(GeoResourceUpdatingKey, NamesTheFile)
{
    EXPECT_EQ(updatingKey(GeoResource::GEOIP), QStringLiteral("geo_resource_GEOIP"));
    EXPECT_EQ(updatingKey(GeoResource::MMDB), QStringLiteral("geo_resource_MMDB"));
}

} // namespace

/*
 * Checks the override keys that stand for YAML settings: how many there are, that their texts
 * differ, and how a text splits into an optional parent and a field. A dotted text such as
 * sniff.HTTP names a field inside a nested map, and reading the text back has to give the same
 * key.
 */
#include "app/enum/clash_config_enums.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Two keys with the same text would collapse into one in the set, so its size would fall below the
// count. The second check pins the number of values itself.
template <OverrideKey E>
void expectDistinctYamlKeys(std::size_t count)
{
    QSet<QString> seen;
    for (const E key : enumValues<E>())
        seen.insert(yamlKey(key));
    EXPECT_EQ(std::size_t(seen.size()), count);
    EXPECT_EQ(enumValues<E>().size(), count);
}

TEST(OverrideKeys, CountsAndDistinctKeys)
{
    expectDistinctYamlKeys<DnsOverrideKey>(31);
    expectDistinctYamlKeys<SnifferOverrideKey>(11);
    expectDistinctYamlKeys<NtpOverrideKey>(6);
    expectDistinctYamlKeys<TunOverrideKey>(2);
}

TEST(OverrideKeys, YamlKeyParentAndField)
{
    struct Case
    {
        QString yaml;
        std::optional<QString> parent;
        QString field;
    };
    const auto check = [](auto key, const Case &c) {
        EXPECT_EQ(yamlKey(key), c.yaml);
        EXPECT_EQ(parent(key), c.parent) << c.yaml.toStdString();
        EXPECT_EQ(field(key), c.field) << c.yaml.toStdString();
        // The text alone does not tell which enum is meant, so the type is taken from the key.
        EXPECT_EQ(overrideKeyFromYaml<decltype(key)>(c.yaml), key);
    };
    const auto none = std::optional<QString>();
    check(DnsOverrideKey::listen, {QStringLiteral("listen"), none, QStringLiteral("listen")});
    check(DnsOverrideKey::fakeIpRange6, {QStringLiteral("fake-ip-range6"), none, QStringLiteral("fake-ip-range6")});
    check(DnsOverrideKey::fallbackFilterGeoipCode,
          {QStringLiteral("fallback-filter.geoip-code"), QStringLiteral("fallback-filter"),
           QStringLiteral("geoip-code")});
    check(SnifferOverrideKey::sniffHttp,
          {QStringLiteral("sniff.HTTP"), QStringLiteral("sniff"), QStringLiteral("HTTP")});
    check(SnifferOverrideKey::overrideDest,
          {QStringLiteral("override-destination"), none, QStringLiteral("override-destination")});
    check(NtpOverrideKey::writeToSystem, {QStringLiteral("write-to-system"), none, QStringLiteral("write-to-system")});
    check(TunOverrideKey::disableIcmpForwarding,
          {QStringLiteral("disable-icmp-forwarding"), none, QStringLiteral("disable-icmp-forwarding")});

    int nested = 0;
    // A key without a parent compares unequal to the text and adds 0, so the sum counts just the
    // nested keys.
    for (const DnsOverrideKey key : enumValues<DnsOverrideKey>())
        nested += parent(key) == QStringLiteral("fallback-filter");
    EXPECT_EQ(nested, 5);
    EXPECT_FALSE(overrideKeyFromYaml<SnifferOverrideKey>(u"sniff.http").has_value()) << "letter case counts";
}

} // namespace

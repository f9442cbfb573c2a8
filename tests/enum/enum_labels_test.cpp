/*
 * Ties the values of four enums to their message keys. With no lookup installed, label returns the
 * key itself, which lets the tables compare plain text; the last test installs a lookup and checks
 * that the labels change with it. The lookup is shared by the whole program, so it has to be
 * cleared again before another test reads a label.
 */
#include "app/enum/enum_labels.h"

#include <gtest/gtest.h>

// No catalogue is installed in this program, so a label reads as its key.
namespace {

// The row count is checked at compile time, so a new enum value stops the build until its row is
// added. Callers spell out the enum and the count, because neither can be deduced from a braced
// list.
template <TabledEnum E, std::size_t N>
void expectLabelKeys(const std::array<std::pair<E, const char *>, N> &expected)
{
    static_assert(enumValues<E>().size() == N, "every value has a row");
    for (const auto &[value, key] : expected)
        EXPECT_EQ(label(value), QLatin1String(key)) << enumName(value).toStdString();
}

TEST(EnumLabelsTest, EachValueReadsItsMessageKey)
{
    using H = HotAction;
    expectLabelKeys<H, 12>({{{H::start, "actionStart"},
                             {H::view, "actionView"},
                             {H::mode, "actionMode"},
                             {H::proxy, "actionProxy"},
                             {H::tun, "actionTun"},
                             {H::ruleMode, "actionRuleMode"},
                             {H::globalMode, "actionGlobalMode"},
                             {H::directMode, "actionDirectMode"},
                             {H::delayTest, "actionDelayTest"},
                             {H::updateProfiles, "actionUpdateProfiles"},
                             {H::copyEnv, "copyEnvVar"},
                             {H::exit, "exit"}}});
    using P = PageLabel;
    // A key need not follow from the value's name: requests reads recentRequests and dns reads
    // dnsQueries.
    expectLabelKeys<P, 9>({{{P::dashboard, "dashboard"},
                            {P::proxies, "proxies"},
                            {P::profiles, "profiles"},
                            {P::tools, "tools"},
                            {P::logs, "logs"},
                            {P::requests, "recentRequests"},
                            {P::resources, "resources"},
                            {P::connections, "liveConnections"},
                            {P::dns, "dnsQueries"}}});
    expectLabelKeys<RestoreStrategy, 2>({{{RestoreStrategy::compatible, "restoreStrategyCompatible"},
                                          {RestoreStrategy::override, "restoreStrategyOverride"}}});
    using V = DynamicSchemeVariant;
    expectLabelKeys<V, 9>({{{V::tonalSpot, "tonalSpotScheme"},
                            {V::fidelity, "fidelityScheme"},
                            {V::monochrome, "monochromeScheme"},
                            {V::neutral, "neutralScheme"},
                            {V::vibrant, "vibrantScheme"},
                            {V::expressive, "expressiveScheme"},
                            {V::content, "contentScheme"},
                            {V::rainbow, "rainbowScheme"},
                            {V::fruitSalad, "fruitSaladScheme"}}});
}

TEST(EnumLabelsTest, LabelsFollowTheInstalledCatalogue)
{
    // The same value is read under both lookups, so a label cached on first use would fail. The
    // expectation in between is not fatal, so the lookup is reset even when it fails.
    installMessageLookup([](const QString &key, const QVariantList &) { return key.toUpper(); });
    EXPECT_EQ(label(HotAction::copyEnv), QStringLiteral("COPYENVVAR"));
    installMessageLookup({});
    EXPECT_EQ(label(HotAction::copyEnv), QStringLiteral("copyEnvVar"));
}

} // namespace

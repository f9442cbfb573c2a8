/*
 * Checks the text form, equality and hashing of the issues found in a custom profile, first for
 * single issues and then for the record that groups them by section. Each issue is one of several
 * variants held in a common type, and the variant counts in comparisons as much as its fields do.
 * The grouped record builds on this: its sections compare issue by issue, while its numbered group
 * entries ignore insertion order.
 */
#include "app/models/clash_config/custom_issue.h"

#include <gtest/gtest.h>

namespace {

TEST(CustomIssue, TextFormNamesTheVariantAndItsFields)
{
    struct Case
    {
        // Each variant converts implicitly to the common type, so the table can list them
        // directly.
        CustomIssue issue;
        const char *expected;
    };
    // Values are inserted without quotes or escapes. A message "bad (" yields "bad ()", and an
    // empty name leaves nothing after "name: ", so the text is for display and cannot be split
    // back into fields reliably.
    const Case cases[] = {
        {EmptyNameIssue{}, "CustomIssue.emptyName()"},
        {ReservedNameIssue{.name = "DIRECT"}, "CustomIssue.reservedName(name: DIRECT)"},
        {DuplicateNameIssue{.name = "HK"}, "CustomIssue.duplicateName(name: HK)"},
        {CoreRejectedIssue{.message = "missing port"}, "CustomIssue.coreRejected(message: missing port)"},
        {MissingProxiesIssue{.names = QStringList({"a", "b"})}, "CustomIssue.missingProxies(names: [a, b])"},
        {MissingProvidersIssue{.names = QStringList({"sub"})}, "CustomIssue.missingProviders(names: [sub])"},
        {NoProxySourceIssue{}, "CustomIssue.noProxySource()"},
        {GroupLoopIssue{.names = QStringList({"A", "B", "A"})}, "CustomIssue.groupLoop(names: [A, B, A])"},
        {InvalidEmptyFallbackIssue{.name = "HK"}, "CustomIssue.invalidEmptyFallback(name: HK)"},
        {InvalidFilterIssue{.name = "Filter", .message = "bad ("},
         "CustomIssue.invalidFilter(name: Filter, message: bad ()"},
        {InvalidPayloadIssue{.error = RulePayloadError::dscpRange},
         "CustomIssue.invalidPayload(error: RulePayloadError.dscpRange)"},
        {MissingRuleSetIssue{.name = ""}, "CustomIssue.missingRuleSet(name: )"},
        {MissingSubRuleIssue{.name = "sub"}, "CustomIssue.missingSubRule(name: sub)"},
        {MissingTargetIssue{.name = "a,b"}, "CustomIssue.missingTarget(name: a,b)"},
        {MissingDialerIssue{.name = "relay"}, "CustomIssue.missingDialer(name: relay)"},
        {DialerLoopIssue{.proxy = "HK", .target = "Relay"}, "CustomIssue.dialerLoop(proxy: HK, target: Relay)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.issue.toString(), QString::fromUtf8(c.expected));
}

TEST(CustomIssue, EqualOnlyForTheSameVariantWithEqualFields)
{
    struct Case
    {
        const char *name;
        CustomIssue a;
        CustomIssue b;
        bool equal;
    };
    // Each unequal pair differs in one respect: which field holds a value, the order of names, the
    // variant, or letter case. The order of names matters because a list such as a group loop
    // describes a path.
    const Case cases[] = {
        {"constants", NoProxySourceIssue{}, NoProxySourceIssue{}, true},
        {"equal fields", DialerLoopIssue{.proxy = "a", .target = "b"}, DialerLoopIssue{.proxy = "a", .target = "b"},
         true},
        {"swapped fields", DialerLoopIssue{.proxy = "a", .target = "b"}, DialerLoopIssue{.proxy = "b", .target = "a"},
         false},
        {"names in another order", MissingProxiesIssue{.names = QStringList({"a", "b"})},
         MissingProxiesIssue{.names = QStringList({"b", "a"})}, false},
        {"same names, other variant", MissingProxiesIssue{.names = QStringList({"a"})},
         MissingProvidersIssue{.names = QStringList({"a"})}, false},
        {"same name, other variant", MissingTargetIssue{.name = "a"}, MissingDialerIssue{.name = "a"}, false},
        {"constants of two variants", EmptyNameIssue{}, NoProxySourceIssue{}, false},
        {"letter case", ReservedNameIssue{.name = "GLOBAL"}, ReservedNameIssue{.name = "global"}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        // Hashes are compared only for equal pairs, since unequal values may share a hash without
        // breaking a hash table.
        if (c.equal) {
            EXPECT_EQ(qHash(c.a), qHash(c.b)) << c.name;
        }
    }
}

TEST(CustomProfileIssues, EmptySectionsAreTheLoadingValue)
{
    const CustomProfileIssues loading{};
    // A record whose sections are all empty equals the default one, so the value alone cannot tell
    // "still loading" from "no issues found".
    EXPECT_EQ((CustomProfileIssues{.proxyGroups = {}, .rules = {}, .dialers = {}, .dns = {}, .ntp = {}}), loading);
    EXPECT_TRUE(loading.toString().startsWith(QLatin1String("CustomProfileIssues(proxyGroups: ")));

    const CustomProfileIssues found{
        .proxyGroups = {{1, {NoProxySourceIssue{}}}, {2, {EmptyNameIssue{}}}},
        .dns = {MissingProxiesIssue{.names = QStringList({"relay"})}},
    };
    // The same two group entries are inserted in the opposite order.
    const CustomProfileIssues reordered{
        .proxyGroups = {{2, {EmptyNameIssue{}}}, {1, {NoProxySourceIssue{}}}},
        .dns = {MissingProxiesIssue{.names = QStringList({"relay"})}},
    };
    EXPECT_NE(found, loading);
    EXPECT_EQ(found, reordered);
    // The hash must also ignore insertion order; one that mixed the entries in sequence would give
    // equal records different hashes.
    EXPECT_EQ(qHash(found), qHash(reordered));
    // The replacement keeps the name "relay" but uses another variant, which is enough to make the
    // records differ. The original is const, so the edit acts on a copy.
    EXPECT_NE(found, found.copyWith([](CustomProfileIssues &i) { i.dns = {MissingDialerIssue{.name = "relay"}}; }));
}

} // namespace

// The texts of custom-profile problems, one case per kind, in English.

#include "app/views/shared/form/custom_issue_views.h"

#include "app/l10n/l10n.h"

#include <gtest/gtest.h>

namespace customissuetextstest {

// Compares the English wording of custom-profile issues, singly and joined, with literal strings.
// Both tests take their texts from english(), which loads them on the first call and hands the
// same object to later callers. The first test sends a table of issues through customIssueMessage,
// and the second passes whole lists to customIssuesMessage, which builds on the same single texts.
const AppLocalizations &english()
{
    // A static local lives until the program ends, so the reference returned stays valid for both
    // tests.
    static const AppLocalizations texts = AppLocalizations::load(Locale(QStringLiteral("en")));
    return texts;
}

struct Case
{
    CustomIssue issue;
    QString text;
};

TEST(CustomIssueMessage, GivesTheTextOfEveryKind)
{
    // InvalidPayloadIssue has three rows because its text depends on the error value, whereas the
    // other kinds have one fixed sentence with their fields filled in.
    const QList<Case> cases = {
        {DialerLoopIssue{.proxy = "A", .target = "B"}, "A dials through B, which leads back to A, so the dial loops"},
        {MissingDialerIssue{.name = "HK"}, "The dialer proxy HK does not exist"},
        {MissingTargetIssue{.name = "X"}, "X is an invalid policy"},
        {MissingSubRuleIssue{.name = "s"}, "s is an invalid SUB_RULE"},
        {MissingRuleSetIssue{.name = "ads"}, "ads is an invalid rule set"},
        {InvalidPayloadIssue{.error = RulePayloadError::network}, "Only tcp or udp is supported"},
        {InvalidPayloadIssue{.error = RulePayloadError::numberRange},
         "Enter numbers or ranges such as 80 or 8000-9000, separated by /"},
        {InvalidPayloadIssue{.error = RulePayloadError::dscpRange}, "A DSCP mark cannot exceed 63"},
        {InvalidFilterIssue{.name = "(", .message = "missing )"}, "( is not a valid regex: missing )"},
        {InvalidEmptyFallbackIssue{.name = "G"},
         "The empty fallback must be a proxy, but G does not exist or is a proxy group"},
        {GroupLoopIssue{.names = {"A", "B", "A"}}, "Proxy groups reference each other in a loop: A › B › A"},
        {NoProxySourceIssue{}, "No proxies or proxy providers are selected, so the core rejects this group"},
        {MissingProvidersIssue{.names = {"p1", "p2"}}, "These proxy providers do not exist: p1, p2"},
        {MissingProxiesIssue{.names = {"x", "y"}}, "These proxies or policies do not exist: x, y"},
        {CoreRejectedIssue{.message = "bad port"}, "The core cannot parse this proxy: bad port"},
        {DuplicateNameIssue{.name = "N"}, "The name N is already used by another proxy or proxy group"},
        {ReservedNameIssue{.name = "DIRECT"}, "DIRECT is a built-in policy name and cannot be used here"},
        {EmptyNameIssue{}, "The name is empty"},
    };
    // EXPECT lets the loop go on after a mismatch, and the issue's own string tells which row
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(customIssueMessage(english(), c.issue), c.text) << c.issue.toString().toStdString();
}

TEST(CustomIssuesMessage, OneIssueAloneSeveralAsBulletLinesNoneEmpty)
{
    const CustomIssue empty = EmptyNameIssue{};
    const CustomIssue hk = MissingDialerIssue{.name = "HK"};
    // QString compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(customIssuesMessage(english(), {}), QString());
    EXPECT_EQ(customIssuesMessage(english(), {hk}), QStringLiteral("The dialer proxy HK does not exist"));
    // Bullets appear from two issues on; the order given is kept and no line break follows the
    // last line.
    EXPECT_EQ(customIssuesMessage(english(), {empty, hk}),
              QStringLiteral("• The name is empty\n• The dialer proxy HK does not exist"));
}

} // namespace customissuetextstest

#include "app/providers/state/profile_check.h"

#include "app/providers/state/custom_issues.h"
#include "tests/providers/state/custom_profile_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace customtest;

namespace checktest {

QString issuesText(const CustomProfileIssues &issues)
{
    return issues.toString();
}

// A profile with loops of every kind: membership loops, proxies dialing
// each other, themselves, a group, a dialer that names nothing, and a
// custom proxy named like a group that dials through the groups.
struct EditedProfile
{
    QList<ProxyGroup> groups;
    QList<CustomProxy> proxies{customProxy(1, "P0"), customProxy(2, "P1"), customProxy(3, "P2"),
                               customProxy(4, "P3"), customProxy(5, "P4"), customProxy(6, "G2"),
                               customProxy(7, "Lone")};
    QStringList links{"P0>G1", "P1>P2", "P2>P1", "P3>P3", "G2>G0", "P4>nowhere", "Lone>G3"};
    QList<Rule> rules{Rule::parse(QStringLiteral("MATCH,Lone"), 1), Rule::parse(QStringLiteral("DOMAIN,a.com,P4"), 2)};
    ProfileOverrides overrides;

    EditedProfile()
    {
        for (int i = 0; i < 6; ++i)
            groups.append(groupNamed(i + 1, QStringLiteral("G%1").arg(i), {QStringLiteral("G%1").arg((i + 1) % 6)}));
        overrides.ntp.enable = true;
        overrides.ntp.dialerProxy = QStringLiteral("Lone");
        overrides.ntpOverrideKeys = {NtpOverrideKey::enable, NtpOverrideKey::dialerProxy};
    }
    [[nodiscard]] CustomProfileData data() const { return profileData(groups, proxies, links); }
};

} // namespace checktest

using namespace checktest;

// Every step edits the profile as a user would, one change at a time; the
// kept check must equal a check from scratch after each.
TEST(ProfileCheck, EachEditGivesTheIssuesOfACheckFromScratch)
{
    const QStringList pool{"G0", "G1", "G2", "G3", "G4", "G5", "P0", "P1", "P2", "P3", "P4", "Lone",
                           "DIRECT", "GLOBAL", "ghost"};
    std::mt19937 random(7);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    EditedProfile edited;
    ProfileCheck check;
    int memberEdits = 0;
    for (int step = 0; step < 400; ++step) {
        ProxyGroup &group = edited.groups[pick(int(edited.groups.size()))];
        switch (pick(10)) {
        case 0:
            group.includeAll = !group.includeAll.value_or(false);
            break;
        case 1:
            group.emptyFallback = pick(2) ? QStringLiteral("DIRECT") : QStringLiteral("P0");
            break;
        case 2:
            // A rename, sometimes to the name of another group.
            group.name = QStringLiteral("G%1").arg(pick(7));
            break;
        case 3:
            group.filter = pick(2) ? QString() : QStringLiteral("HK");
            break;
        default: {
            QList<QString> members;
            for (int k = pick(4); k > 0; --k)
                members.append(pool.at(pick(int(pool.size()))));
            group.proxies = members;
            memberEdits += 1;
        }
        }
        const CustomProfileData data = edited.data();
        SCOPED_TRACE(step);
        ASSERT_EQ(issuesText(check.issues(data, edited.proxies, edited.rules, edited.overrides)),
                  issuesText(customProfileIssues(data, edited.proxies, edited.rules, edited.overrides)));
    }
    EXPECT_GT(memberEdits, 200);
}

// The custom-profile editor's decisions without widgets: readiness, the
// untouched and empty tests, the providers a profile names, the overview's
// banner and tiles, the tile grid and the More rows.

#include "app/views/profiles/custom/custom_profile_content.h"

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"

#include <gtest/gtest.h>

namespace customprofilecontenttest {

using namespace customprofile;

// Plain values go into the functions of the customprofile namespace and the results are compared,
// with no scene or database involved. The small builders below make a profile, a group, a rule or
// a set of loaded lists, and a test then changes the one field it is about. Larger decisions are
// tables of cases run by a single loop, which prints the case's name or inputs when a row fails.
// Tests that compare user-visible strings take their texts from here, so that the expected wording
// is the English one.
const AppLocalizations &english()
{
    // The initialiser of a static local runs on the first call only, so the locale is loaded once
    // however many tests ask for the texts.
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
    return currentAppLocalizations();
}

// All profiles made here share the id 9 and, unless told otherwise, the label, so a comparison
// with the initial profile turns on what the test changed.
Profile custom(const QString &label = QStringLiteral("Unnamed"))
{
    Profile p = Profile::custom(label);
    p.id = 9;
    return p;
}

// An unset `use` means that the group names no providers at all, which is distinct from an empty
// list. Every group gets the id 1, so tests tell groups apart by name.
ProxyGroup group(const QString &name, QList<QString> proxies = {}, std::optional<QList<QString>> use = std::nullopt)
{
    return ProxyGroup{.id = 1, .name = name, .proxies = std::move(proxies), .use = std::move(use)};
}

Rule rule(const QString &line, qint64 id = 1)
{
    return Rule::parse(line, id);
}

// Every list is present but empty, which stands for "loaded, with nothing in it". A test resets
// one of the optionals to stand for a list that is still loading.
ProfileLists emptyLists()
{
    return {.groups = QList<ProxyGroup>(), .rules = QList<Rule>(), .dialers = OrderedMap<qint64, QString>()};
}

TEST(CustomProfileContent, ReadyNeedsTheSettledRouteTheDataAndLoadedRules)
{
    // This state meets every condition that the page data can meet. The copies below each break
    // one of them, so a failure points to the condition that is no longer checked.
    const PageState loaded{.inputs = {.profile = custom(), .data = CustomProfileData{}, .rules = QList<Rule>()},
                           .rulesLoading = false};
    EXPECT_TRUE(isReady(true, loaded));
    EXPECT_FALSE(isReady(false, loaded));
    PageState noData = loaded;
    noData.inputs.data.reset();
    EXPECT_FALSE(isReady(true, noData));
    PageState loading = loaded;
    loading.rulesLoading = true;
    EXPECT_FALSE(isReady(true, loading));
}

TEST(CustomProfileContent, TheTitleFallsBackToTheInitialProfile)
{
    EXPECT_EQ(title(custom(QStringLiteral("Now")), custom(QStringLiteral("Then"))), QStringLiteral("Now"));
    // The initial profile is used only while there is no current one; with neither, the title is
    // an empty string and not an error.
    EXPECT_EQ(title(std::nullopt, custom(QStringLiteral("Then"))), QStringLiteral("Then"));
    EXPECT_EQ(title(std::nullopt, std::nullopt), QString());
}

TEST(CustomProfileContent, UntouchedFollowsItsRulesInOrder)
{
    // Each variant differs from the initial profile or from the empty lists in a single point, so
    // every row of the table tests one rule.
    const Profile initial = custom();
    Profile renamed = custom(QStringLiteral("Mine"));
    Profile withDns = custom();
    withDns.overrides.dnsOverrideKeys.insert(DnsOverrideKey::enable);
    ProfileLists oneGroup = emptyLists();
    oneGroup.groups = QList<ProxyGroup>{group(QStringLiteral("G"))};
    ProfileLists groupsLoading = emptyLists();
    groupsLoading.groups.reset();
    ProfileLists oneRule = emptyLists();
    oneRule.rules = QList<Rule>{rule(QStringLiteral("MATCH,DIRECT"))};
    ProfileLists rulesLoading = emptyLists();
    rulesLoading.rules.reset();
    ProfileLists oneDialer = emptyLists();
    oneDialer.dialers->insert(4, QStringLiteral("G"));

    struct Case
    {
        const char *name;
        bool settled;
        std::optional<Profile> profile;
        ProfileLists lists;
        bool untouched;
    };
    // The first row puts the unsettled route ahead of everything else: the profile is renamed and
    // has a rule, yet it counts as untouched. After that a missing profile or a list still loading
    // gives false, so nothing passes as untouched before it is known. A dialer alone does not
    // count as a change.
    const QList<Case> cases{
        {"never settled, even when changed", false, renamed, oneRule, true},
        {"gone", true, std::nullopt, emptyLists(), false},
        {"renamed", true, renamed, emptyLists(), false},
        {"an override", true, withDns, emptyLists(), false},
        {"a group", true, initial, oneGroup, false},
        {"groups still loading", true, initial, groupsLoading, false},
        {"a rule", true, initial, oneRule, false},
        {"rules still loading", true, initial, rulesLoading, false},
        {"only a dialer", true, initial, oneDialer, true},
        {"nothing", true, initial, emptyLists(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isUntouched(c.settled, c.profile, initial, c.lists), c.untouched) << c.name;
}

TEST(CustomProfileContent, EmptyIgnoresTheLabelButNotDialersOrOverrides)
{
    Profile withDns = custom();
    withDns.overrides.dnsOverrideKeys.insert(DnsOverrideKey::enable);
    // The same single dialer that leaves a profile untouched in the test above makes it non-empty
    // here, so the two functions cannot stand in for each other.
    ProfileLists oneDialer = emptyLists();
    oneDialer.dialers->insert(4, QStringLiteral("G"));
    ProfileLists dialersLoading = emptyLists();
    // A list that has not loaded may still turn out to hold something, so it must not pass as
    // empty.
    dialersLoading.dialers.reset();

    EXPECT_TRUE(isEmpty(custom(QStringLiteral("Named by hand")), emptyLists()));
    EXPECT_FALSE(isEmpty(std::nullopt, emptyLists()));
    EXPECT_FALSE(isEmpty(withDns, emptyLists()));
    EXPECT_FALSE(isEmpty(custom(), oneDialer));
    EXPECT_FALSE(isEmpty(custom(), dialersLoading));
}

TEST(CustomProfileContent, ReferencedProvidersListEachNameOnceWhereItFirstOccurs)
{
    // Group A gives sub1 and sub2; group B repeats sub2, which is dropped, and adds sub3. Among
    // the rules, ads comes from the first and cn from inside the AND of the second, whose own ads
    // is a repeat. MATCH names no provider.
    const QList<ProxyGroup> groups{group(QStringLiteral("A"), {}, QList<QString>{"sub1", "sub2"}),
                                   group(QStringLiteral("B"), {}, QList<QString>{"sub2", "sub3"})};
    const QList<Rule> rules{rule(QStringLiteral("RULE-SET,ads,REJECT"), 1),
                            rule(QStringLiteral("AND,((RULE-SET,cn),(RULE-SET,ads)),DIRECT"), 2),
                            rule(QStringLiteral("MATCH,DIRECT"), 3)};
    const ReferencedProviders providers = referencedProviders(groups, rules, custom());
    EXPECT_EQ(providers.proxyProviders, (QList<QString>{"sub1", "sub2", "sub3"}));
    EXPECT_EQ(providers.ruleProviders, (QList<QString>{"ads", "cn"}));

    // Lists still loading name nothing.
    EXPECT_EQ(referencedProviders(std::nullopt, std::nullopt, std::nullopt), ReferencedProviders{});

    // Five names are referenced, three proxy providers and two rule providers. The data knows sub1
    // and ads, which leaves sub2, sub3 and cn: 3 missing. Without data nothing can be called
    // missing, so the count is 0.
    CustomProfileData data;
    data.proxyProviders.insert(QStringLiteral("sub1"));
    data.ruleProviders.insert(QStringLiteral("ads"));
    EXPECT_EQ(missingProviders(providers, data), 3);
    EXPECT_EQ(missingProviders(providers, std::nullopt), 0);
}

TEST(CustomProfileContent, OnlyDialersOfTheProfilesOwnProxiesCount)
{
    CustomProfileData data;
    // Both names are in the proxies, but only "mine" is listed by a group. The dialer of "stray"
    // therefore adds nothing, and the count rises to 1 only once "mine" has a dialer too.
    data.proxyGroups = {group(QStringLiteral("G"), {QStringLiteral("mine")})};
    data.proxies = OrderedSet<QString>{QStringLiteral("mine"), QStringLiteral("stray")};
    data.dialers.insert(QStringLiteral("stray"), QStringLiteral("G"));
    EXPECT_EQ(dialerCount(data), 0);
    data.dialers.insert(QStringLiteral("mine"), QStringLiteral("G"));
    EXPECT_EQ(dialerCount(data), 1);
    EXPECT_EQ(dialerCount(std::nullopt), 0);
}

TEST(CustomProfileContent, SectionStatusReadsTheOverriddenSwitches)
{
    // Without a profile the defaults are reported: DNS on, NTP and sniffer off.
    EXPECT_EQ(sectionStatus(std::nullopt), (SectionStatus{.dns = true, .ntp = false, .sniffer = false}));
    Profile p = custom();
    // Each switch is set together with its override key, the pair that marks a value as overridden
    // by the profile. For TUN the keys themselves are counted, so one inserted key gives
    // tunSettings = 1.
    p.overrides.dns.enable = false;
    p.overrides.dnsOverrideKeys.insert(DnsOverrideKey::enable);
    p.overrides.ntp.enable = true;
    p.overrides.ntpOverrideKeys.insert(NtpOverrideKey::enable);
    p.overrides.tunOverrideKeys.insert(TunOverrideKey::excludeInterface);
    EXPECT_EQ(sectionStatus(p), (SectionStatus{.dns = false, .ntp = true, .sniffer = false, .tunSettings = 1}));
}

TEST(CustomProfileContent, TheOverviewSumsUpProblemsAndStatus)
{
    const AppLocalizations &texts = english();
    const QString two = QStringLiteral("2 items have problems, and applying this profile may fail");
    const QString one = QStringLiteral("1 items have problems, and applying this profile may fail");
    // `subtitles` and `flags` run in tile order, and the loop below compares them by index, so
    // each needs four entries.
    struct Case
    {
        const char *name;
        OverviewInputs inputs;
        std::optional<QString> banner;
        QList<TileSubtitle> subtitles; // rules, providers, DNS, More
        QList<bool> flags;
    };
    // The rules tile shows problems over total, "1 / 5", and leaves the total blank while rules
    // load, "1 / ". In the second case one DNS and one rule problem add up to the banner's 2. In
    // the last, one of 1 + 2 providers is missing, "1 / 3", and NTP plus one dialer give "2 in
    // effect". Its banner still says 1: the missing provider marks its tile but is not added to
    // the banner's sum.
    const QList<Case> cases{
        {"no problems",
         {.ruleCount = 5},
         std::nullopt,
         {{"5", Tone::plain}, {"0", Tone::plain}, {"Enabled", Tone::tertiary}, {"Default", Tone::muted}},
         {false, false, false, false}},
        {"a rule and a DNS problem",
         {.ruleCount = 5, .problems = {.dns = 1, .rules = 1}},
         two,
         {{"1 / 5", Tone::error}, {"0", Tone::plain}, {"Enabled", Tone::tertiary}, {"Default", Tone::muted}},
         {true, false, true, false}},
        {"rules loading",
         {.ruleCount = std::nullopt},
         std::nullopt,
         {{"", Tone::plain}, {"0", Tone::plain}, {"Enabled", Tone::tertiary}, {"Default", Tone::muted}},
         {false, false, false, false}},
        {"rules loading with a known problem",
         {.ruleCount = std::nullopt, .problems = {.rules = 1}},
         one,
         {{"1 / ", Tone::error}, {"0", Tone::plain}, {"Enabled", Tone::tertiary}, {"Default", Tone::muted}},
         {true, false, false, false}},
        {"NTP on and a dialer, DNS off, one provider missing",
         {.ruleCount = 0,
          .providers = {.proxyProviders = {"sub"}, .ruleProviders = {"ads", "cn"}},
          .missingProviders = 1,
          .status = {.dns = false, .ntp = true},
          .dialers = 1,
          .problems = {.ntp = 1}},
         one,
         {{"0", Tone::plain}, {"1 / 3", Tone::error}, {"Disabled", Tone::muted}, {"2 in effect", Tone::tertiary}},
         {false, true, false, true}},
    };
    for (const Case &c : cases) {
        const OverviewContent content = overviewContent(texts, c.inputs);
        EXPECT_EQ(content.banner, c.banner) << c.name;
        // Fatal on purpose: the loop reads four tiles by index and must not run on a shorter list.
        ASSERT_EQ(content.tiles.size(), 4) << c.name;
        for (qsizetype i = 0; i < 4; ++i) {
            EXPECT_EQ(content.tiles.at(i).subtitle, c.subtitles.at(i)) << c.name << " tile " << i;
            EXPECT_EQ(content.tiles.at(i).hasProblems, c.flags.at(i)) << c.name << " tile " << i;
        }
    }
    // Titles are checked once, with default inputs, as the table covers only subtitles and flags.
    const OverviewContent plain = overviewContent(texts, {});
    EXPECT_EQ(plain.tiles.at(0).title, QStringLiteral("Rule"));
    EXPECT_EQ(plain.tiles.at(1).title, QStringLiteral("External resources"));
    EXPECT_EQ(plain.tiles.at(2).title, QStringLiteral("DNS"));
    EXPECT_EQ(plain.tiles.at(3).title, QStringLiteral("More"));
}

TEST(CustomProfileContent, TheGridBalancesItsRows)
{
    struct Case
    {
        int width;
        int tiles;
        GridShape shape;
    };
    // The pairs 307 and 308, 623 and 624 sit on either side of a step in the column count. At 623
    // three columns fit, but 4 tiles would fall as 3 + 1; two rows are needed anyway, so perRow
    // becomes 2 and they fall as 2 + 2. Three tiles at 400 take two rows with one place left over.
    // A width of 0 still gives one column, so a page not yet laid out gets a usable shape.
    const QList<Case> cases{
        {307, 4, {.columns = 1, .rows = 4, .perRow = 1}},
        {308, 4, {.columns = 2, .rows = 2, .perRow = 2}},
        {623, 4, {.columns = 3, .rows = 2, .perRow = 2}},
        {624, 4, {.columns = 4, .rows = 1, .perRow = 4}},
        {400, 3, {.columns = 2, .rows = 2, .perRow = 2}},
        {0, 4, {.columns = 1, .rows = 4, .perRow = 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tileGrid(c.width, c.tiles), c.shape) << c.width << " wide, " << c.tiles << " tiles";
}

TEST(CustomProfileContent, MoreRowsReadCountsAndSwitches)
{
    const AppLocalizations &texts = english();
    struct Case
    {
        SectionStatus status;
        int dialers;
        bool dialerIssues;
        bool ntpIssues;
        QStringList subtitles;
        QList<bool> errors;
    };
    // The rows come in the order dialer proxy, NTP, sniffer, TUN. Zero has its own word, "None"
    // for dialers and "Default" for TUN, one takes the singular and more the plural. An issue flag
    // sets the error of its own row and leaves the subtitle alone: in the last case NTP is in
    // error and still reads "Disabled".
    const QList<Case> cases{
        {{}, 0, false, false, {"None", "Disabled", "Disabled", "Default"}, {false, false, false, false}},
        {{.ntp = true, .tunSettings = 1}, 1, true, false, {"1 proxy", "Enabled", "Disabled", "1 setting"},
         {true, false, false, false}},
        {{.sniffer = true, .tunSettings = 3}, 2, false, true, {"2 proxies", "Disabled", "Enabled", "3 settings"},
         {false, true, false, false}},
    };
    for (const Case &c : cases) {
        const MoreContent content = moreContent(texts, c.status, c.dialers, c.dialerIssues, c.ntpIssues);
        ASSERT_EQ(content.rows.size(), 4);
        for (qsizetype i = 0; i < 4; ++i) {
            EXPECT_EQ(content.rows.at(i).subtitle, c.subtitles.at(i)) << i;
            EXPECT_EQ(content.rows.at(i).error, c.errors.at(i)) << i;
        }
    }
    const MoreContent titles = moreContent(texts, {}, 0, false, false);
    EXPECT_EQ(titles.rows.at(0).title, QStringLiteral("Dialer proxy"));
    EXPECT_EQ(titles.rows.at(1).title, QStringLiteral("NTP"));
    EXPECT_EQ(titles.rows.at(2).title, QStringLiteral("Sniffer"));
    EXPECT_EQ(titles.rows.at(3).title, QStringLiteral("TUN"));
}

TEST(CustomProfileContent, ANameMustNotBeEmptyButIsNotTrimmed)
{
    const AppLocalizations &texts = english();
    EXPECT_EQ(validateProfileName(texts, QString()), QStringLiteral("Please enter the profile name"));
    // No value means that the name is accepted. A single space passes because the check looks at
    // the text as typed.
    EXPECT_EQ(validateProfileName(texts, QStringLiteral(" ")), std::nullopt);
    EXPECT_EQ(validateProfileName(texts, QStringLiteral("Mine")), std::nullopt);
}

} // namespace customprofilecontenttest

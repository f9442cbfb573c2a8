// The optional settings of a proxy group and the pure parts of its form:
// which options exist for which type, their added values and removal, the
// rows and the add sheet, the sheets' entries, the visible issues and the
// row values with their edits.

#include "app/views/profiles/custom/group_form_content.h"

#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/models/defaults.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace groupformcontenttest {

// Loads the English texts on the first call only and returns the current localizations on every
// call. The expected labels in these tests are English literals, so tests that compare labels take
// their texts from here.
const AppLocalizations &english()
{
    // A function-local static is initialized once, so the lambda and its load run a single time,
    // however many tests ask for the texts.
    static const bool loaded = [] {
        (void)AppLocalizations::load(Locale(QStringLiteral("en")));
        return true;
    }();
    (void)loaded;
    // Returns whatever is current now, not a copy kept from the first call. A locale loaded
    // elsewhere later would show through here, as the static above doesn't load again.
    return currentAppLocalizations();
}

using S = std::optional<LoadBalanceStrategy>;

// Whether an option applies depends on the group's type and, for the hash key, on the strategy
// too. An unset strategy counts like consistent hashing: the hash key applies to a load-balance
// group with none, but not to one with round robin. The strategy alone is not enough, since a
// selector with consistent hashing still has no hash key.
TEST(GroupOptions, ApplyByTypeAndStrategy)
{
    struct Case
    {
        GroupOption option;
        GroupType type;
        // Optional, so that a row can tell a group that stores no strategy from one that stores
        // the default.
        S strategy;
        bool applies;
    };
    const QList<Case> cases{
        {GroupOption::hashKey, GroupType::LoadBalance, std::nullopt, true},
        {GroupOption::hashKey, GroupType::LoadBalance, LoadBalanceStrategy::consistentHashing, true},
        {GroupOption::hashKey, GroupType::LoadBalance, LoadBalanceStrategy::stickySessions, true},
        {GroupOption::hashKey, GroupType::LoadBalance, LoadBalanceStrategy::roundRobin, false},
        {GroupOption::hashKey, GroupType::Selector, LoadBalanceStrategy::consistentHashing, false},
        {GroupOption::hashKey, GroupType::URLTest, std::nullopt, false},
        {GroupOption::hashKey, GroupType::Fallback, std::nullopt, false},
        {GroupOption::tolerance, GroupType::URLTest, std::nullopt, true},
        {GroupOption::tolerance, GroupType::Fallback, std::nullopt, false},
        {GroupOption::tolerance, GroupType::Selector, std::nullopt, false},
        {GroupOption::defaultSelected, GroupType::Selector, std::nullopt, true},
        {GroupOption::defaultSelected, GroupType::URLTest, std::nullopt, false},
        {GroupOption::strategy, GroupType::LoadBalance, std::nullopt, true},
        {GroupOption::strategy, GroupType::Selector, std::nullopt, false},
        {GroupOption::emptyFallback, GroupType::Fallback, std::nullopt, true},
        {GroupOption::interval, GroupType::Selector, std::nullopt, true},
        {GroupOption::disableUDP, GroupType::LoadBalance, LoadBalanceStrategy::roundRobin, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.option));
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(appliesTo(c.option, c.type, c.strategy), c.applies);
    }
}

// Runs each option through reset and then clear. Reset must store the value an option starts with
// when it is added, clear must take the value away again, and neither may disturb the rest of the
// group.
TEST(GroupOptions, ResetSetsTheAddedValueAndClearTouchesOneField)
{
    // The hash key is set beforehand on purpose. Its own row then shows reset replacing "in-user"
    // with an empty text, and the other rows show that a field already held stays held.
    const ProxyGroup base{.id = 4, .name = QStringLiteral("G"), .proxies = QList<QString>{"A"},
                          .hashKey = QStringLiteral("in-user"), .icon = QStringLiteral("x")};
    struct Case
    {
        GroupOption option;
        // A predicate rather than an expected value, because the options' fields have different
        // types: text, numbers, switches and an enum.
        std::function<bool(const ProxyGroup &)> holdsReset;
    };
    // An unset field equals none of these values. The checks against false, 0 and the empty text
    // therefore demand that the value is really stored, not merely that the option is off or
    // missing.
    const QList<Case> cases{
        {GroupOption::emptyFallback, [](const ProxyGroup &g) { return g.emptyFallback == QStringLiteral("COMPATIBLE"); }},
        {GroupOption::url, [](const ProxyGroup &g) { return g.url == defaultTestUrl(); }},
        {GroupOption::interval, [](const ProxyGroup &g) { return g.interval == 300; }},
        {GroupOption::timeout, [](const ProxyGroup &g) { return g.timeout == 5000; }},
        {GroupOption::maxFailedTimes, [](const ProxyGroup &g) { return g.maxFailedTimes == 5; }},
        {GroupOption::lazy, [](const ProxyGroup &g) { return g.lazy == true; }},
        {GroupOption::expectedStatus, [](const ProxyGroup &g) { return g.expectedStatus == QString(""); }},
        {GroupOption::tolerance, [](const ProxyGroup &g) { return g.tolerance == 0; }},
        {GroupOption::defaultSelected, [](const ProxyGroup &g) { return g.defaultSelected == QString(""); }},
        {GroupOption::strategy,
         [](const ProxyGroup &g) { return g.strategy == LoadBalanceStrategy::consistentHashing; }},
        {GroupOption::hashKey, [](const ProxyGroup &g) { return g.hashKey == QString(""); }},
        {GroupOption::hidden, [](const ProxyGroup &g) { return g.hidden == false; }},
        {GroupOption::disableUDP, [](const ProxyGroup &g) { return g.disableUDP == false; }},
    };
    // Ties the table to the full list of options: a new option without a row here stops the test
    // before the loop. Only the number is compared, so a row entered twice could stand in for a
    // missing one.
    ASSERT_EQ(cases.size(), allGroupOptions().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(labelOf(c.option, english()).toStdString());
        // Starts from the base each time, so no row sees the value added by the row before it.
        const ProxyGroup added = reset(c.option, base);
        EXPECT_TRUE(c.holdsReset(added));
        // Zero, false and the empty text must count as held too. Otherwise a tolerance just added
        // as 0 would look as if it had never been added.
        EXPECT_TRUE(holdsValue(c.option, added));
        // Clears the added group, not the base, so there is a value to remove in each row.
        const ProxyGroup cleared = clear(c.option, added);
        EXPECT_FALSE(holdsValue(c.option, cleared));
        // Every other field is as it was.
        for (const GroupOption other : allGroupOptions()) {
            // Compares only whether each other option is held, not its value. The option under
            // test is left out because its state is meant to change.
            if (other != c.option)
                EXPECT_EQ(holdsValue(other, added), holdsValue(other, base));
        }
        // These fields have no row in the table, so the loop above can't watch them. They are
        // compared by value instead.
        EXPECT_EQ(added.id, base.id);
        EXPECT_EQ(added.proxies, base.proxies);
        EXPECT_EQ(added.icon, base.icon);
    }
    // Clearing the strategy keeps the hash key.
    const ProxyGroup balanced = reset(GroupOption::strategy, base);
    EXPECT_EQ(clear(GroupOption::strategy, balanced).hashKey, QStringLiteral("in-user"));
}

// Being set in the form and being written to the definition are two different things. A number of
// 0 is set and written, while an empty text is set, so that its row shows, but stays out of the
// definition.
TEST(GroupOptions, ZeroAndEmptyAddedValuesCountAsSetButOnlyZeroIsWritten)
{
    ProxyGroup urlTest{.id = 1, .name = QStringLiteral("Auto"), .type = GroupType::URLTest,
                       .proxies = QList<QString>{"DIRECT"}};
    urlTest = reset(GroupOption::tolerance, urlTest);
    urlTest = reset(GroupOption::expectedStatus, urlTest);
    // Exactly the two added options. The id, name, type and proxies that the group was built with
    // don't count as options.
    EXPECT_EQ(shownIn(urlTest), (GroupOptionSet{GroupOption::expectedStatus, GroupOption::tolerance}));
    const Json definition = urlTest.definition();
    // The fallback of -1 tells a missing key from a written 0: without the key this would read -1
    // and fail.
    EXPECT_EQ(definition.value("tolerance", -1), 0);
    EXPECT_FALSE(definition.contains("expected-status"));

    ProxyGroup select{.id = 2, .name = QStringLiteral("S"), .proxies = QList<QString>{"DIRECT"}};
    select = reset(GroupOption::defaultSelected, select);
    // The empty default selection keeps its row in the form, although the next check finds no key
    // for it in the definition.
    EXPECT_TRUE(shownIn(select).contains(GroupOption::defaultSelected));
    EXPECT_FALSE(select.definition().contains("default-selected"));

    ProxyGroup balance{.id = 3, .name = QStringLiteral("B"), .type = GroupType::LoadBalance,
                       .proxies = QList<QString>{"DIRECT"}};
    balance = reset(GroupOption::hashKey, balance);
    EXPECT_TRUE(shownIn(balance).contains(GroupOption::hashKey));
    EXPECT_FALSE(balance.definition().contains("hash-key"));
}

// The value in effect differs from the stored one in two cases: an unset and an empty fallback
// both read as COMPATIBLE. Any other text, such as DIRECT, comes back as stored.
TEST(GroupOptions, EmptyFallbackInEffect)
{
    EXPECT_EQ(emptyFallbackOf(ProxyGroup{}), QStringLiteral("COMPATIBLE"));
    EXPECT_EQ(emptyFallbackOf(ProxyGroup{.emptyFallback = QString("")}), QStringLiteral("COMPATIBLE"));
    EXPECT_EQ(emptyFallbackOf(ProxyGroup{.emptyFallback = QStringLiteral("DIRECT")}), QStringLiteral("DIRECT"));
}

// The rows are the options that are both in the shown set and apply to the type and strategy. What
// can be added also has to apply, but must not be shown yet.
TEST(GroupFormContent, RowsAndAddableFollowTypeStrategyAndShown)
{
    // Written out of row order on purpose: lazy stands before interval here, yet the expected rows
    // have interval first. The order of the rows comes from the options, not from the set.
    const GroupOptionSet shown{GroupOption::lazy, GroupOption::interval, GroupOption::hashKey, GroupOption::tolerance};
    struct Case
    {
        GroupType type;
        S strategy;
        QList<GroupOption> rows;
        // False in all four rows, for two reasons. In the first three the hash key doesn't apply,
        // and in the last it does but already has its row.
        bool offersHashKey;
    };
    const QList<Case> cases{
        {GroupType::URLTest, std::nullopt, {GroupOption::interval, GroupOption::lazy, GroupOption::tolerance}, false},
        // The tolerance keeps its place in `shown` while another type hides it.
        {GroupType::Selector, std::nullopt, {GroupOption::interval, GroupOption::lazy}, false},
        {GroupType::LoadBalance, LoadBalanceStrategy::roundRobin, {GroupOption::interval, GroupOption::lazy}, false},
        {GroupType::LoadBalance, LoadBalanceStrategy::consistentHashing,
         {GroupOption::interval, GroupOption::lazy, GroupOption::hashKey}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        const GroupOptionRows rows = groupOptionRows(c.type, c.strategy, shown);
        EXPECT_EQ(rows.rows, c.rows);
        EXPECT_EQ(rows.addable.contains(GroupOption::hashKey), c.offersHashKey);
    }
    // Not shown, consistent hashing offers it; round robin does not.
    EXPECT_TRUE(groupOptionRows(GroupType::LoadBalance, LoadBalanceStrategy::consistentHashing, {})
                    .addable.contains(GroupOption::hashKey));
    EXPECT_FALSE(groupOptionRows(GroupType::LoadBalance, LoadBalanceStrategy::roundRobin, {})
                     .addable.contains(GroupOption::hashKey));
}

// Options of one section are gathered under one heading, and the headings stand in the order in
// which their first option comes up. For a selector the empty fallback comes first, so Other leads
// and also takes the later options of its kind, though the health check options lie in between.
TEST(GroupFormContent, AddSheetGroupsBySectionInTheOrderOfTheFirstOption)
{
    // Flattens the sections into one list, so that a single comparison covers headings, entries
    // and their order. A heading stands in brackets, as in "[Other]", and a section without a
    // title would read "[]".
    const auto labelsOf = [](const QList<ChoiceSection<GroupOption>> &sections) {
        QStringList out;
        for (const auto &section : sections) {
            out.append(QStringLiteral("[%1]").arg(section.title.value_or(QString())));
            for (const GroupOption option : section.items)
                out.append(labelOf(option, english()));
        }
        return out;
    };
    // With nothing shown yet, the sheet offers whatever applies to a selector: the default
    // selection is there, the tolerance and the strategy are not.
    const GroupOptionRows selector = groupOptionRows(GroupType::Selector, std::nullopt, {});
    EXPECT_EQ(labelsOf(addOptionSections(english(), selector.addable)),
              (QStringList{"[Other]", "Empty fallback", "Default selection", "Hide from list", "Disable UDP",
                           "[Health check]", "Test URL", "Test interval", "Timeout", "Max failures", "Test when used",
                           "Expected status"}));
    // Without the empty fallback, Health check leads.
    const GroupOptionRows withFallback =
        groupOptionRows(GroupType::LoadBalance, std::nullopt, {GroupOption::emptyFallback});
    EXPECT_EQ(labelsOf(addOptionSections(english(), withFallback.addable)),
              (QStringList{"[Health check]", "Test URL", "Test interval", "Timeout", "Max failures",
                           "Test when used", "Expected status", "[Other]", "Strategy", "Hash by inbound user",
                           "Hide from list", "Disable UDP"}));
}

// The entries offered by the choice sheets, and the values they mark for a group that stores
// nothing.
TEST(GroupFormContent, SheetEntriesAndMarks)
{
    ASSERT_EQ(typeSections().size(), 1);
    EXPECT_EQ(typeSections().first().items, (QList<GroupType>{GroupType::Selector, GroupType::URLTest,
                                                             GroupType::Fallback, GroupType::LoadBalance}));
    EXPECT_EQ(strategySections().first().items.size(), 3);
    const ProxyGroup group{.name = QStringLiteral("G"), .proxies = QList<QString>{"A", "B"}};
    const QList<ChoiceSection<QString>> defaults = defaultSelectionSections(english(), group);
    // Stops the test here if a section is missing, as the calls to at() below need both.
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_EQ(defaults.at(0).title, std::nullopt);
    // The untitled first section holds a single empty name, the choice of no particular proxy. It
    // is the same value that defaultSelectedOf gives for a group without a selection, so that
    // entry can be marked.
    EXPECT_EQ(defaults.at(0).items, QList<QString>{QString()});
    EXPECT_EQ(defaults.at(1).title, QStringLiteral("Proxies"));
    EXPECT_EQ(defaults.at(1).items, (QList<QString>{"A", "B"}));
    // The Proxies section is there even for a group without proxies, only with no entries. Code
    // that reads the second section needs no check of the count.
    EXPECT_TRUE(defaultSelectionSections(english(), ProxyGroup{}).at(1).items.isEmpty());
    const QList<ChoiceSection<QString>> fallbacks = emptyFallbackSections(english());
    EXPECT_EQ(fallbacks.first().title, QStringLiteral("Basic strategies"));
    EXPECT_EQ(fallbacks.first().items,
              (QStringList{"DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE", "PASS", "PASS-RULE"}));
    EXPECT_EQ(strategyOf(ProxyGroup{}), LoadBalanceStrategy::consistentHashing);
    EXPECT_EQ(defaultSelectedOf(ProxyGroup{}), QString());
}

// The two flags say whether the group is new and whether a save was tried. Only new and not yet
// tried hides anything: the empty name, the missing proxy source and the core's rejection. Every
// other pair of flags shown here gives the full list.
TEST(GroupFormContent, VisibleIssuesHideUnsavedProblemsOfANewGroupUntilTheFirstSave)
{
    const CustomIssues group{EmptyNameIssue{}, NoProxySourceIssue{}, CoreRejectedIssue{.message = "x"},
                             InvalidEmptyFallbackIssue{.name = "HK"}};
    // Takes the error messages of the two filters, not their patterns. The place decides the name:
    // first Filter, then Exclude filter. An empty message means no issue, so this call yields one
    // entry.
    const CustomIssues filters = filterIssues(english(), {QString(), QStringLiteral("bad")});
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.first(), CustomIssue(InvalidFilterIssue{.name = "Exclude filter", .message = "bad"}));
    EXPECT_EQ(filterIssues(english(), {QStringLiteral("a"), QStringLiteral("b")}).first(),
              CustomIssue(InvalidFilterIssue{.name = "Filter", .message = "a"}));

    // The invalid fallback and the filter issues show at once, even in a new group. The group's
    // issues come before the filters'.
    EXPECT_EQ(visibleIssues(group, filters, true, false),
              (CustomIssues{InvalidEmptyFallbackIssue{.name = "HK"}, filters.first()}));
    EXPECT_EQ(visibleIssues(group, filters, true, true), group + filters);
    EXPECT_EQ(visibleIssues(group, filters, false, false), group + filters);
    // The name field is marked from the visible issues. While the empty name is hidden the field
    // stays unmarked, and the same group marks it once a save was tried.
    EXPECT_FALSE(marksName(visibleIssues(group, {}, true, false)));
    EXPECT_TRUE(marksName(visibleIssues(group, {}, true, true)));
    EXPECT_TRUE(marksName({ReservedNameIssue{.name = "DIRECT"}}));
    EXPECT_TRUE(marksName({DuplicateNameIssue{.name = "A"}}));
    // Works on the whole list and picks out only the issues that belong to the empty fallback row.
    EXPECT_EQ(emptyFallbackIssues(group), (CustomIssues{InvalidEmptyFallbackIssue{.name = "HK"}}));
}

// Blocking is a separate question from being visible. A missing proxy source is hidden at first in
// a new group and still blocks, while missing proxies or providers and a rejection by the core are
// reported but let the save go on.
TEST(GroupFormContent, WhatBlocksASave)
{
    struct Case
    {
        CustomIssue issue;
        bool blocks;
    };
    const QList<Case> cases{
        {DialerLoopIssue{}, true},
        {InvalidEmptyFallbackIssue{}, true},
        {GroupLoopIssue{}, true},
        {NoProxySourceIssue{}, true},
        {DuplicateNameIssue{}, true},
        {ReservedNameIssue{}, true},
        {EmptyNameIssue{}, true},
        {InvalidFilterIssue{}, true},
        {MissingProxiesIssue{}, false},
        {MissingProvidersIssue{}, false},
        {CoreRejectedIssue{}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.issue.toString().toStdString());
        EXPECT_EQ(blocksSave(c.issue), c.blocks);
    }
    // An unset filter keeps its place as an empty text, so the result has two entries here and a
    // reader can go by position.
    EXPECT_EQ(filtersOf(ProxyGroup{.filter = QStringLiteral("hk")}), (QStringList{"hk", ""}));
}

// Reads the value each row displays and then applies the edits a row can make. Numbers and texts
// go through withOptionText, switches through withOptionToggled.
TEST(GroupFormContent, RowValuesAndTheirEdits)
{
    // Stores lazy as false and leaves the timeout, the hidden flag, the default selection and the
    // empty fallback unset, so the table covers both stored values and what a row shows without
    // one.
    const ProxyGroup group{.name = QStringLiteral("G"), .interval = 300, .lazy = false,
                           .strategy = LoadBalanceStrategy::stickySessions, .hashKey = QStringLiteral("in-user")};
    struct Case
    {
        GroupOption option;
        OptionValue value;
    };
    // A row fills either the text or the switch. An unset number reads as empty text, while an
    // unset default selection and fallback read as the values in effect, "Default" and
    // "COMPATIBLE".
    const QList<Case> cases{
        {GroupOption::interval, {.text = "300"}},
        {GroupOption::timeout, {.text = ""}},
        {GroupOption::lazy, {.on = false}},
        {GroupOption::hidden, {.on = false}},
        {GroupOption::hashKey, {.on = true}},
        {GroupOption::strategy, {.text = "sticky-sessions"}},
        {GroupOption::defaultSelected, {.text = "Default"}},
        {GroupOption::emptyFallback, {.text = "COMPATIBLE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(labelOf(c.option, english()).toStdString());
        EXPECT_EQ(optionValueOf(english(), c.option, group), c.value);
    }
    // Test when used is on while unset.
    EXPECT_TRUE(optionValueOf(english(), GroupOption::lazy, ProxyGroup{}).on);

    // Emptying a text field unsets the option rather than storing 0 or an empty text, so its key
    // also leaves the definition.
    EXPECT_EQ(withOptionText(GroupOption::interval, group, "").interval, std::nullopt);
    // Larger than a 32-bit integer can hold (2147483647), so the number has to be parsed and
    // stored in 64 bits.
    EXPECT_EQ(withOptionText(GroupOption::timeout, group, "9999999999").timeout, 9999999999LL);
    EXPECT_EQ(withOptionText(GroupOption::url, group, "").url, std::nullopt);
    EXPECT_EQ(withOptionText(GroupOption::url, group, "http://a").url, QStringLiteral("http://a"));
    EXPECT_FALSE(withOptionText(GroupOption::interval, group, "").definition().contains("interval"));

    // The flag is the state before the toggle, not the wanted one: true turns the hash key off.
    // Off is stored as an empty text rather than unset, so the option is still held and its row
    // doesn't vanish under the user's hand.
    EXPECT_EQ(withOptionToggled(GroupOption::hashKey, group, true).hashKey, QString(""));
    EXPECT_TRUE(holdsValue(GroupOption::hashKey, withOptionToggled(GroupOption::hashKey, group, true)));
    EXPECT_EQ(withOptionToggled(GroupOption::hashKey, ProxyGroup{}, false).hashKey, QStringLiteral("in-user"));
    // The group stores no lazy value, but the row shows it as on, so the state passed in is true
    // and the toggle stores false.
    EXPECT_EQ(withOptionToggled(GroupOption::lazy, ProxyGroup{}, true).lazy, false);
    EXPECT_EQ(withOptionToggled(GroupOption::disableUDP, ProxyGroup{}, false).disableUDP, true);

    EXPECT_EQ(unitOf(GroupOption::interval), QStringLiteral("s"));
    EXPECT_EQ(unitOf(GroupOption::timeout), QStringLiteral("ms"));
    // A count has no unit, which is given as an empty text.
    EXPECT_EQ(unitOf(GroupOption::maxFailedTimes), QString());
    // Without a name the title falls back to a general text.
    EXPECT_EQ(quickEditTitle(english(), ProxyGroup{}), QStringLiteral("Quick edit"));
    EXPECT_EQ(quickEditTitle(english(), group), QStringLiteral("G"));
}

} // namespace groupformcontenttest

// The dialer screen of a custom profile over the real store and the
// stand-in core: which custom proxies it lists, which choices its sheet
// offers (none that makes the dial loop), and what a pick, "None" and a
// dismissal store.

#include "tests/views/profiles/custom/custom_profile_test_support.h"

#include "app/database/proxy_groups_dao.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/actions/proxy_dialers_action.h"
#include "app/providers/custom_proxies.h"
#include "app/providers/proxy_groups.h"
#include "app/views/profiles/custom/dialer_proxies_content.h"
#include "app/views/profiles/custom/dialer_proxies_view.h"
#include "app/views/profiles/custom/proxy_dialer_item.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/settings_rows.h"

#include <QApplication>
#include <QTest>

namespace dialerproxiestest {

using namespace customprofiletest;
using dialerproxies::DialerSheetContent;

// Checks how a proxy of a custom profile gets another proxy or a group to dial through. The first
// tests build the choice sheet's content from plain lists and check that no offered choice leads
// back to the proxy itself. The fixture then stores a profile with groups, proxies and dialers and
// shows the page, from which tests open the sheet, pick or dismiss, and compare the row with the
// stored dialers.
constexpr qint64 kProfile = 71;
constexpr qint64 kA = 1;
constexpr qint64 kB = 2;
constexpr qint64 kC = 3;

// The names a section of the sheet offers.
QStringList offered(const DialerSheetContent &sheet, int section)
{
    // Collects names and not labels; the two differ for the "None" entry.
    QStringList out;
    for (const auto &choice : sheet.sections.at(section).choices)
        out.append(choice.name);
    return out;
}

// Selector is the default type; a test passes another where the sheet's subtitle or a mix of types
// matters.
ProxyGroup group(qint64 id, const QString &name, QList<QString> members, GroupType type = GroupType::Selector)
{
    ProxyGroup g = selectGroup(id, name, std::move(members));
    g.type = type;
    return g;
}

ProxyGroup includeAllGroup(qint64 id, const QString &name)
{
    // Lists no member by name. Its reach comes from the flag alone, so a loop through it cannot be
    // found by looking at member names.
    ProxyGroup g = selectGroup(id, name, {});
    g.includeAll = true;
    return g;
}

// The sheet is built for A in each case. A choice is left out when dialing through it could lead
// back to A, whether directly, through nested groups or through another proxy's dialer.
TEST(DialerSheetChoices, OffersOnlyChoicesThatMakeNoLoop)
{
    (void)english();
    const QList<CustomProxy> proxies = {httpProxy(kA, QStringLiteral("A")), httpProxy(kB, QStringLiteral("B")),
                                        httpProxy(kC, QStringLiteral("C"))};
    struct Case
    {
        const char *what;
        QList<ProxyGroup> groups;
        QHash<qint64, QString> dialers;
        QStringList proxies;
        QStringList groupsOffered;
    };
    // In the first case G lists A and H lists G, so both lead back to A and only Free remains. In
    // the last, B already dials through A and G lists A, which leaves C as the only proxy and no
    // group.
    const QList<Case> cases = {
        {"a group listing A, and a group listing that group, reach A",
         {group(10, QStringLiteral("G"), {QStringLiteral("A"), QStringLiteral("B")}),
          group(11, QStringLiteral("H"), {QStringLiteral("G")}),
          group(12, QStringLiteral("Free"), {QStringLiteral("C")}, GroupType::URLTest)},
         {},
         {QStringLiteral("B"), QStringLiteral("C")},
         {QStringLiteral("Free")}},
        {"an include-all group is never offered while A dials directly",
         {group(10, QStringLiteral("G"), {QStringLiteral("A"), QStringLiteral("B")}),
          includeAllGroup(13, QStringLiteral("All")), group(12, QStringLiteral("Free"), {QStringLiteral("C")})},
         {},
         {QStringLiteral("B"), QStringLiteral("C")},
         {QStringLiteral("Free")}},
        {"nor once A has a dialer",
         {group(10, QStringLiteral("G"), {QStringLiteral("A"), QStringLiteral("B")}),
          includeAllGroup(13, QStringLiteral("All")), group(12, QStringLiteral("Free"), {QStringLiteral("C")})},
         {{kA, QStringLiteral("Free")}},
         {QStringLiteral("B"), QStringLiteral("C")},
         {QStringLiteral("Free")}},
        {"a listed proxy that dials through A is no choice",
         {group(10, QStringLiteral("G"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})},
         {{kB, QStringLiteral("A")}},
         {QStringLiteral("C")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CustomProfileData data = CustomProfileData::build(c.groups, {}, {}, proxies, c.dialers);
        // The same dialers go in twice, once inside the profile data and once as the map the sheet
        // takes, so the two must agree.
        DialerMap dialers;
        for (auto it = c.dialers.cbegin(); it != c.dialers.cend(); ++it)
            dialers.insert(it.key(), it.value());
        const DialerSheetContent sheet = dialerproxies::dialerSheet(proxies.first(), proxies, data, dialers);
        // The sections have fixed places: "None" alone, then proxies, then groups. They stay when
        // nothing is on offer, as in the last case, where the group section is empty.
        ASSERT_EQ(sheet.sections.size(), 3);
        EXPECT_EQ(sheet.sections.at(0).title, std::nullopt);
        EXPECT_EQ(sheet.sections.at(0).choices.first().label, QStringLiteral("None"));
        EXPECT_EQ(sheet.sections.at(1).title, QStringLiteral("Local proxies"));
        EXPECT_EQ(sheet.sections.at(2).title, QStringLiteral("Proxy group"));
        EXPECT_EQ(offered(sheet, 0), QStringList{QString()});
        EXPECT_EQ(offered(sheet, 1), c.proxies);
        EXPECT_EQ(offered(sheet, 2), c.groupsOffered);
        EXPECT_EQ(sheet.selected, c.dialers.value(kA));
    }
}

TEST(DialerSheetChoices, SubtitlesAreTheProxyTypeAndTheGroupType)
{
    (void)english();
    const QList<CustomProxy> proxies = {httpProxy(kA, QStringLiteral("A")), httpProxy(kB, QStringLiteral("B"))};
    const QList<ProxyGroup> groups = {group(10, QStringLiteral("G"), {QStringLiteral("A")}),
                                      group(11, QStringLiteral("Lb"), {QStringLiteral("B")}, GroupType::LoadBalance)};
    const CustomProfileData data = CustomProfileData::build(groups, {}, {}, proxies, {});
    const DialerSheetContent sheet = dialerproxies::dialerSheet(proxies.first(), proxies, data, {});
    // A is missing from its own sheet, so B is the one proxy left. Among the groups G lists A and
    // drops out, leaving Lb to show its type.
    ASSERT_EQ(sheet.sections.at(1).choices.size(), 1);
    EXPECT_EQ(sheet.sections.at(1).choices.first().subtitle, QStringLiteral("http"));
    ASSERT_EQ(sheet.sections.at(2).choices.size(), 1);
    EXPECT_EQ(sheet.sections.at(2).choices.first().subtitle, QStringLiteral("LoadBalance"));
}

// Shows the dialer page over the store. Tests wait for the row to follow a change and then read
// storedDialers(), which covers both the page and the database.
class DialerProxiesTest : public CustomProfileTest
{
protected:
    void open(const CustomParts &parts, QSize size = QSize(400, 800))
    {
        storeCustom(customProfile(kProfile, QStringLiteral("Dial")), parts);
        openScene(size, [](Routes &table) { fillDialerProxiesRoute(table); });
        page = makeScreen<CustomProxyDialersView>(kProfile, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        // The slot gets a value for the list and for the empty state alike, so this wait serves
        // profiles with nothing to show too.
        settleUntil([&] { return page->switcher()->slot().has_value(); });
    }
    // Group Out lists hop-a and hop-b, so these two get rows. The proxy "unused" has a dialer but
    // no group, and Old holds only DIRECT, which makes it a choice without a loop.
    [[nodiscard]] CustomParts twoListed() const
    {
        return {.groups = {group(10, QStringLiteral("Out"), {QStringLiteral("hop-a"), QStringLiteral("hop-b")}),
                           group(11, QStringLiteral("Old"), {QStringLiteral("DIRECT")})},
                .proxies = {httpProxy(kA, QStringLiteral("hop-a"), 8001, QStringLiteral("a0")),
                            httpProxy(kB, QStringLiteral("hop-b"), 8002, QStringLiteral("a1")),
                            httpProxy(kC, QStringLiteral("unused"), 8003, QStringLiteral("a2"))},
                .dialers = {{kA, QStringLiteral("hop-b")}, {kC, QStringLiteral("hop-a")}}};
    }
    // The sheet of the proxy, open.
    form::SelectionSheet<QString> *openSheet(qint64 proxyId)
    {
        // Spawned because the selection waits for the user's choice, while the test has to go on
        // and make that choice.
        cells::spawn(page->select(proxyId), QStringLiteral("dialer sheet"));
        settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) != nullptr; });
        settle();
        return descendantOf<form::SelectionSheet<QString>>(&scene->window());
    }
    [[nodiscard]] OrderedMap<qint64, QString> storedDialers()
    {
        // Lets writes under way finish, so the query sees the result of the pick just made.
        drain();
        OrderedMap<qint64, QString> out;
        for (const ProxyDialer &d : awaitTask(ProxyDialersDao(db()).query(kProfile).get()))
            out.insert(d.proxyId, d.target);
        return out;
    }
    // The label marked current in the open sheet, or none.
    static std::optional<QString> marked(const form::SelectionSheetBase &sheet)
    {
        // Returns the first item marked current, over all sections. Reading the live sheet each
        // time shows whether the mark moves while it is open.
        for (const form::SelectionSectionContent &section : sheet.sections())
            for (const form::SelectionItemContent &item : section.items)
                if (item.current)
                    return item.label;
        return std::nullopt;
    }

    QPointer<CustomProxyDialersView> page;
};

TEST_F(DialerProxiesTest, ListsTheProxiesTheGroupsNameWithTheirDialers)
{
    open(twoListed());
    EXPECT_EQ(page->rowIds(), (QList<qint64>{kA, kB})) << "a proxy no group lists is not shown, dialer or not";
    ProxyDialerItem *a = page->rowOf(kA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->content().name, QStringLiteral("hop-a"));
    EXPECT_EQ(a->content().dialer, QStringLiteral("hop-b"));
    EXPECT_TRUE(a->subtitle()->isVisible());
    EXPECT_FALSE(page->rowOf(kB)->subtitle()->isVisible()) << "no dialer, no subtitle";
    EXPECT_FALSE(a->issueButton()->isVisible());
}

TEST_F(DialerProxiesTest, AProfileWhoseGroupsListNoCustomProxyShowsTheEmptyState)
{
    CustomParts parts = twoListed();
    // Only the groups change; proxies and dialers stay. The empty state must therefore depend on
    // what the groups list and not on the profile having no proxies.
    parts.groups = {group(10, QStringLiteral("Out"), {QStringLiteral("DIRECT")})};
    open(parts);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, QStringLiteral("No local proxies"));
}

TEST_F(DialerProxiesTest, ADialerNamingADeletedGroupMarksTheRow)
{
    CustomParts parts = twoListed();
    // Old exists when the page opens, so the row starts without an issue. Deleting group 11
    // afterwards shows that the mark comes from the live groups and not just from the first build.
    parts.dialers = {{kB, QStringLiteral("Old")}};
    open(parts);
    ASSERT_FALSE(page->rowOf(kB)->issueButton()->isVisible());
    scene->container().notifier(proxyGroupsProvider(kProfile)).delAll({11});
    settleUntil([&] { return page->rowOf(kB)->issueButton()->isVisible(); });
    EXPECT_EQ(page->rowOf(kB)->issueButton()->message(), QStringLiteral("The dialer proxy Old does not exist"));
}

TEST_F(DialerProxiesTest, APickIsStoredAndNoneRemovesTheDialer)
{
    open(twoListed());
    form::SelectionSheet<QString> *sheet = openSheet(kA);
    ASSERT_NE(sheet, nullptr);
    // Picks by the label shown. The row is awaited first and the store read after it, so both ends
    // of the change are checked.
    sheet->take(QStringLiteral("Old"));
    settleUntil([&] { return page->rowOf(kA)->content().dialer == QStringLiteral("Old"); });
    EXPECT_EQ(storedDialers().value(kA), QStringLiteral("Old"));

    // The pick ended the first sheet, so a new one is opened and the old pointer is not used
    // again.
    sheet = openSheet(kA);
    ASSERT_NE(sheet, nullptr);
    sheet->take(QStringLiteral("None"));
    settleUntil([&] { return !page->rowOf(kA)->content().dialer.has_value(); });
    EXPECT_FALSE(page->rowOf(kA)->subtitle()->isVisible());
    // Tests for the entry itself: a dialer kept with a blank target would still be contained and
    // fail here.
    EXPECT_FALSE(storedDialers().contains(kA)) << "gone from the store";
}

TEST_F(DialerProxiesTest, DismissingTheSheetKeepsTheDialerAndTheMarkFollowsTheMap)
{
    open(twoListed());
    // Guarded, because the test waits below for the sheet to be destroyed; a plain pointer could
    // not show that.
    QPointer<form::SelectionSheet<QString>> sheet = openSheet(kA);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(marked(*sheet), QStringLiteral("hop-b"));
    // Chosen elsewhere while the sheet is open.
    scene->container().read(proxyDialersActionProvider)->setDialer(kProfile, kA, QStringLiteral("Old"));
    // The sheet opened with hop-b marked, and the change was made through the action, not the
    // sheet. The mark must still move to Old.
    settleUntil([&] { return marked(*sheet) == QStringLiteral("Old"); });

    // Key events need a widget, and focusWidget() is null when nothing has the focus; the sheet
    // itself takes the key then.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.data(), Qt::Key_Escape);
    settleUntil([&] { return !sheet; });
    // Old must remain. Finding hop-b here would mean that closing the sheet wrote back the choice
    // it was opened with.
    EXPECT_EQ(storedDialers().value(kA), QStringLiteral("Old"));
    EXPECT_EQ(page->rowOf(kA)->content().dialer, QStringLiteral("Old"));
}

} // namespace dialerproxiestest

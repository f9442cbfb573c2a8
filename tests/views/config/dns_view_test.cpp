// The DNS pages over a real database and the real settings cells: the
// empty state and the actions, adding and removing entries, the rows'
// empty values, the add sheet, a missing profile, the issues banner and
// the quick edit's close question.

#include "tests/views/config/override_test_support.h"

#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/core_options/config_item.h"

namespace dnsviewtest {

using namespace overridetest;

// The first widget of type T at or below `root`, by its C++ type.
template <class T>
T *below(QWidget *root)
{
    // The root is tested on its own first because findChildren() returns descendants and leaves
    // the widget itself out.
    if (auto *hit = dynamic_cast<T *>(root))
        return hit;
    // findChildren() without a name walks the whole subtree, so a control nested deep inside a row
    // is found too. The dynamic_cast lets T be a class without its own Q_OBJECT macro.
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if (auto *hit = dynamic_cast<T *>(child))
            return hit;
    }
    return nullptr;
}

// The frame's action with this tooltip, if shown.
std::optional<IconButtonData> barAction(const DnsView &page, const QString &tooltip)
{
    for (const IconButtonData &action : page.barActions()) {
        if (action.tooltip == tooltip)
            return action;
    }
    return std::nullopt;
}

// The add action's tooltip differs between the two forms, so it is chosen from the page's target
// before the lookup. An empty optional means the action is not in the bar; a disabled one is still
// returned, with an empty onPressed.
std::optional<IconButtonData> addAction(const DnsView &page)
{
    const AppLocalizations &texts = currentAppLocalizations();
    return barAction(page, page.entrySet().target.isProfile() ? texts.addSettingEntry() : texts.addOverrideEntry());
}

// Gives the default Dns with the nameserver list replaced, so a test that compares it with Dns{}
// differs in that one field.
Dns withNameserver(QList<QString> servers)
{
    return Dns{}.copyWith([&](Dns &d) { d.nameserver = std::move(servers); });
}

// An alias of the shared fixture, which brings makeScene(), open(), store() and the stored-pair
// readers under this suite's name.
class DnsViewTest : public OverrideViewTest
{
};

// Runs the same checks over the general form (no profile id) and over profile 1. With no entries
// the bar has no add action in either form, and quick edit is offered for the profile form alone.
TEST_F(DnsViewTest, EmptyStateAndActionsOfBothForms)
{
    makeScene();
    store(customProfile(1));
    struct Case
    {
        std::optional<qint64> profile;
        bool quickEdit;
        QString title;
    };
    const QList<Case> cases{{std::nullopt, false, QStringLiteral("No Override entries yet")},
                            {1, true, QStringLiteral("No settings yet")}};
    for (const Case &c : cases) {
        DnsView *page = open(c.profile);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
        EXPECT_EQ(page->switcher()->nullStatus()->content().title, c.title);
        EXPECT_FALSE(addAction(*page).has_value());
        EXPECT_EQ(barAction(*page, QStringLiteral("Quick edit")).has_value(), c.quickEdit);
        // Pops the page before the next case, so the second form is not opened on top of the
        // first.
        navigator->pop();
        settle();
    }
}

// The patch is written while the page is open, so this also covers the page following a change it
// did not make itself.
TEST_F(DnsViewTest, TheGeneralFormCountsOnlyItsNineKeys)
{
    makeScene();
    DnsView *page = open(std::nullopt);
    // Migrated keys outside the nine are neither listed nor counted.
    writePatch({.keys = {K::enable, K::useHosts, K::fallback, K::fakeIpRange}, .model = Dns{}});
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);

    // The set now holds ten keys: the form's nine plus enable, which this form does not offer. The
    // extra key must neither appear as a row nor upset the check that no free key is left.
    OrderedSet<K> all = OrderedSet<K>::from(globalDnsKeys());
    all.insert(K::enable);
    writePatch({.keys = all, .model = Dns{}});
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::content);
    // With no key left to add, the action stays in the bar but has no handler. That differs from
    // the empty state, where the action is missing altogether.
    ASSERT_TRUE(addAction(*page).has_value());
    EXPECT_FALSE(bool(addAction(*page)->onPressed));
    // The inner lists are the sections in display order: 3 + 2 + 4 rows make the nine keys, and
    // enable is in none of them.
    EXPECT_EQ(listed(*page), (QList<QList<K>>{{K::listen, K::ipv6, K::enhancedMode},
                                              {K::fakeIpFilter, K::fakeIpFilterMode},
                                              {K::defaultNameserver, K::nameserver, K::proxyServerNameserver,
                                               K::directNameserver}}));
}

TEST_F(DnsViewTest, AddShowsTheDefaultAndRemoveResetsTheValue)
{
    makeScene();
    // The profile starts with a nameserver value but without its override key. Adding the key must
    // therefore store the default list and not bring back the leftover 9.9.9.9.
    store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        o.dns = withNameserver({QStringLiteral("9.9.9.9")});
    })));
    DnsView *page = open(1);
    page->add(K::nameserver);
    // The write reaches the database after add() has returned, so the stored pair is polled
    // instead of being read at once.
    ASSERT_TRUE(settledUntil([&] { return profilePair(1).keys.items() == QList<K>{K::nameserver}; }));
    EXPECT_EQ(profilePair(1).model.nameserver, Dns{}.nameserver);
    // The row is checked as well as the database: it must display the default that was stored, not
    // the old value.
    auto *row = dynamic_cast<ConfigListEditItem *>(page->rowOf(K::nameserver));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value(), QStringList(Dns{}.nameserver));
    ASSERT_TRUE(addAction(*page).has_value());
    EXPECT_TRUE(bool(addAction(*page)->onPressed));

    // The stored value changes, then the row's remove control resets it.
    page->update([](const DnsOverridePair &p) { return DnsOverridePair{p.keys, withNameserver({"8.8.8.8"})}; });
    // Two things have to be there before the click: the new value in the database, so that the
    // reset has something to undo, and the row's entry button.
    ASSERT_TRUE(settledUntil([&] {
        return profilePair(1).model.nameserver == QList<QString>{"8.8.8.8"}
               && below<EntryButton>(page->rowOf(K::nameserver)) != nullptr;
    }));
    auto *remove = below<EntryButton>(page->rowOf(K::nameserver));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isAdd());
    remove->button()->click();
    // Removing the sole entry has two results that may arrive apart, the key leaving the stored
    // set and the page returning to its empty state, so the wait covers both.
    ASSERT_TRUE(settledUntil([&] {
        return profilePair(1).keys.isEmpty() && page->switcher()->slot() == NullStatusSwitcher::Slot::empty;
    }));
    EXPECT_EQ(profilePair(1).model.nameserver, Dns{}.nameserver);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
}

// The four keys belong to four different sections and are added out of order, the fallback filter
// first. The sections still come out with Options first and the fallback filter last, so insertion
// order plays no part.
TEST_F(DnsViewTest, SectionsFollowTheOfferedOrderAndEndWithTheDescription)
{
    makeScene();
    store(customProfile(1));
    DnsView *page = open(1);
    for (K key : {K::fallbackFilterDomain, K::nameserver, K::enable, K::fakeIpTtl})
        page->add(key);
    ASSERT_TRUE(settledUntil([&] { return page->content().sections.size() == 4; }));
    QStringList titles;
    for (const OverrideSectionContent<K> &section : page->content().sections)
        titles.append(section.title);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Options"), QStringLiteral("Fake-IP"), QStringLiteral("Nameserver"),
                                   QStringLiteral("Fallback filter")}));
    // Only the section with a described key has a footer.
    QStringList footers;
    // A hidden footer is recorded as an empty string, which keeps this list in step with the
    // titles: position 0 is Options, whose enable row has the description.
    for (const QString &key : page->sections()->shownKeys()) {
        auto *section = dynamic_cast<AnimatedSection *>(page->sections()->transitionOf(key)->child());
        ASSERT_NE(section, nullptr);
        footers.append(section->footer()->isHidden() ? QString() : section->footer()->footerText()->text());
    }
    EXPECT_EQ(footers, (QStringList{currentAppLocalizations().statusDesc(), {}, {}, {}}));

    // A row added to a shown section makes the section as tall as its rows.
    page->add(K::ipv6);
    ASSERT_TRUE(settledUntil([&] { return page->rowOf(K::ipv6) != nullptr; }));
    // The key ipv6 joins Options, which already shows enable. The transition wrapped around the
    // section must grow together with it; if it kept its one-row height, the new row would be cut
    // off.
    EntryTransition *options = page->sections()->transitionOf(QStringLiteral("Options"));
    auto *section = dynamic_cast<AnimatedSection *>(options->child());
    EXPECT_EQ(options->height(), section->heightForWidth(options->width()));
    EXPECT_EQ(section->height(), section->heightForWidth(section->width()));
}

// Rows given an empty value: a profile form removes the entry, the
// general form keeps an overridden empty value.
TEST_F(DnsViewTest, EmptyValuesRemoveEntriesOfAProfileOnly)
{
    makeScene();
    store(customProfile(1));
    // One emptied row: which form is opened, the key to add, how its row is emptied, and whether
    // the entry is expected to survive.
    struct Case
    {
        const char *name;
        std::optional<qint64> profile;
        K key;
        std::function<void(QWidget *row)> empty;
        bool stays;
    };
    // The number row is a ConfigTextItem like the text row, so clearing the text serves both.
    const auto clearText = [](QWidget *row) { dynamic_cast<ConfigTextItem *>(row)->apply(QString()); };
    const auto clearList = [](QWidget *row) { dynamic_cast<ConfigListEditItem *>(row)->apply(QStringList()); };
    const QList<Case> cases{
        {"profile text", 1, K::fakeIpRange, clearText, false},
        {"profile list", 1, K::nameserver, clearList, false},
        {"profile number", 1, K::fakeIpTtl, clearText, false},
        {"profile policy", 1, K::nameserverPolicy,
         [](QWidget *row) {
             auto *item = dynamic_cast<PolicyOverrideItem *>(row);
             item->apply(TextMap());
         },
         false},
        {"general list", std::nullopt, K::nameserver, clearList, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DnsView *page = open(c.profile);
        // Plain add() would store the default policy map, which is empty and leaves nothing to
        // clear. The key is therefore inserted together with one policy.
        if (c.key == K::nameserverPolicy) {
            page->update([](const DnsOverridePair &p) {
                DnsOverridePair next = p;
                next.keys.insert(K::nameserverPolicy);
                next.model = next.model.copyWith(
                    [](Dns &d) { d.nameserverPolicy.insert(QStringLiteral("+.lan"), QStringLiteral("1.1.1.1")); });
                return next;
            });
        } else {
            page->add(c.key);
        }
        // Reads the pair back from where the opened form stores it: the profile's overrides, or
        // the general patch when there is no profile id.
        const auto written = [&] { return c.profile ? profilePair(*c.profile) : patchPair(); };
        // The row and the stored key must both exist before the row is emptied. Otherwise the
        // later check for a missing key could pass simply because the add had not been written
        // yet.
        ASSERT_TRUE(settledUntil([&] { return page->rowOf(c.key) && written().keys.contains(c.key); }));
        c.empty(page->rowOf(c.key));
        // The sign of completion depends on the case. An entry that stays keeps its key, so its
        // emptied value is awaited; for a profile entry the key itself must disappear.
        ASSERT_TRUE(settledUntil([&] {
            const DnsOverridePair now = written();
            return c.stays ? now.model.nameserver.isEmpty() : !now.keys.contains(c.key);
        }));
        const DnsOverridePair pair = written();
        EXPECT_EQ(pair.keys.contains(c.key), c.stays);
        if (c.stays)
            EXPECT_TRUE(pair.model.nameserver.isEmpty());
        // Takes away the key that the general case leaves behind. In the profile cases it is
        // already gone by now, and they all share profile 1, so the next one starts without it.
        page->remove(c.key);
        navigator->pop();
        settle();
    }
}

// Two policy maps with the same pairs in another order count as equal, so applying such a map must
// not touch the profile.
TEST_F(DnsViewTest, ReorderingAPolicyMapWritesNothing)
{
    makeScene();
    Dns dns;
    dns.nameserverPolicy.insert(QStringLiteral("a"), QStringLiteral("1.1.1.1"));
    dns.nameserverPolicy.insert(QStringLiteral("b"), QStringLiteral("8.8.8.8"));
    store(customProfile(1, ProfileOverrides{}.copyWith([&](ProfileOverrides &o) {
        o.dns = dns;
        o.dnsOverrideKeys = {K::nameserverPolicy};
    })));
    DnsView *page = open(1);
    auto *row = dynamic_cast<PolicyOverrideItem *>(page->rowOf(K::nameserverPolicy));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(PolicyOverrideItem::subtitleFor(currentAppLocalizations(), *row->value()), QStringLiteral("2 items"));
    // The whole profile is compared, not just its DNS part, so a write that changed another field
    // would show too.
    const Profile before = *storedProfile(1);
    TextMap reordered;
    reordered.insert(QStringLiteral("b"), QStringLiteral("8.8.8.8"));
    reordered.insert(QStringLiteral("a"), QStringLiteral("1.1.1.1"));
    row->apply(reordered);
    // Waiting for pending writes gives an unwanted one the time to land; without it the comparison
    // could pass too early.
    writesDone();
    EXPECT_EQ(*storedProfile(1), before);
    // A third policy is a real change and must be stored. This shows that the earlier silence came
    // from the equal maps and not from a row that had stopped writing.
    reordered.insert(QStringLiteral("c"), QStringLiteral("9.9.9.9"));
    row->apply(reordered);
    EXPECT_TRUE(settledUntil([&] { return profilePair(1).model.nameserverPolicy.size() == 3; }));
}

TEST_F(DnsViewTest, TheAddSheetOffersTheFreeKeysAndClosesAfterTheLast)
{
    makeScene();
    // Takes two of the nine keys out again, so exactly ipv6 and nameserver are free. They lie in
    // different sections, which lets the sheet be checked for both grouping and closing.
    OrderedSet<K> most = OrderedSet<K>::from(globalDnsKeys());
    most.remove(K::ipv6);
    most.remove(K::nameserver);
    DnsView *page = open(std::nullopt);
    writePatch({.keys = most, .model = Dns{}});
    page->handleAdd();
    settle();
    form::SelectionSheetBase *sheet = addSheet();
    ASSERT_NE(sheet, nullptr);
    // Flattens the sheet to section titles with their item labels. Fake-IP must be absent, since
    // its keys are taken and an empty section is not offered.
    QList<std::pair<std::optional<QString>, QStringList>> offered;
    for (const form::SelectionSectionContent &section : sheet->sections()) {
        QStringList labels;
        for (const form::SelectionItemContent &item : section.items)
            labels.append(item.label);
        offered.append({section.title, labels});
    }
    EXPECT_EQ(offered, (QList<std::pair<std::optional<QString>, QStringList>>{
                           {QStringLiteral("Options"), {QStringLiteral("IPv6")}},
                           {QStringLiteral("Nameserver"), {QStringLiteral("Nameserver")}}}));
    // The first pick must leave the sheet open, as the second goes through the same pointer. Only
    // after the second is no key left, and the sheet closes.
    sheet->take(QStringLiteral("IPv6"));
    settle();
    sheet->take(QStringLiteral("Nameserver"));
    EXPECT_TRUE(settledUntil([&] { return addSheet() == nullptr; }));
    EXPECT_TRUE(patchPair().keys.contains(K::ipv6));
    EXPECT_TRUE(patchPair().keys.contains(K::nameserver));
    // A key picked in the sheet gets its default value, just as one added directly on the page
    // does.
    EXPECT_EQ(patchPair().model.nameserver, Dns{}.nameserver);
    EXPECT_EQ(addSheet(), nullptr);
    EXPECT_FALSE(bool(addAction(*page)->onPressed));
}

TEST_F(DnsViewTest, APickAfterThePageClosedIsIgnored)
{
    makeScene();
    store(customProfile(1));
    DnsView *page = open(1);
    page->handleAdd();
    settle();
    form::SelectionSheetBase *sheet = addSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet has to outlive the page for this test to mean anything. The guarded pointer is
    // checked before the pick, so a sheet deleted with the page fails the test instead of being
    // called.
    QPointer<QWidget> sheetAlive(sheet);
    delete page;
    settle();
    ASSERT_TRUE(sheetAlive);
    // The pick reaches a sheet whose page is gone. It must neither use the deleted page nor add a
    // key to the profile, which writesDone() gives time to show.
    sheet->take(QStringLiteral("Status"));
    writesDone();
    EXPECT_TRUE(profilePair(1).keys.isEmpty());
}

TEST_F(DnsViewTest, AMissingProfileShowsTheEmptyStateAndIgnoresWrites)
{
    makeScene();
    // No profile was stored at all, so id 404 has no row. The page must still open, in its empty
    // state.
    DnsView *page = open(404);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    // An add on the missing profile must be dropped. It may not create a profile with that id, nor
    // show an entry that was not saved.
    page->add(K::nameserver);
    writesDone();
    EXPECT_FALSE(storedProfile(404).has_value());
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
}

// The task behind handleQuickEditPop() answers whether the editor may close. The cases are
// unchanged text, invalid text with the question declined and then accepted, and a valid edit.
TEST_F(DnsViewTest, QuickEditCloseQuestion)
{
    makeScene();
    store(customProfile(1, ProfileOverrides{}.copyWith([](ProfileOverrides &o) {
        o.dnsOverrideKeys = {K::ipv6};
        o.dns = Dns{}.copyWith([](Dns &d) { d.ipv6 = true; });
    })));
    DnsView *page = open(1);
    const QString start = quickEditText(page->entrySet(), page->content().pair);
    const Profile before = *storedProfile(1);

    // Unchanged: it closes without a question (one would be cancelled).
    questions.answers = {false};
    EXPECT_TRUE(awaitTask(page->handleQuickEditPop(start, start)));
    EXPECT_TRUE(questions.asked().isEmpty());

    // The text is a YAML list where a map is expected, so the question is asked both times. The
    // first answer keeps the editor open, the second discards the text and lets it close.
    questions.answers = {false, true};
    EXPECT_FALSE(awaitTask(page->handleQuickEditPop(start, QStringLiteral("- a"))));
    ASSERT_EQ(questions.asked().size(), 1);
    EXPECT_EQ(questions.asked().at(0).text,
              QStringLiteral("The override must be a map of DNS keys\n\nDiscard the changes?"));
    EXPECT_EQ(questions.asked().at(0).title, QStringLiteral("Tip"));
    EXPECT_TRUE(awaitTask(page->handleQuickEditPop(start, QStringLiteral("- a"))));
    EXPECT_EQ(questions.asked().size(), 2);
    // Neither keeping nor discarding an invalid text may write, so the profile must be unchanged
    // after both.
    writesDone();
    EXPECT_EQ(*storedProfile(1), before);

    // A valid text replaces the whole override instead of being merged into it. The profile had
    // ipv6 set to true; the new text names enhanced-mode alone, so the ipv6 key goes and its value
    // falls back to false.
    EXPECT_TRUE(awaitTask(page->handleQuickEditPop(start, QStringLiteral("enhanced-mode: normal\n"))));
    ASSERT_TRUE(settledUntil([&] { return profilePair(1).keys.items() == QList<K>{K::enhancedMode}; }));
    EXPECT_FALSE(profilePair(1).model.ipv6);
    EXPECT_EQ(profilePair(1).model.enhancedMode, DnsMode::normal);
}

} // namespace dnsviewtest

/*
 * Drives the profile extend view and the page of global rules through a test window, checking what
 * they show against what the database holds. A test stores its profiles, rules or scripts first,
 * opens the view, acts on it, and waits with settleUntil() for the shown content to follow. Before
 * reading the database back it calls drain(), since a shown change may be ahead of its write.
 * Closing the scene and opening a new one plays the part of a restart. The fixtures add their own
 * starting data to the shared one, and the free helpers read rows out of the content and the
 * selection sheet.
 */
#include "tests/views/profiles/extend/extend_test_support.h"
#include "tests/support/leave_top_page.h"
#include "tests/views/profiles/posted_barrier.h"

#include "app/views/shared/form/selection_sheet.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/rules.h"
#include "app/providers/scripts.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/extend/edit_global_added_rules.h"
#include "app/views/profiles/extend/match_target_item.h"
#include "app/views/profiles/extend/rule_editors.h"
#include "app/views/shared/form/rule_status_item.h"
#include "app/views/shared/form/rule_item.h"
#include "app/views/profiles/extend/script_content.h"
#include "app/views/profiles/extend/extend_title.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/widgets/scroll/scroll_bar.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scroll/sideways_scroll.h"
#include "tests/widgets/lists/reorder_test_support.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace extendpagetest {

using namespace extendtest;

QList<qint64> idsOf(const QList<Rule> &rules)
{
    QList<qint64> out;
    for (const Rule &rule : rules)
        out.append(rule.id);
    return out;
}

// The ids as the view shows them, while idsOf() is used on the rows read back from the database.
// Tests compare both, because the view can show a change before it is stored.
QList<qint64> shownIds(const AddedRulesContent &content)
{
    QList<qint64> out;
    for (const RuleRowContent &row : content.rows)
        out.append(row.id);
    return out;
}

// The open selection sheet, or null.
form::SelectionSheetBase *openSheet(QWidget &window)
{
    const QList<form::SelectionSheetBase *> sheets = descendantsOf<form::SelectionSheetBase>(&window);
    // A sheet that is still in the widget tree but hidden is passed over, so a closed sheet counts
    // as none.
    for (form::SelectionSheetBase *sheet : sheets) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

// The labels of the open selection sheet's rows, in order.
QStringList sheetRowTexts(QWidget &window)
{
    QStringList out;
    form::SelectionSheetBase *sheet = openSheet(window);
    if (!sheet)
        return out;
    // The content holds indices, not labels: match.section picks one of the sheet's full sections
    // and each entry of match.items picks an item in it. A match with section 1 and items {0, 2}
    // yields the first and third labels of the second section.
    for (const form::SelectionMatch &match : sheet->content().sections) {
        for (int i : match.items)
            out.append(sheet->sections().at(match.section).items.at(i).label);
    }
    return out;
}

// The label the open sheet checks, "" for none.
QString checkedRow(QWidget &window)
{
    form::SelectionSheetBase *sheet = openSheet(window);
    if (!sheet || !sheet->content().current)
        return {};
    // The current location counts within the shown matches, so it takes two steps to reach a
    // label. With at = {section 0, item 1} and a first match of {section 2, items {3, 5}}, the
    // checked label is item 5 of full section 2.
    const form::SelectionLocation &at = *sheet->content().current;
    const form::SelectionMatch &match = sheet->content().sections.at(at.section);
    return sheet->sections().at(match.section).items.at(match.items.at(at.item)).label;
}

// Starts with one stored profile, id 1, and no rules. Tests that need rules call storeThreeRules()
// before openWithRules(), whose wait is for exactly three rows.
class ExtendStandard : public ExtendViewTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because storing the profile relies on the fixture it
        // prepares.
        ExtendViewTest::SetUp();
        storeProfile(fileProfile(1, QStringLiteral("Home")));
    }
    // The keys a1, a2 and a3 give the order 11, 12, 13 that the tests expect. The last argument
    // ties the rules to profile 1; the global rules further down pass std::nullopt there.
    void storeThreeRules()
    {
        storeRule(keyedRule(11, "DOMAIN-SUFFIX,one.com,DIRECT", "a1"), 1);
        storeRule(keyedRule(12, "DOMAIN-SUFFIX,two.com,REJECT", "a2"), 1);
        storeRule(keyedRule(13, "DOMAIN-SUFFIX,three.com,MATCH", "a3"), 1);
    }
    void openWithRules()
    {
        openView(1);
        // The rows arrive some time after the view opens, so acting on them straight away could
        // find an empty list.
        settleUntil([&] { return standard().content().rows.size() == 3; });
    }
};

TEST_F(ExtendStandard, OpensInStandardModeAndTheHeaderFollowsTheSelection)
{
    // Set before the view opens, so that its header offers the quick actions from the start.
    views->withPresets = true;
    storeThreeRules();
    openWithRules();
    ASSERT_TRUE(view->standardContent());
    EXPECT_FALSE(view->scriptContent());
    EXPECT_TRUE(view->title()->card(ExtendType::standard)->appearance().isSelected);
    EXPECT_EQ(standard().content().actions, (QList<HeaderAction>{HeaderAction::quickActions, HeaderAction::add}));
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{11, 12, 13}));

    // The check box of one row selects it; the header turns to Delete and
    // Select all, and a tap on a row now toggles instead of editing.
    auto *row = descendantOf<SelectedDecorationListItem>(standard().row(1));
    ASSERT_TRUE(row);
    row->checkBox()->click();
    settle();
    EXPECT_EQ(standard().content().actions, (QList<HeaderAction>{HeaderAction::remove, HeaderAction::selectAll}));
    standard().tap(11);
    settle();
    EXPECT_TRUE(views->edited.isEmpty());
    EXPECT_TRUE(standard().content().rows.at(0).selected);

    // Rules 12 and 11 are already selected by the check box and the tap, so this press has only 13
    // to add to reach three.
    standard().headerButton(HeaderAction::selectAll)->click();
    settle();
    // The selection lives in a provider found by the view's selectionKey(), so it is read from the
    // container and not from the row widgets.
    EXPECT_EQ(scene->container().read(itemsProvider(standard().selectionKey())).size(), 3);
    standard().headerButton(HeaderAction::selectAll)->click();
    settle();
    EXPECT_TRUE(scene->container().read(itemsProvider(standard().selectionKey())).isEmpty())
        << "Select all with every rule selected clears the selection";
    EXPECT_EQ(standard().content().actions, (QList<HeaderAction>{HeaderAction::quickActions, HeaderAction::add}));
}

TEST_F(ExtendStandard, AtANarrowWidthTheModeCardsScrollSideways)
{
    openView(1, QSize(260, 800));
    SidewaysScrollView *row = view->title()->cards();
    CommonCard *script = view->title()->card(ExtendType::script);
    // Maps the card's rectangle into the row's coordinates and asks for all of it to lie inside
    // the row. A card cut off at the edge therefore counts as not shown.
    const auto scriptShown = [&] {
        return row->rect().contains(QRect(script->mapTo(row, QPoint(0, 0)), script->size()));
    };
    ASSERT_GT(row->maxOffset(), 0) << "the cards are wider than the view";
    EXPECT_FALSE(scriptShown());

    // The pixel delta is left null, so the angle alone carries the movement; 120 units are one
    // notch of a common mouse wheel. sendEvent() delivers at once and settle() lets the scroll
    // finish before the offset is read.
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(10, 10), QPointF(row->mapToGlobal(QPoint(10, 10))), QPoint(), angle, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &event);
        settle();
    };
    wheel(QPoint(-120, 0), Qt::NoModifier);
    EXPECT_TRUE(scriptShown()) << "one horizontal wheel step shows the second card whole";
    for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
        scene->setBrightness(brightness);
        settle();
        scene->expectLooksLike(brightness == colour::Brightness::light ? QStringLiteral("cards-sideways-light")
                                                                       : QStringLiteral("cards-sideways-dark"));
    }
    scene->setBrightness(colour::Brightness::light);
    // The row still stands at its far end from the first wheel step, so an offset of 0 afterwards
    // can only come from this event.
    wheel(QPoint(0, 120), Qt::ShiftModifier);
    EXPECT_EQ(row->offset(), 0) << "Shift with the wheel scrolls back to the start";
    // The direction matters: a downward step would move the row away from 0 if the row took it,
    // whereas an upward one would leave 0 either way.
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_EQ(row->offset(), 0) << "a plain vertical wheel is the page's";

    openScene(QSize(1000, 800));
    openView(1);
    EXPECT_EQ(view->title()->cards()->maxOffset(), 0) << "a wide view does not scroll";
}

TEST_F(ExtendStandard, WithoutPresetsAndRulesOnlyAddIsOffered)
{
    openView(1);
    EXPECT_EQ(standard().content().actions, QList<HeaderAction>{HeaderAction::add});
    EXPECT_TRUE(standard().content().rows.isEmpty());
    EXPECT_EQ(standard().headerButtons().size(), 1);
}

TEST_F(ExtendStandard, BackClearsTheSelectionFirstAndClosingReappliesOnce)
{
    storeThreeRules();
    openWithRules();
    EXPECT_TRUE(scene->container().exists(clashConfigProvider(1))) << "the configuration stays read while open";
    standard().toggle(12);
    settle();
    const QString key = standard().selectionKey();

    // With a selection present this pop is used up by clearing it: the view is still there and
    // nothing has been re-applied.
    EXPECT_TRUE(navigator->maybePop());
    settle();
    ASSERT_TRUE(view);
    EXPECT_TRUE(scene->container().read(itemsProvider(key)).isEmpty());
    EXPECT_EQ(setup->autoApplies, 0);

    // With the selection empty the same call now closes the view. The wait is for the view pointer
    // to become null, and only then are the re-apply count and the released configuration checked.
    EXPECT_TRUE(navigator->maybePop());
    settle();
    settleUntil([&] { return !view; });
    EXPECT_EQ(setup->autoApplies, 1);
    EXPECT_FALSE(scene->container().exists(clashConfigProvider(1)));
}

// Popped with a page over it, the view re-applies once; the program's end
// with it open re-applies nothing (every change is stored at once).
TEST_F(ExtendStandard, LeavingAmongSeveralReappliesOnceAndTheEndNothing)
{
    using testsupport::Leave;
    // Each row pairs a way of leaving with the number of re-applies it must cause, and the name
    // goes into the trace to tell which case failed.
    const struct
    {
        const char *name;
        Leave leave;
        int applies;
    } cases[] = {{"popped with the page over it", Leave::poppedWithAPageOverIt, 1},
                 {"the program ends", Leave::programEnd, 0}};
    storeThreeRules();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openWithRules();
        // A second owner keeps the counter readable after the view has been left, even if the
        // fixture lets go of its own pointer.
        std::shared_ptr<CountingSetupAction> counting = setup;
        testsupport::leaveTopPage(c.leave, navigator, root, [&] { settle(); });
        settleUntil([&] { return !view; });
        settle();
        EXPECT_EQ(counting->autoApplies, c.applies);
        // The next case needs a fresh scene, but the rules stay in the database, which is why they
        // are stored once ahead of the loop.
        closeScene();
    }
}

TEST_F(ExtendStandard, AddPutsTheNewRuleFirstAndEditKeepsItsPlace)
{
    storeThreeRules();
    openWithRules();
    views->nextRule = Rule::parse(u"DOMAIN,new.com,DIRECT", 99);
    standard().headerButton(HeaderAction::add)->click();
    settleUntil([&] { return standard().content().rows.size() == 4; });
    // The log records what the editor was opened with: std::nullopt for a new rule, the existing
    // rule for an edit.
    EXPECT_EQ(views->edited, (QList<std::optional<Rule>>{std::nullopt}));
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{99, 11, 12, 13}));
    drain();
    EXPECT_EQ(idsOf(storedRules(1)), (QList<qint64>{99, 11, 12, 13}));

    // Index 2 is rule 12 now that 99 stands in front: 99, 11, 12, 13. The copy keeps its id and
    // changes only the target, so saving it must replace the stored rule in place and not add a
    // fifth.
    const Rule twelve = storedRules(1).at(2);
    views->nextRule = twelve.copyWith([](Rule &r) { r.ruleTarget = QStringLiteral("Proxy"); });
    standard().tap(12);
    settle();
    ASSERT_EQ(views->edited.size(), 2);
    EXPECT_EQ(views->edited.at(1)->id, 12);
    drain();
    EXPECT_EQ(idsOf(storedRules(1)), (QList<qint64>{99, 11, 12, 13}));
    EXPECT_EQ(storedRules(1).at(2).ruleTarget, QStringLiteral("Proxy"));
}

TEST_F(ExtendStandard, PresetsGoInFrontInTheirOrder)
{
    views->withPresets = true;
    storeThreeRules();
    openWithRules();
    // Two presets are needed to check the order: putting them in front one after the other would
    // show 72, 71 instead of 71, 72.
    views->presetRules = {Rule::parse(u"NETWORK,udp,REJECT", 71), Rule::parse(u"DST-PORT,853,REJECT", 72)};
    standard().headerButton(HeaderAction::quickActions)->click();
    settleUntil([&] { return standard().content().rows.size() == 5; });
    EXPECT_EQ(views->presetRequests, 1);
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{71, 72, 11, 12, 13}));
}

TEST_F(ExtendStandard, DeleteAsksThenRemovesTheSelectedRules)
{
    storeThreeRules();
    openWithRules();
    // Leaves only rule 12 unselected, so the two selected rules are not neighbours and the
    // survivor is known by its id.
    standard().toggle(11);
    standard().toggle(13);
    settle();

    // The reply is queued before the click, because the question is answered from this list as
    // soon as it is asked. Here false stands for Cancel.
    answers->answers = {false};
    standard().headerButton(HeaderAction::remove)->click();
    settleUntil([&] { return answers->asked().size() == 1; });
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().at(0).title, QStringLiteral("Tip"));
    EXPECT_EQ(answers->asked().at(0).text, "Are you sure you want to delete the selected Rule?");
    EXPECT_EQ(answers->asked().at(0).buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Confirm")}));
    // The view has resumed from the answer and the database has run what it
    // was sent since.
    ASSERT_TRUE(profilestest::deliverPosted());
    drain();
    settle();
    EXPECT_EQ(idsOf(storedRules(1)), (QList<qint64>{11, 12, 13})) << "cancel deletes nothing";
    EXPECT_EQ(standard().content().rows.size(), 3);

    // The cancelled attempt kept the selection, so the button is still there and the same two
    // rules are asked about again.
    answers->answers = {true};
    standard().headerButton(HeaderAction::remove)->click();
    settleUntil([&] { return standard().content().rows.size() == 1; });
    EXPECT_EQ(answers->asked().size(), 2);
    // Deleting must also empty the selection; otherwise the header would go on counting rules that
    // no longer exist.
    EXPECT_FALSE(standard().content().selecting);
    drain();
    EXPECT_EQ(idsOf(storedRules(1)), QList<qint64>{12});
}

TEST_F(ExtendStandard, AMovedRuleKeepsItsPlaceAfterARestart)
{
    storeThreeRules();
    openWithRules();
    // The drop of a drag reports through the same callback as a keyboard move.
    standard().list()->reorderItem(2, 0);
    // Moving index 2 to index 0 turns 11, 12, 13 into 13, 11, 12.
    settle();
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{13, 11, 12}));
    closeScene();

    // The new scene has nothing but the database to read from, so the order it shows is the stored
    // one.
    openView(1);
    settleUntil([&] { return standard().content().rows.size() == 3; });
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{13, 11, 12}));
}

// Through the pointer: a press held on the third row lifts it; held below
// the page's bottom edge the page scrolls (the list is a part of the page's
// scroll column, not its content); dropped on the first row it goes first.
TEST_F(ExtendStandard, ALongPressDragsARowAndThePageScrollsAtItsEdge)
{
    storeThreeRules();
    // Low enough that the page is taller than its viewport. Without something to scroll the edge
    // check would prove nothing, hence the assertion on maxScrollExtent below.
    const QSize size(400, 540);
    openScene(size);
    openView(1, size);
    settleUntil([&] { return standard().content().rows.size() == 3; });
    ui::ScrollPosition *position = view->scrollView()->position();
    ASSERT_GT(position->metrics().maxScrollExtent, 0) << "the page must scroll for this test";
    EXPECT_TRUE(descendantOf<CommonScrollBar>(view)) << "the page's body shows its bar";
    SuperSliverReorderableList *list = standard().list();
    QWidget &window = scene->window();
    // Worked out anew at each call, because a row's place in the window changes as the page
    // scrolls and the drag shifts the rows.
    const auto over = [&](int index) {
        QWidget *row = list->rowWidget(index);
        return row->mapTo(&window, row->rect().center());
    };

    reordertest::RoutedPointer pointer(&window);
    const QPoint start = over(2);
    pointer.press(start);
    // The hold is measured on the scene's own clock, so advancing it by the hold interval lifts
    // the row without a real wait.
    scene->clock().advance(reordertest::holdInterval());
    settle();
    ASSERT_TRUE(list->isDragging());

    // Keeps the x of the press and takes a y two pixels above the viewport's lower end, mapped to
    // window coordinates as the pointer expects.
    const QPoint viewportBottom = view->scrollView()->viewport()->mapTo(
        &window, QPoint(start.x(), view->scrollView()->viewport()->height() - 2));
    const double before = position->pixels();
    pointer.move(viewportBottom);
    // Ten steps of 20 ms give 200 ms of scene time with the pointer at rest. The page has to
    // scroll on its own here, as no further move is sent.
    for (int i = 0; i < 10; ++i)
        scene->clock().advance(std::chrono::milliseconds(20));
    settle();
    EXPECT_GT(position->pixels(), before);

    // Up in steps, as a hand moves, to above the middle of the first row.
    const QPoint top = over(0) - QPoint(0, 20);
    // Steps of 10 pixels seldom end exactly on the target: from y 538 to 505 the loop visits 538,
    // 528, 518 and 508, then stops. The move after the loop covers the rest, so the release
    // happens where the pointer already is.
    for (QPoint at = viewportBottom; at.y() > top.y(); at.ry() -= 10) {
        pointer.move(at);
        scene->clock().advance(std::chrono::milliseconds(16));
    }
    pointer.move(top);
    settle();
    EXPECT_FALSE(list->isAutoScrolling()) << "the copy is back inside the page";
    pointer.release(top);
    settle();
    // The drag can outlast the release while the row comes to rest, so the order is read only once
    // the list reports it over.
    settleUntil([&] { return !list->isDragging(); });
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{13, 11, 12}));
    drain();
    EXPECT_EQ(idsOf(storedRules(1)), (QList<qint64>{13, 11, 12}));

    closeScene();
    openView(1);
    settleUntil([&] { return standard().content().rows.size() == 3; });
    EXPECT_EQ(shownIds(standard().content()), (QList<qint64>{13, 11, 12})) << "first after a restart";
}

TEST_F(ExtendStandard, SwitchingModesAndBackGivesAFreshSelection)
{
    storeThreeRules();
    openWithRules();
    standard().toggle(11);
    settle();
    // Kept to compare with the key after the round trip. The selection is stored under this key,
    // so a new key means rule 11's selection is not picked up again.
    const QString key = standard().selectionKey();

    QTest::mouseClick(view->title()->card(ExtendType::script), Qt::LeftButton);
    settleUntil([&] { return view->scriptContent() != nullptr; });
    // Read from the database and not from the title, which shows that the click stored the mode as
    // well as switching the view.
    EXPECT_EQ(storedProfile(1).extendType, ExtendType::script);
    view->title()->card(ExtendType::standard)->click();
    // The standard lists are made again when the stored mode arrives, so the
    // wait holds both in one look.
    settleUntil([&] { return view->standardContent() && standard().content().rows.size() == 3; });
    ASSERT_NE(view->standardContent(), nullptr);
    EXPECT_NE(standard().selectionKey(), key);
    EXPECT_FALSE(standard().content().selecting);
}

// Works on a configuration with one proxy, node-1, and two groups, GLOBAL and Auto. It stores no
// profile, because each test needs a different match target in it.
class ExtendMatchTarget : public ExtendViewTest
{
protected:
    void SetUp() override
    {
        ExtendViewTest::SetUp();
        configYaml = R"(proxies:
  - {name: node-1, type: ss, server: 127.0.0.1, port: 1080, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: GLOBAL, type: select, proxies: [node-1]}
  - {name: Auto, type: url-test, proxies: [node-1], url: "http://127.0.0.1/", interval: 300}
rules:
  - MATCH,Auto
)";
    }
    // Dereferences without a check, so it may be used only while the view is open in standard
    // mode.
    MatchTargetItem &item() { return *standard().matchTarget(); }
};

TEST_F(ExtendMatchTarget, AStoredTargetTheConfigurationLacksIsShownAsAnErrorAndKept)
{
    storeProfile(fileProfile(1, QStringLiteral("Home")).copyWith([](Profile &p) { p.matchTarget = "Old group"; }));
    openView(1);
    settleUntil([&] { return item().content().error; });
    EXPECT_EQ(item().content().text, "Old group");
    // A write that replaced the unknown target would have landed by now, so finding the old text
    // shows that none was made.
    drain();
    EXPECT_EQ(storedProfile(1).matchTarget, QStringLiteral("Old group"));
}

TEST_F(ExtendMatchTarget, TheSheetListsTheSectionsMarksTheTargetAndFollowProfileRemovesIt)
{
    storeProfile(fileProfile(1, QStringLiteral("Home")).copyWith([](Profile &p) { p.matchTarget = "Auto"; }));
    openView(1);
    // The groups and proxies offered come from the configuration, so neither the sheet nor the
    // error state can be judged before it has loaded.
    settleUntil([&] { return scene->container().read(clashConfigProvider(1)).hasValue(); });
    EXPECT_FALSE(item().content().error);
    EXPECT_EQ(item().content().text, "Auto");

    item().select();
    settle();
    const QStringList rows = sheetRowTexts(scene->window());
    // The rows are counted from this one: itself, six built-in strategies, two groups and one
    // proxy make the ten compared below.
    const qsizetype follow = rows.indexOf("Follow profile");
    ASSERT_GE(follow, 0) << rows.join(", ").toStdString();
    // Basic strategies leave out GLOBAL, which is a group here.
    EXPECT_EQ(rows.mid(follow, 10),
              (QStringList{"Follow profile", "DIRECT", "REJECT", "REJECT-DROP", "PASS", "PASS-RULE", "COMPATIBLE",
                           "GLOBAL", "Auto", "node-1"}));
    EXPECT_EQ(checkedRow(scene->window()), QStringLiteral("Auto")) << "the stored target is checked";

    openSheet(scene->window())->take(QStringLiteral("Follow profile"));
    settleUntil([&] { return item().content().text == "Follow profile"; });
    drain();
    // Following the profile is stored as no target at all, not as the label of the row.
    EXPECT_EQ(storedProfile(1).matchTarget, std::nullopt);
    EXPECT_FALSE(openSheet(scene->window())) << "a pick closes the sheet";
}

TEST_F(ExtendMatchTarget, APickedTargetIsStoredAndClosingWithoutAPickStoresNothing)
{
    storeProfile(fileProfile(1, QStringLiteral("Home")));
    openView(1);
    settleUntil([&] { return scene->container().read(clashConfigProvider(1)).hasValue(); });
    item().select();
    settle();
    ASSERT_TRUE(sheetRowTexts(scene->window()).contains("node-1"));
    openSheet(scene->window())->take(QStringLiteral("node-1"));
    settleUntil([&] { return item().content().text == "node-1"; });
    drain();
    EXPECT_EQ(storedProfile(1).matchTarget, QStringLiteral("node-1"));

    item().select();
    settle();
    ASSERT_TRUE(sheetRowTexts(scene->window()).contains("DIRECT"));
    // The key goes to whichever widget has the focus, or to the window when none has. Neither it
    // nor the pop after it carries a target, so the earlier pick must survive.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &scene->window(), Qt::Key_Escape);
    navigator->maybePop();
    settle();
    drain();
    EXPECT_EQ(storedProfile(1).matchTarget, QStringLiteral("node-1"));
}

TEST_F(ExtendMatchTarget, TheSheetOffersSearchFromTenTargets)
{
    struct Case
    {
        const char *yaml;
        bool search;
    };
    // Neither configuration defines a GLOBAL group, so the built-in of that name is listed and
    // there are seven strategies, against six in the sheet test above. The two cases sit on either
    // side of the limit: 1 + 7 + 1 + 1 = 10 offers the search, 1 + 7 + 1 = 9 does not.
    const Case cases[] = {
        // Follow profile, seven built-ins, the group and the proxy.
        {R"(proxies:
  - {name: node-1, type: ss, server: 127.0.0.1, port: 1080, cipher: aes-128-gcm, password: x}
proxy-groups:
  - {name: Proxy, type: select, proxies: [node-1]}
)",
         true},
        // The group alone: nine.
        {R"(proxy-groups:
  - {name: Proxy, type: select, proxies: [DIRECT]}
)",
         false},
    };
    // Each case gets a profile of its own, so the second cannot be answered with the configuration
    // read for the first.
    qint64 id = 1;
    for (const Case &c : cases) {
        configYaml = c.yaml;
        storeProfile(fileProfile(id, QStringLiteral("Home")));
        // The previous pass ends with its sheet still open, so its scene is closed before the next
        // view opens.
        closeScene();
        openView(id);
        settleUntil([&] { return scene->container().read(clashConfigProvider(id)).hasValue(); });
        item().select();
        settle();
        ASSERT_TRUE(openSheet(scene->window()));
        EXPECT_EQ(openSheet(scene->window())->content().offerSearch, c.search) << sheetRowTexts(scene->window()).join(", ").toStdString();
        ++id;
    }
}

// Two profiles are stored because switching a global rule off is kept per profile, which takes a
// second one to show.
class ExtendGlobalRules : public ExtendViewTest
{
protected:
    void SetUp() override
    {
        ExtendViewTest::SetUp();
        storeProfile(fileProfile(1, QStringLiteral("Home")));
        storeProfile(fileProfile(2, QStringLiteral("Work")));
    }
    // Opens a fresh scene, hands the page to the navigator inside a route, and returns once
    // loading is over. The pointer belongs to that scene: after closeScene() a test must take a
    // new one.
    EditGlobalAddedRules *openPage(qint64 profileId)
    {
        openScene();
        auto *page = makeScreen<EditGlobalAddedRules>(profileId, navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
        settleUntil([&] { return !page->content().loading; });
        return page;
    }
};

TEST_F(ExtendGlobalRules, ASwitchedOffRuleStaysInForceForAnotherProfile)
{
    // std::nullopt in place of a profile id makes the rule global, so it appears for both
    // profiles.
    storeRule(keyedRule(21, "DOMAIN-SUFFIX,ads.com,REJECT", "a1"), std::nullopt);
    storeRule(keyedRule(22, "IP-CIDR,10.0.0.0/8,DIRECT", "a2"), std::nullopt);
    EditGlobalAddedRules *page = openPage(1);
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_TRUE(page->content().rows.at(0).enabled);

    CommonSwitch *toggle = descendantOf<CommonSwitch>(page->rows().at(0));
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    settle();
    EXPECT_FALSE(page->content().rows.at(0).enabled);
    EXPECT_FALSE(toggle->value());
    // The switch must have reached the database before the scene goes, since the next pages read
    // it from there.
    drain();
    closeScene();

    page = openPage(2);
    EXPECT_TRUE(page->content().rows.at(0).enabled) << "switched off for profile 1 only";
    closeScene();
    page = openPage(1);
    EXPECT_FALSE(page->content().rows.at(0).enabled);
    page->setEnabled(21, true);
    settle();
    EXPECT_TRUE(page->content().rows.at(0).enabled);
}

TEST_F(ExtendGlobalRules, SearchAndTheEmptyStates)
{
    storeRule(keyedRule(21, "DOMAIN-SUFFIX,ads.com,REJECT", "a1"), std::nullopt);
    EditGlobalAddedRules *page = openPage(1);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::content);
    page->setQuery("nothing-like-it");
    settle();
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    // The stored rule has "ads" in lower case, so one row for "ADS" shows that the search ignores
    // case.
    page->setQuery("ADS");
    settle();
    EXPECT_EQ(page->rows().size(), 1);
    closeScene();

    // Deleted directly in the database while no page is open, so the next page finds the list
    // empty as it loads. An empty list and a search without hits are told apart by their slots.
    awaitTask(RulesDao(db()).delRules({21}));
    page = openPage(1);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
}

// The profile is stored in script mode, so the view opens on the script content without a click on
// the mode card.
class ExtendScript : public ExtendViewTest
{
protected:
    void SetUp() override
    {
        ExtendViewTest::SetUp();
        storeProfile(fileProfile(1, QStringLiteral("Home")).copyWith([](Profile &p) { p.extendType = ExtendType::script; }));
    }
    // A press on a radio belongs to its row (the radio takes no press of its
    // own, so that the chosen one can be cleared): the row's tap.
    void tapRadio(CommonRadio *radio)
    {
        // A failed ASSERT leaves only this helper and not the test that called it, which goes on
        // with its next line.
        ASSERT_TRUE(radio->testAttribute(Qt::WA_TransparentForMouseEvents));
        QWidget *row = radio->parentWidget();
        // Climbs from the radio to the nearest list row. At the top of the widget tree the pointer
        // becomes null, which ends the loop and fails the assertion below.
        while (row && !dynamic_cast<ListItem *>(row))
            row = row->parentWidget();
        ASSERT_TRUE(row);
        dynamic_cast<ListItem *>(row)->tap();
    }
};

TEST_F(ExtendScript, TappingTheChosenScriptClearsItAndAnotherChoosesIt)
{
    storeTwoScripts();
    openView(1);
    ASSERT_TRUE(view->scriptContent());
    settleUntil([&] { return view->scriptContent()->options().size() == 2; });

    // The options come in the order 5, 6, so script 6 is the option at index 1.
    view->scriptContent()->tap(6);
    settleUntil([&] { return view->scriptContent()->options().at(1).chosen; });
    drain();
    EXPECT_EQ(storedProfile(1).scriptId, 6);

    // The radios: one group, focus-free; the chosen one tapped again clears.
    const QList<CommonRadio *> radios = view->scriptContent()->radios();
    ASSERT_EQ(radios.size(), 2);
    EXPECT_EQ(radios.at(0)->focusPolicy(), Qt::NoFocus);
    // Script 6 is chosen at this point, so its tap clears the choice and the stored id becomes
    // std::nullopt, not the other script.
    tapRadio(view->scriptContent()->radios().at(1));
    settleUntil([&] { return !view->scriptContent()->options().at(1).chosen; });
    drain();
    EXPECT_EQ(storedProfile(1).scriptId, std::nullopt);

    view->scriptContent()->tap(5);
    settleUntil([&] { return view->scriptContent()->options().at(0).chosen; });
    drain();
    EXPECT_EQ(storedProfile(1).scriptId, 5);
}

// The pages that live elsewhere open as a further page of the sheet the
// row is in, or in a new sheet when it is in none.
TEST_F(ExtendScript, TheScriptsRowOpensTheScriptsPageInANewSheet)
{
    views->withPages = true;
    openView(1);
    MoreActionButton *row = view->scriptContent()->scriptsButton();
    ASSERT_TRUE(row);
    QTest::mouseClick(row->card(), Qt::LeftButton);
    settle();
    EXPECT_EQ(views->pagesBuilt, 1);
    // Searched by object name from the window and not from the view, because the page is expected
    // outside the view's own widgets.
    auto *page = scene->window().findChild<QWidget *>(QStringLiteral("scriptsPage"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(view->isAncestorOf(page));
    EXPECT_NE(navigator->currentRoute()->page(), view.data()) << "a sheet over the view";
}

TEST_F(ExtendGlobalRules, TheAddedRulesRowAndTheEmptyStateButtonOpenTheAddedRulesPage)
{
    views->withPages = true;
    // The order of the passes matters: the first stores rule 21 and the second deletes it to reach
    // the empty state.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "the empty state's button" : "the row below the list");
        if (!empty)
            storeRule(keyedRule(21, "DOMAIN-SUFFIX,ads.com,REJECT", "a1"), std::nullopt);
        else
            awaitTask(RulesDao(db()).delRules({21}));
        EditGlobalAddedRules *page = openPage(1);
        QWidget *target = nullptr;
        if (empty) {
            ASSERT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
            // Among the page's buttons, the empty state's is picked out as the visible tonal one.
            for (Button *button : descendantsOf<Button>(page)) {
                if (button->isVisible() && button->kind() == ButtonKind::tonal)
                    target = button;
            }
        } else {
            const QList<MoreActionButton *> rows = descendantsOf<MoreActionButton>(page);
            ASSERT_EQ(rows.size(), 1);
            target = rows.first()->card();
        }
        ASSERT_TRUE(target);
        // The count runs on across the passes, so it is compared with its value just before the
        // click: 0 to 1, then 1 to 2.
        const int built = views->pagesBuilt;
        QTest::mouseClick(target, Qt::LeftButton);
        settle();
        EXPECT_EQ(views->pagesBuilt, built + 1);
        auto *added = scene->window().findChild<QWidget *>(QStringLiteral("addedRulesPage"));
        ASSERT_TRUE(added);
        EXPECT_TRUE(added->isVisible());
        EXPECT_FALSE(page->isAncestorOf(added));
        closeScene();
    }
}

TEST_F(ExtendScript, WithoutScriptsOnlyTheHeaderRemains)
{
    // No scripts are stored and withPages is left unset, so there is neither a list of options nor
    // a row leading to the scripts page.
    openView(1);
    ASSERT_TRUE(view->scriptContent());
    EXPECT_FALSE(view->scriptContent()->section());
    EXPECT_FALSE(view->scriptContent()->scriptsButton()) << "the scripts page is not available yet";
}

} // namespace extendpagetest

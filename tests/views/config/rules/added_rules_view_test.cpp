// The added-rules page over a real database file in a temporary home: the
// empty and no-result states, the order of new, edited, dragged and preset
// rules (read back from the file), the selection during a search with its
// delete question, Back, the MATCH target and the page's looks.

#include "app/views/config/rules/added_rules_view.h"

#include "app/database/rules_dao.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/rule_dialog.h"
#include "app/views/shared/form/rule_item.h"
#include "app/views/shared/form/rule_item_line.h"
#include "app/views/shared/form/rule_preset_sheet.h"
#include "app/l10n/l10n.h"
#include "app/actions/added_rules_action.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/optimistic_store.h"
#include "app/providers/rules.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/list_selected.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/text/text.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/root_navigator.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scroll/scroll_position.h"
#include "tests/database/database_test_support.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/await_task.h"
#include "tests/support/descendants.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/screen_scene.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace addedrulesviewtest {

using testsupport::descendantOf;

// Tests the added-rules page by storing rules through the DAO, opening the page in a scene of its
// own and comparing three views of the rules: the rows the page shows, the list its container
// holds and the rows in the database. A test stores first and opens second, then acts through the
// page's methods, a dialog or a sheet, and waits with settleUntil for the effect. The scene's
// container is pointed at the test's database, so what the page writes can be read back from
// there, even after closeScene has destroyed the page.
Rule ruleOf(qint64 id, RuleAction type, const QString &content, const QString &target)
{
    return Rule{.id = id, .ruleAction = type, .content = content, .ruleTarget = target};
}

QList<qint64> idsOf(const QList<Rule> &rules)
{
    QList<qint64> ids;
    for (const Rule &rule : rules)
        ids.append(rule.id);
    return ids;
}

// The scene is built by open and not by SetUp, so that a test can fill the database before the
// page loads. A test may call closeScene itself to look at the database without the page; TearDown
// then finds nothing left to do.
class AddedRulesPage : public dbtest::DatabaseWithKeysTest
{
protected:
    // The expectations compare English texts, so the language is fixed before any page is built.
    void SetUp() override { (void)AppLocalizations::load(Locale(QStringLiteral("en"))); }
    void TearDown() override { closeScene(); }

    // Stored before the page opens, in this order.
    void storeThree()
    {
        // Ids 1, 2 and 3 get the order keys a0, a1 and a2. The third rule has MATCH as its target,
        // which the target test relies on.
        store({ruleOf(1, RuleAction::DOMAIN, "a.com", "DIRECT"), ruleOf(2, RuleAction::DOMAIN_SUFFIX, "ads.net", "REJECT"),
               ruleOf(3, RuleAction::DOMAIN_KEYWORD, "tracker", "MATCH")});
    }
    // In this order, by their order keys.
    void store(const QList<Rule> &rules)
    {
        for (int i = 0; i < rules.size(); ++i) {
            // The index becomes the order key. Keys are text, so a10 sorts before a2: up to ten
            // rules come back in the order given, but with more the page's order is no longer that
            // of the list.
            const Rule keyed = rules.at(i).copyWith([i](Rule &r) { r.order = QStringLiteral("a%1").arg(i); });
            awaitTask(RulesDao(db()).putRule(keyed, std::nullopt));
        }
    }

    void open(QSize size = {400, 760}, colour::Brightness brightness = colour::Brightness::light)
    {
        // Without this override the page would not write to the database that the tests read.
        scene = std::make_unique<ScreenScene>(
            QStringLiteral("config"),
            ScreenScene::Options{.overrides = {optimisticStoreProvider.overrideWithValue(OptimisticStore{&db(), keys})},
                                 .brightness = brightness});
        navigator = scene->mount(new ui::Navigator(&scene->window()), size);
        // A blank page at the bottom, so that the tested page lies above another route and Back
        // can close it.
        navigator->add(std::make_unique<ui::PageRoute>(new QWidget));
        root = std::make_unique<ui::RootNavigatorScope>(navigator);
        questions.attach(navigator);
        // Created only once the scope and the dialog answers are on the navigator, so that the
        // page finds both from its first question on.
        page = makeScreen<AddedRulesView>(navigator.data());
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        // Waits for the first load, so a test may check the rows or the empty state straight after
        // opening.
        settleUntil([&] { return page->content().arrived; });
    }

    void closeScene()
    {
        if (!scene)
            return;
        // The scope goes before the navigator it refers to, and the navigator takes the page with
        // it. What they leave posted is then delivered while the scene still exists, since settle
        // uses it, and the scene goes last.
        root.reset();
        delete navigator.data();
        settle();
        scene.reset();
    }

    // Delivers what is posted now and runs the frames to rest: the barrier
    // before a check of what the page did at once. What comes later (a
    // write through the database, the rows it brings) is waited for.
    void settle()
    {
        EXPECT_TRUE(settlePosted());
        scene->settle();
        // Running the frames can post new events, so the queue is emptied once more.
        runPosted();
    }
    void settleUntil(const std::function<bool()> &done)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Callers that go on
        // to use a pointer found here check it again.
        ASSERT_TRUE(spinUntil([&] {
            settle();
            return done();
        }));
    }

    template <class D>
    [[nodiscard]] D *top() const
    {
        // Searches the page of the topmost route only, so a dialog covered by another route is not
        // found. The navigator must have a route.
        return descendantOf<D>(navigator->currentRoute()->page());
    }

    [[nodiscard]] QList<qint64> shown() const
    {
        QList<qint64> ids;
        // Row keys are the rule ids as text, so they are turned back into numbers to compare with
        // the stored ids.
        for (const form::ListEditorRowContent &row : page->content().rows)
            ids.append(row.key.toLongLong());
        return ids;
    }
    // Goes to the database through a DAO, past the page and its container, so it shows only what
    // has really been written.
    [[nodiscard]] QList<qint64> stored() { return idsOf(awaitTask(RulesDao(db()).queryGlobalRules().get())); }
    void expectStored(const QList<qint64> &ids)
    {
        EXPECT_TRUE(spinUntil([&] { return stored() == ids; })) << "stored: " << stored().size() << " rules";
    }

    // Types `content` in the rule dialog, once open, and confirms it.
    void confirmDialog(const QString &content)
    {
        AddOrEditRuleDialog *dialog = nullptr;
        // The dialog appears some time after add or edit was spawned, so it is looked for until it
        // is on top.
        settleUntil([&] {
            dialog = top<AddOrEditRuleDialog>();
            return dialog != nullptr;
        });
        ASSERT_NE(dialog, nullptr);
        QLineEdit *line = dialog->contentField()->lineEditor();
        line->setFocus();
        // An edited rule's dialog opens with its content filled in. Selecting it first makes the
        // typed text replace it instead of being added to it.
        line->selectAll();
        // Sent as key events, so the field sees typing and not just a new value set by code.
        QTest::keyClicks(line, content);
        dialog->confirmButton()->click();
        settle();
    }

    void expectBoth(const QString &name)
    {
        // Compares one picture for each brightness, for example added-rules-empty-light and
        // added-rules-empty-dark, and ends in light, so that calls do not affect each other.
        for (const auto brightness : {colour::Brightness::light, colour::Brightness::dark}) {
            scene->setBrightness(brightness);
            settle();
            scene->expectLooksLike(name + (brightness == colour::Brightness::light ? QStringLiteral("-light")
                                                                                   : QStringLiteral("-dark")));
        }
        scene->setBrightness(colour::Brightness::light);
    }

    // Declared first and so destroyed last of these members, after those that depend on it.
    std::unique_ptr<ScreenScene> scene;
    // Navigator and page are owned by the widget tree. The QPointers turn null when those are
    // deleted, which is how a test sees that the page has closed.
    QPointer<ui::Navigator> navigator;
    std::unique_ptr<ui::RootNavigatorScope> root;
    QPointer<AddedRulesView> page;
    testsupport::DialogAnswers questions;
};

TEST_F(AddedRulesPage, EmptyThenNoMatchesAndNoDragWhileSearching)
{
    open();
    EXPECT_EQ(page->content().body, form::ListEditorBody::empty);
    EXPECT_EQ(descendantOf<NullStatus>(page->switcher())->content().title, QStringLiteral("No Rule yet"));
    expectBoth(QStringLiteral("added-rules-empty"));

    // Written through the page's own action, so the row has to reach the open page without a
    // reload.
    page->action(addedRulesActionProvider)->putAll({ruleOf(5, RuleAction::DOMAIN, "a.com", "DIRECT")});
    settleUntil([&] { return page->content().rows.size() == 1; });
    EXPECT_TRUE(page->content().draggable);
    page->setQuery(QStringLiteral("nothing-like-it"));
    settleUntil([&] { return page->content().body == form::ListEditorBody::noResults; });
    // This search does match the rule, so the list is shown again, and the missing drag is due to
    // the search and not to an empty result.
    page->setQuery(QStringLiteral("a.com"));
    settleUntil([&] { return page->content().body == form::ListEditorBody::list; });
    EXPECT_FALSE(page->content().draggable) << "no drag while searching";
}

TEST_F(AddedRulesPage, NewFirstEditedInPlaceDraggedToTheTopAfterARestart)
{
    storeThree();
    open();
    ASSERT_EQ(shown(), (QList<qint64>{1, 2, 3}));

    // Spawned, because the call is still open while its dialog is shown, and the test has to fill
    // that dialog in.
    cells::spawn(page->add(), QStringLiteral("test add"));
    confirmDialog(QStringLiteral("new.org"));
    settleUntil([&] { return shown().size() == 4; });
    const qint64 added = shown().first();
    EXPECT_EQ(page->content().rows.size(), 4);
    EXPECT_FALSE(QList<qint64>({1, 2, 3}).contains(added)) << "a new rule comes first with a new id";

    // With the new rule in front the order is added, 1, 2, 3, so rule 2 now stands at index 2, the
    // row that is read below.
    cells::spawn(page->edit(2), QStringLiteral("test edit"));
    confirmDialog(QStringLiteral("ads.org"));
    // The row widget may be missing for a moment while the list rebuilds, so it is checked before
    // its text is read.
    settleUntil([&] { return page->row(2) && page->row(2)->line()->payloadText()->content().text == "ads.org"; });
    EXPECT_EQ(shown(), (QList<qint64>{added, 1, 2, 3})) << "the edited third stays third";

    // Moves index 2 to index 0: added, 1, 2, 3 becomes 2, added, 1, 3.
    page->list()->reorderItem(2, 0);
    settleUntil([&] { return shown() == QList<qint64>{2, added, 1, 3}; });
    // With the page and its container gone, the order can only come from the database.
    closeScene();
    expectStored({2, added, 1, 3});
}

TEST_F(AddedRulesPage, PresetsGoBeforeEveryRuleTheFirstPresetFirst)
{
    storeThree();
    open();
    cells::spawn(page->quickActions(), QStringLiteral("test presets"));
    RulePresetSheet *sheet = nullptr;
    settleUntil([&] {
        sheet = top<RulePresetSheet>();
        return sheet != nullptr;
    });
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->canConfirm()) << "nothing chosen offers no Confirm";
    // Chosen in the opposite order to the one expected below, which shows that the rules follow
    // the order of the presets and not that of the taps.
    sheet->toggle(RulePreset::bittorrentDirect);
    sheet->toggle(RulePreset::blockQuic);
    settleUntil([&] { return sheet->canConfirm(); });
    expectBoth(QStringLiteral("rule-presets-two-chosen"));
    sheet->confirm();
    settleUntil([&] { return shown().size() > 3; });
    const QList<Rule> presets = rulePresetRules({RulePreset::blockQuic, RulePreset::bittorrentDirect});
    // Two presets can bring more than two rules, so the count is taken from the rules they expand
    // to, and the three stored ones must follow unchanged.
    ASSERT_EQ(shown().size(), presets.size() + 3);
    EXPECT_EQ(shown().mid(presets.size()), (QList<qint64>{1, 2, 3}));
    // Compared by their raw text, because the ids given to the new rules are not known here.
    const QList<Rule> held = *scene->container().read(globalRulesProvider).valueOrNull();
    for (int i = 0; i < presets.size(); ++i)
        EXPECT_EQ(held.at(i).rawValue(), presets.at(i).rawValue()) << i;
    // One literal value, so that the check does not rest only on rulePresetRules agreeing with
    // itself.
    EXPECT_EQ(held.first().rawValue(), QStringLiteral("AND,((NETWORK,UDP),(DST-PORT,443)),REJECT-DROP"));
}

TEST_F(AddedRulesPage, SelectAllDuringASearchSelectsAndDeletesOnlyTheMatches)
{
    storeThree();
    open();
    // Of the three rules only the second, with ads.net, contains this text.
    page->setQuery(QStringLiteral("ads"));
    settleUntil([&] { return shown() == QList<qint64>{2}; });
    page->selectAll();
    settleUntil([&] { return !page->content().liveSelection.isEmpty(); });
    EXPECT_EQ(page->content().liveSelection, QStringList{"2"}) << "only the matches are selected";

    questions.answers = {true};
    awaitTask(page->deleteSelected());
    ASSERT_EQ(questions.asked().size(), 1);
    EXPECT_EQ(questions.asked().first().text,
              QStringLiteral("Are you sure you want to delete the selected Rule?"));
    // The search hides the other rules, so it is cleared to show that 1 and 3 are still there.
    page->setQuery({});
    settleUntil([&] { return shown() == QList<qint64>{1, 3}; });
    expectStored({1, 3});
}

TEST_F(AddedRulesPage, BackClearsTheSelectionThenClosesThePage)
{
    storeThree();
    open();
    page->toggle(QStringLiteral("3"));
    settleUntil([&] { return page->content().selecting; });
    // Kept so that the selection can be read from the container itself and not only through the
    // page.
    const QString key = page->selectionKey();
    // The first back is the selection's: it clears it and pops nothing.
    EXPECT_TRUE(navigator->maybePop());
    settleUntil([&] { return scene->container().read(itemsProvider(key)).isEmpty() && !page->content().selecting; });
    ASSERT_TRUE(page);
    // maybePop returns true here although nothing was popped: it tells that Back was handled. The
    // route on top is what shows that the page stayed.
    EXPECT_EQ(navigator->currentRoute()->page(), page.data());
    EXPECT_TRUE(navigator->maybePop());
    // The QPointer turns null once the popped page has really been deleted.
    settleUntil([&] { return !page; });
}

TEST_F(AddedRulesPage, AMatchTargetShowsAsMatchTargetAndIsValid)
{
    storeThree();
    open();
    // Index 2 is rule 3, the one stored with the target MATCH.
    RuleItem *match = page->row(2);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->line()->targetText()->content().text, QStringLiteral("MATCH-TARGET"));
    EXPECT_FALSE(match->line()->tipButton()->isVisible());
}

// Rows that scroll out are given to the rules that scroll in: each row in
// view shows its own rule, and a tap acts on the rule it shows now, not on
// the one it was built for.
TEST_F(AddedRulesPage, RowsScrolledIntoViewShowAndActOnTheirOwnRules)
{
    QList<Rule> many;
    // Far more rules than a view 760 high can show at once, so scrolling has to bring in rows that
    // were not built at first.
    for (int id = 1; id <= 80; ++id)
        many.append(ruleOf(id, RuleAction::DOMAIN, QStringLiteral("host-%1.com").arg(id), "DIRECT"));
    store(many);
    open();
    // Starts the selection, so that the tap on a row further down adds that row to it.
    page->toggle(QStringLiteral("1"));
    settleUntil([&] { return page->content().selecting; });
    const QPointer<RuleItem> firstRow = page->row(0);
    ASSERT_NE(firstRow, nullptr);
    ui::ScrollPosition *position = page->scrollView()->position();
    // First to the very end, then back to somewhere in the middle, so rows are handed over in both
    // scroll directions.
    for (const double offset : {position->metrics().maxScrollExtent, 1200.0}) {
        position->jumpTo(offset);
        settle();
        for (const int index : page->list()->builtRows()) {
            RuleItem *row = page->row(index);
            ASSERT_NE(row, nullptr) << index;
            // Each host name carries its rule's id, so a row still showing the text of an earlier
            // rule is caught at once.
            EXPECT_EQ(row->line()->payloadText()->content().text,
                      QStringLiteral("host-%1.com").arg(page->content().rows.at(index).key));
        }
    }
    EXPECT_TRUE(firstRow) << "the first row was kept for the rows that came in";

    // The loop ended at 1200, where the last row need not be built, so the list goes to its end
    // again before row 79 is asked for.
    position->jumpTo(position->metrics().maxScrollExtent);
    settle();
    RuleItem *last = page->row(79);
    ASSERT_NE(last, nullptr);
    // Read from the row instead of assumed to be 80: with the keys a0 to a79 compared as text, a9
    // comes last, which is the rule with id 10.
    const QString lastKey = page->content().rows.at(79).key;
    ASSERT_NE(lastKey, QStringLiteral("1"));
    last->item()->item()->card()->click();
    settleUntil([&] { return page->content().liveSelection.size() == 2; });
    const QStringList selected = page->content().liveSelection;
    // Compared as sets, since the order in which the selection lists its keys does not matter
    // here.
    EXPECT_EQ(QSet<QString>(selected.begin(), selected.end()), (QSet<QString>{"1", lastKey}));
}

// The same looks at several page widths, where the parameter is the width in pixels and also part
// of the picture names.
class AddedRulesLooks : public AddedRulesPage, public ::testing::WithParamInterface<int>
{
};

TEST_P(AddedRulesLooks, WithRulesAndInASelection)
{
    const int width = GetParam();
    store({ruleOf(1, RuleAction::DOMAIN, "a.com", "DIRECT"), ruleOf(2, RuleAction::DOMAIN_SUFFIX, "ads.net", "REJECT"),
           ruleOf(3, RuleAction::DOMAIN_KEYWORD, "tracker", "MATCH"),
           ruleOf(4, RuleAction::PROCESS_NAME, "qbittorrent", "DIRECT"),
           ruleOf(5, RuleAction::IP_CIDR, "10.0.0.0/8", "PASS")});
    open(QSize(width, 760));
    expectBoth(QStringLiteral("added-rules-%1").arg(width));
    // Two rows that are not next to each other, so the pictures show selected and unselected rows
    // side by side.
    page->toggle(QStringLiteral("2"));
    page->toggle(QStringLiteral("4"));
    settleUntil([&] { return page->content().liveSelection.size() == 2; });
    expectBoth(QStringLiteral("added-rules-selecting-%1").arg(width));
}

// Each width gives four pictures, with and without a selection in both brightnesses, so eight in
// all.
INSTANTIATE_TEST_SUITE_P(Widths, AddedRulesLooks, ::testing::Values(400, 1000));

} // namespace addedrulesviewtest

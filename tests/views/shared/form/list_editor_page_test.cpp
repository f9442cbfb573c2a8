// The list editor page over a host list of text rows ("a" to "f", keyed by
// text) and over rules keyed by id: the body, the selection, the delete
// question, the add menu, reordering and the arrival restraint; and its looks.

#include "app/views/shared/form/list_editor_page.h"

#include "app/models/clash_config/rule.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/popups/popup_box.h"
#include "app/widgets/scaffold/scaffold.h"
#include "tests/views/shared/form/form_test_support.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/cards/card.h"
#include "platform/ui/focus/page_focus.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/recording_dialogs.h"

#include <QApplication>
#include <QTest>

namespace listeditorpagetest {

using namespace formtest;
using testsupport::descendantOf;
using testsupport::descendantsOf;
using form::ListEditorBody;
using form::ListEditorItem;

// Holds the rows as an optional so that "not come yet" (nullopt) and "come but empty" (an empty
// list) stay apart. The state can be set from outside through set(), which lets a test publish
// rows before or after the page is on screen.
class TextRows : public cells::Notifier<std::optional<QList<QString>>>
{
public:
    std::optional<QList<QString>> build(cells::Ref &) override { return std::nullopt; }
    void set(std::optional<QList<QString>> rows) { setValue(std::move(rows)); }
};
// Kept alive because open() sets the rows before the page exists, at a time when nothing watches
// the provider yet.
const cells::NotifierProvider<TextRows> textRowsProvider{"textRowsProvider", cells::Lifetime::keepAlive};

// Six distinct texts, each serving as its own key. Tests count on this order: index 1 is "b", and
// selecting all gives six keys.
const QList<QString> kLetters = {"a", "b", "c", "d", "e", "f"};

using TextPage = form::ListEditorPage<QString, QString>;

// Records what the page reports through its callbacks. The callbacks made in textParams hold a
// reference to it, so it has to be alive whenever one of them runs.
struct Host
{
    // The (from, to) pairs in the order reported. Nothing writes a move back to the provider, so
    // the rows keep their order after a drop.
    QList<std::pair<int, int>> reorders;
    // One set per delete call, so the list's size counts the calls. The rows themselves stay in
    // the provider.
    QList<QSet<QString>> deleted;
    int adds = 0;
    int quickEdits = 0;
};

// Builds the parameters the tests share. Quick edit and the extra add entries are left empty,
// which keeps the add action a plain button; a test that needs the add menu fills them in on its
// copy. With `menus` set, rows also get a context menu, and that is what makes sort mode
// available.
TextPage::Params textParams(Host &host, bool menus = false)
{
    TextPage::Params p{
        .title = QStringLiteral("Filters"),
        .itemsOf = [](cells::Ref &ref) { return ref.watch(textRowsProvider); },
        .itemBuilder =
            [](const ListEditorItem<QString> &item) {
                auto *row = new FormRow({.title = item.row});
                // Pressing a row toggles its selection through the item's state. The keyboard test
                // relies on this when it sends Space and Enter to a row's card.
                row->setOnPressed(item.state.toggle);
                return row;
            },
        .onReorder = [&host](int from, int to) { host.reorders.append({from, to}); },
        .onAdd = [&host] { ++host.adds; },
        .onQuickEdit = {},
        .addMenuItems = {},
        .emptyText = QStringLiteral("No filters yet"),
        .itemExtent = 56,
        .keyOf = [](const QString &text) { return text; },
        .onDelete = [&host](const QSet<QString> &keys) { host.deleted.append(keys); },
        .searchTextsOf = [](const QString &text) { return SearchFields{text}; },
        .itemMenuOf = {},
        .keyText = {},
    };
    if (menus) {
        p.itemMenuOf = [](const QString &text) {
            return QList<CommonPopupMenuItem>{{.label = QStringLiteral("Edit ") + text, .onPressed = [] {}}};
        };
    }
    return p;
}

class ListEditorPageTest : public ::testing::Test
{
protected:
    // Sets the rows first, so the page finds them when it is built. Pages opened on the same scene
    // share the one provider, so a second call changes the rows of a page already open as well.
    TextPage *open(TextPage::Params params, std::optional<QList<QString>> rows = kLetters)
    {
        scene.scene->container().notifier(textRowsProvider).set(std::move(rows));
        return scene.push(makeScreen<TextPage>(std::move(params), scene.navigator));
    }
    // Settles after the change so that the page's content and row widgets are up to date before
    // the test looks at them.
    void setRows(std::optional<QList<QString>> rows)
    {
        scene.scene->container().notifier(textRowsProvider).set(std::move(rows));
        scene.settle();
    }

    // Declared before `answers`, whose initializer needs this scene's navigator; members are built
    // in declaration order and destroyed in reverse.
    FormScene scene;
    // Answers the page's questions, which open over the scene's navigator.
    testsupport::DialogAnswers answers{scene.navigator};
    Host host;
};

TEST_F(ListEditorPageTest, NoRowsYetShowNothingThenALaterNoneIsEmpty)
{
    TextPage *page = open(textParams(host), std::nullopt);
    EXPECT_EQ(page->content().body, ListEditorBody::nothing);
    EXPECT_FALSE(page->switcher()->isLoaded()) << "no empty state before the rows come";
    ASSERT_TRUE(page->addAction()) << "the add action is offered";
    page->addAction()->press();
    EXPECT_EQ(host.adds, 1);

    // The same nullopt gives two results: before any list has been seen the body is `nothing`,
    // while after a list it is `empty`. The letters have to be shown in between for the second
    // case to arise.
    setRows(kLetters);
    EXPECT_EQ(page->content().body, ListEditorBody::list);
    setRows(std::nullopt);
    EXPECT_EQ(page->content().body, ListEditorBody::empty);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::empty);
    EXPECT_EQ(page->switcher()->nullStatus()->content().title, QStringLiteral("No filters yet"));
    EXPECT_EQ(page->switcher()->nullStatus()->content().illustration, NullStatusIllustration::data);
}

TEST_F(ListEditorPageTest, SortIsOfferedWithMenusFromTwoRowsAndADropReportsTheIndexes)
{
    // A lone row is both first and last, hence startAndEnd, and with nothing to swap it with no
    // sorting is offered even though menus are on.
    TextPage *page = open(textParams(host, true), QList<QString>{"a"});
    EXPECT_EQ(page->content().rows.at(0).position, ItemPosition::startAndEnd);
    EXPECT_FALSE(page->content().offerSort);

    setRows(kLetters);
    EXPECT_TRUE(page->content().offerSort);
    page->scaffold()->toggleSorting();
    scene.settle();
    EXPECT_TRUE(page->scaffold()->isSorting());
    ASSERT_TRUE(page->list()->rowWidget(1));
    EXPECT_FALSE(descendantsOf<SortableItem>(page->list()->rowWidget(1)).isEmpty()) << "rows sit in sort items";
    // Calls the list's reorder directly in place of a mouse drag. The host must receive 1 and 3
    // unchanged, without a shift for the gap that the moved row leaves.
    page->list()->reorderItem(1, 3);
    EXPECT_EQ(host.reorders, (QList<std::pair<int, int>>{{1, 3}}));
}

TEST_F(ListEditorPageTest, WithoutMenusADraggedRowReportsItsFinalIndex)
{
    TextPage *page = open(textParams(host));
    ASSERT_TRUE(page->list()->rowWidget(1));
    EXPECT_FALSE(page->content().offerSort) << "no sort mode without menus";
    // The same move outside sort mode must report the same pair, so a host needs only one way to
    // apply a reorder.
    page->list()->reorderItem(1, 3);
    EXPECT_EQ(host.reorders, (QList<std::pair<int, int>>{{1, 3}}));
}

TEST_F(ListEditorPageTest, ASearchWithoutHitsShowsNoResultsAndNothingDrags)
{
    TextPage *page = open(textParams(host));
    // No letter contains "zz", so every row is filtered out. The body must be noResults and not
    // empty, since the host still has rows.
    page->setQuery(QStringLiteral("zz"));
    scene.settle();
    EXPECT_EQ(page->content().body, ListEditorBody::noResults);
    EXPECT_EQ(page->switcher()->slot(), NullStatusSwitcher::Slot::noResults);
    // An index within a filtered view need not match the row's index in the host's list, so a drop
    // there could not be reported correctly.
    EXPECT_FALSE(page->content().draggable);
}

TEST_F(ListEditorPageTest, DeleteHandsOverOnlyTheShownSelectionAfterConfirm)
{
    TextPage *page = open(textParams(host));
    page->selectAll();
    EXPECT_EQ(page->selection().size(), 6);
    EXPECT_FALSE(page->addAction()) << "Delete and Select all replace the add action";
    page->setQuery(QStringLiteral("b"));
    // The search texts are the rows' texts: "b" alone matches; widen to c.
    page->setQuery(QString());
    // The two toggles cancel each other, so the selection ends as it was.
    page->toggle(QStringLiteral("a"));
    page->toggle(QStringLiteral("a"));

    TextPage::Params params = textParams(host);
    // Makes the search text differ from the key: "b" is searched as "xb" and "c" as "xc", while
    // the others stay as they are. The query "x" then shows exactly two rows, whose keys are still
    // "b" and "c".
    params.searchTextsOf = [](const QString &text) {
        return SearchFields{text == "b" || text == "c" ? QStringLiteral("x") + text : text};
    };
    TextPage *other = open(std::move(params));
    other->selectAll();
    other->setQuery(QStringLiteral("x"));
    // All six rows are selected but only two are shown. The visible selection is what both have in
    // common, and it follows the row order.
    ASSERT_EQ(other->content().visibleSelection, (QStringList{"b", "c"}));

    // One answer is used per question, in this order: false is Cancel, an empty any is a dismissal
    // without an answer, and true is Confirm. Each delete is awaited before the next starts, so
    // the answers cannot get mixed up.
    answers.answers = {false, std::any(), true};
    awaitTask(other->deleteSelected());
    awaitTask(other->deleteSelected());
    EXPECT_TRUE(host.deleted.isEmpty()) << "Cancel and dismissal change nothing";
    awaitTask(other->deleteSelected());
    ASSERT_EQ(host.deleted.size(), 1);
    EXPECT_EQ(host.deleted.at(0), (QSet<QString>{"b", "c"}));
    // Only the keys handed over leave the selection; the four hidden ones stay selected. This
    // comes from the page itself, as the provider still holds all six rows.
    EXPECT_EQ(other->selection(), (QSet<QString>{"a", "d", "e", "f"}));
    ASSERT_EQ(answers.asked().size(), 3);
    // The page's title, "Filters", is worked into the question.
    EXPECT_EQ(answers.asked().at(0).text, QStringLiteral("Are you sure you want to delete the selected Filters?"));
    EXPECT_EQ(answers.asked().at(0).title, QStringLiteral("Tip"));
    (void)page;
}

TEST_F(ListEditorPageTest, SelectAllOfAFullySelectedViewClearsAndHiddenSelectionsDisableDelete)
{
    TextPage *page = open(textParams(host, true));
    page->selectAll();
    // With every shown row already selected, the second call clears the selection.
    page->selectAll();
    EXPECT_TRUE(page->selection().isEmpty());

    page->toggle(QStringLiteral("a"));
    // Hides the only selected row. The page is still in selection mode because "a" remains
    // selected, but the visible selection is empty, so there is nothing Delete could act on.
    page->setQuery(QStringLiteral("b"));
    EXPECT_TRUE(page->content().selecting);
    EXPECT_FALSE(page->content().deleteEnabled);
    ASSERT_EQ(page->selectionActions().size(), 2);
    // An empty callback is how a disabled action shows itself; the action stays in the list, so
    // the positions do not change.
    EXPECT_FALSE(page->selectionActions().at(0).onPressed) << "Delete is disabled";
    EXPECT_FALSE(page->content().rowMenus) << "no row opens its menu while one is selected";
    ASSERT_TRUE(page->list()->rowWidget(0));
    // Index 0 is now "b", the only row that passes the query. Its menu region stays in the widget
    // tree and is merely switched off.
    auto *region = descendantOf<ContextMenuRegion>(page->list()->rowWidget(0));
    ASSERT_TRUE(region);
    EXPECT_FALSE(region->enabled());
}

TEST_F(ListEditorPageTest, TheAddMenuHoldsAddTheExtrasAndQuickEditInOrder)
{
    TextPage *plain = open(textParams(host));
    EXPECT_FALSE(plain->addAction()->isMenu());

    TextPage::Params params = textParams(host);
    // A quick edit callback or extra entries turn the add button into a menu. Here both are given,
    // so their order can be checked.
    params.onQuickEdit = [this] { ++host.quickEdits; };
    params.addMenuItems = {{.label = QStringLiteral("Import"), .onPressed = [] {}}};
    TextPage *page = open(std::move(params));
    ASSERT_TRUE(page->addAction()->isMenu());
    QStringList labels;
    for (const CommonPopupMenuItem &item : page->addAction()->menuItems())
        labels.append(item.label);
    EXPECT_EQ(labels, (QStringList{"Add", "Import", "Quick edit"}));
    // Index 2 is "Quick edit", the last of the three labels. Running the entry must reach the
    // host's own callback.
    page->addAction()->menuItems().at(2).onPressed();
    EXPECT_EQ(host.quickEdits, 1);
}

// The card of the row at `index`, which takes the keyboard focus.
CommonCard *cardOf(TextPage *page, int index)
{
    // Gives null when the row has no widget at the moment or holds no card, so callers assert the
    // result before using it.
    QWidget *row = page->list()->rowWidget(index);
    return row ? descendantOf<CommonCard>(row) : nullptr;
}

TEST_F(ListEditorPageTest, TabAndArrowsWalkTheRowsAndSpaceOrEnterToggleTheirSelection)
{
    // The shell's traversal around the page area, as the main window has it.
    ui::PageFocusScope::markScope(scene.navigator);
    new ui::PageTraversalPolicy(scene.navigator);
    TextPage *page = open(textParams(host));
    scene.scene->window().activateWindow();
    // QApplication reports a focus widget only while one of its windows is active, so the checks
    // below would see null without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.scene->window()));
    CommonCard *a = cardOf(page, 0);
    ASSERT_TRUE(a && cardOf(page, 1) && cardOf(page, 2));
    a->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), a);

    // Every key goes to whatever holds the focus at that moment, so each step starts where the
    // last one ended: row 0, Tab to 1, Down to 2, Up to 1.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cardOf(page, 1)) << "Tab goes to the next row";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cardOf(page, 2)) << "Down goes to the row below";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cardOf(page, 1)) << "Up goes back";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    scene.settle();
    EXPECT_EQ(page->selection(), QSet<QString>{"b"});
    // The card is looked up again because the selection change may have rebuilt the row.
    QTest::keyClick(cardOf(page, 1), Qt::Key_Return);
    scene.settle();
    EXPECT_TRUE(page->selection().isEmpty()) << "Enter toggles it back";
}

TEST_F(ListEditorPageTest, SpaceOpensTheAddMenuAndEscapeClosesIt)
{
    TextPage::Params params = textParams(host);
    // The callback does nothing; it is there so that the add action is a menu. Without it,
    // pressing the button would call onAdd directly.
    params.onQuickEdit = [] {};
    TextPage *page = open(std::move(params));
    scene.scene->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.scene->window()));
    CommonPopupBox *box = page->addAction()->box();
    ASSERT_TRUE(box && box->target());
    QWidget *button = nullptr;
    // Picks the first descendant that Tab can reach. The bit test also accepts Qt::StrongFocus,
    // which includes Qt::TabFocus.
    for (QWidget *w : box->target()->findChildren<QWidget *>()) {
        if (!button && (w->focusPolicy() & Qt::TabFocus))
            button = w;
    }
    ASSERT_TRUE(button) << "the add button takes the focus";
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    scene.settle();
    ASSERT_TRUE(box->route()) << "Space opens the menu";
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    scene.settle();
    EXPECT_FALSE(box->route()) << "Escape closes it";
    // Opening the menu must not count as choosing Add.
    EXPECT_EQ(host.adds, 0);
    // The scene's first route and the page: Escape removed the menu alone and did not go on to pop
    // the page.
    EXPECT_EQ(scene.routeCount(), 2u) << "the page stays";
}

TEST_F(ListEditorPageTest, OnlyRowsOnScreenAreBuiltUntilThePageHasArrived)
{
    QList<QString> many;
    // At an item extent of 56, 200 rows are 11200 pixels tall, so most of them lie outside the
    // viewport and unneeded building would show.
    for (int i = 0; i < 200; ++i)
        many.append(QStringLiteral("row-%1").arg(i));
    scene.scene->container().notifier(textRowsProvider).set(many);
    // Made and pushed in separate steps, unlike in open(), so that the cache extent can be read
    // before the page arrives. It is 0 then, which keeps rows outside the viewport from being
    // built during the transition.
    auto *page = makeScreen<TextPage>(textParams(host), scene.navigator);
    EXPECT_EQ(page->list()->cacheExtent(), 0);
    scene.navigator->pushRoute(std::make_unique<ui::PageRoute>(page));
    scene.settle();
    EXPECT_GT(page->list()->cacheExtent(), 0) << "the default once the route has settled";
    const std::vector<int> built = page->list()->builtRows();
    ASSERT_FALSE(built.empty());
    // The last built row ends below the viewport, which shows that the larger cache extent has
    // taken effect and is not just stored.
    EXPECT_GT(page->list()->rowRect(built.back()).bottom(), page->scrollView()->viewport()->height())
        << "rows past the viewport are built too";
}

TEST(ListEditorPageRules, RulesAreKeyedByIdAndDeletedByThem)
{
    FormScene scene;
    testsupport::DialogAnswers answers{scene.navigator};
    // The ids 7 and 9 differ from the indexes 0 and 1, so using an index in place of a key would
    // fail the checks below.
    const QList<Rule> rules = {Rule{.id = 7, .content = QStringLiteral("a.com"), .ruleTarget = QStringLiteral("DIRECT")},
                               Rule{.id = 9, .content = QStringLiteral("b.com"), .ruleTarget = QStringLiteral("REJECT")}};
    QList<QSet<qint64>> deleted;
    using RulePage = form::ListEditorPage<Rule, qint64>;
    auto *page = scene.push(makeScreen<RulePage>(
        RulePage::Params{.title = QStringLiteral("Rules"),
                         .itemsOf = [rules](cells::Ref &) { return std::optional<QList<Rule>>(rules); },
                         .itemBuilder = [](const ListEditorItem<Rule> &item) {
                             return new FormRow({.title = item.row.content.value_or(QString())});
                         },
                         .onReorder = {},
                         .onAdd = [] {},
                         .emptyText = QStringLiteral("None"),
                         .keyOf = [](const Rule &rule) { return rule.id; },
                         .onDelete = [&deleted](const QSet<qint64> &ids) { deleted.append(ids); },
                         .searchTextsOf = [](const Rule &rule) { return SearchFields{rule.content, rule.ruleTarget}; }},
        scene.navigator));
    // The content carries keys as text, so the id 9 appears as "9" although no keyText is given.
    // The delete callback below still gets the qint64.
    EXPECT_EQ(page->content().rows.at(1).key, QStringLiteral("9"));
    // Matches only rule 9, through its second search field, the target "REJECT"; the search
    // ignores case. The delete therefore hands over one set holding 9.
    page->setQuery(QStringLiteral("reject"));
    page->selectAll();
    answers.answers = {true};
    awaitTask(page->deleteSelected());
    EXPECT_EQ(deleted, (QList<QSet<qint64>>{{9}}));
}

TEST(ListEditorPageScreens, RowsSelectionNoResultsEmptySortAndTheAddMenu)
{
    // Each size gets its own scene and host, so no selection, query or sort state carries over.
    // The suffix ends the picture's name, as in "list-editor-rows-narrow".
    for (const auto &[size, suffix] :
         {std::pair{QSize(400, 760), "narrow"}, std::pair{QSize(1000, 700), "wide"}}) {
        const QString tail = QStringLiteral("-") + QLatin1String(suffix);
        DialogsRecorder dialogs;
        FormScene scene(size);
        Host host;
        scene.scene->container().notifier(textRowsProvider).set(kLetters);
        TextPage::Params params = textParams(host, true);
        params.onQuickEdit = [] {};
        auto *page = scene.push(makeScreen<TextPage>(std::move(params), scene.navigator));
        scene.expectBoth(QStringLiteral("list-editor-rows") + tail);

        page->toggle(QStringLiteral("b"));
        page->toggle(QStringLiteral("d"));
        scene.expectBoth(QStringLiteral("list-editor-selection") + tail);
        // With "b" and "d" selected, the first call extends the selection to all six and the
        // second clears it, so sorting starts with nothing selected.
        page->selectAll();
        page->selectAll();

        page->scaffold()->toggleSorting();
        scene.expectBoth(QStringLiteral("list-editor-sort") + tail);
        page->scaffold()->toggleSorting();

        page->setQuery(QStringLiteral("zz"));
        scene.expectBoth(QStringLiteral("list-editor-no-results") + tail);
        // The query is cleared first so that the next picture shows the empty state and not the
        // one for a search without hits.
        page->setQuery(QString());

        scene.scene->container().notifier(textRowsProvider).set(QList<QString>{});
        scene.expectBoth(QStringLiteral("list-editor-empty") + tail);
        // Brings the rows back so that the add menu is pictured over a filled list.
        scene.scene->container().notifier(textRowsProvider).set(kLetters);

        page->addAction()->press();
        scene.expectBoth(QStringLiteral("list-editor-add-menu") + tail);
    }
}

} // namespace listeditorpagetest

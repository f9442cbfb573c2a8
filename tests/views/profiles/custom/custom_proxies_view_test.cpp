// The custom proxies page over a real store and the stand-in core: its
// body, the selection with Back, a row's tap, deleting with the users'
// question, a row's issue tip that comes later, the re-apply when the page
// is left after a change, and Quick edit with its questions and failures.

#include "tests/views/profiles/custom/custom_profile_test_support.h"
#include "tests/support/leave_top_page.h"
#include "tests/views/profiles/posted_barrier.h"

#include "app/actions/clash_providers_action.h"
#include "app/providers/custom_proxies.h"
#include "app/database/proxy_groups_dao.h"
#include "app/views/shared/form/custom_issue_views.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/views/profiles/custom/custom_proxies_view.h"
#include "app/views/profiles/custom/custom_proxy_item.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/text/text.h"
#include "platform/ui/scroll/scroll_position.h"

namespace customproxiesviewtest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

// The group that a later test writes by hand carries this same id, which ties it to the profile
// open() stores.
constexpr qint64 kProfile = 81;

// Records the names each re-apply is asked for.
class RecordingProvidersAction final : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;
    // Stands in for the real re-apply: none of the base class's work runs, and since the body
    // awaits nothing it finishes without suspending. One call adds one entry, so the size of the
    // list is the number of re-applies.
    QCoro::Task<> applyIfProxiesNamed(QSet<QString> names) override
    {
        asked.append(names);
        co_return;
    }
    // One set per call, in call order; an empty list means no re-apply was asked for.
    QList<QSet<QString>> asked;
};

class CustomProxiesViewTest : public CustomProfileTest
{
protected:
    // The order matters: the profile and its parts are stored first, the override is set before
    // the scene that uses it, and the page is pushed last.
    void open(const QList<CustomProxy> &proxies, const QList<ProxyGroup> &groups = {})
    {
        storeCustom(customProfile(kProfile, u"Mine"_s), CustomParts{.groups = groups, .proxies = proxies});
        // The factory runs when the container first needs the action, so providers is filled in
        // then and not by open() itself. That is why tests check it for null before reading it.
        // The container's shared pointer owns the action; providers is a bare pointer and has to
        // be read before closeScene().
        extraOverrides = {clashProvidersActionProvider.overrideWith([this](cells::Ref &ref) {
            auto made = std::make_shared<RecordingProvidersAction>(ref.container());
            providers = made.get();
            return std::shared_ptr<ClashProvidersAction>(made);
        })};
        openScene(QSize(400, 800), [this](Routes &table) {
            // Takes the place of the proxy form: the proxy it was asked to edit is recorded and no
            // page is pushed, so after a tap the list is still the top page.
            table.customProfile.customProxyForm = [this](QWidget *, std::optional<CustomProxy> proxy) -> QCoro::Task<> {
                opened.append(proxy);
                co_return;
            };
        });
        page = makeScreen<CustomProxiesView>(navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        // Tests read the body and look up rows right after open(), so the wait for the loaded
        // content belongs here.
        settleUntil([&] { return page->content().loaded; });
        settle();
    }
    // Goes back once and waits until the page object itself is destroyed, which is when the
    // QPointer turns null. With rows selected, one Back clears the selection and the page stays,
    // so call this with nothing selected.
    void leave()
    {
        navigator->maybePop();
        settleUntil([&] { return !page; });
        settle();
    }
    // Reads the list from the provider and not from the page's rows, so a search that hides rows
    // does not shorten it.
    [[nodiscard]] QList<CustomProxy> stored() { return awaitTask(scene->container().future(customProxiesProvider)); }

    // Turns null when the page is destroyed; leave() and the tests that end the page another way
    // wait on that.
    QPointer<CustomProxiesView> page;
    RecordingProvidersAction *providers = nullptr;
    QList<std::optional<CustomProxy>> opened;
};

// The two ends of the name and list handling: no rows at all, and a row whose proxy has no name.
TEST_F(CustomProxiesViewTest, NoProxiesShowTheEmptyStateAndAnUnnamedOneShowsADash)
{
    open({});
    EXPECT_EQ(page->content().body, customproxies::Body::empty);
    // The empty state still goes through the switcher, so it has to exist without any rows.
    ASSERT_NE(page->switcher(), nullptr);
    leave();

    open({httpProxy(4, QString(), 8080, u"a0"_s)});
    ASSERT_EQ(page->content().body, customproxies::Body::rows);
    // Rows are looked up by the proxy's id, here 4, and not by their place in the list, which is
    // 0.
    CustomProxyItem *row = page->rowOf(4);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->content().name, u"-"_s);
    EXPECT_EQ(row->content().type, u"http"_s);
}

// The same tap means two things: with no selection it opens the form, with one it toggles the row.
// Back follows the selection too.
TEST_F(CustomProxiesViewTest, ATapOpensTheFormUnlessRowsAreSelectedAndBackClearsThemFirst)
{
    open({httpProxy(1, u"HK"_s, 8001, u"a0"_s), httpProxy(2, u"US"_s, 8002, u"a1"_s)});
    page->rowOf(1)->tap();
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first()->id, 1);

    // Selecting one row puts the whole list into selection mode, so row 2 reports selecting
    // although it is not selected itself.
    page->toggle(1);
    settle();
    ASSERT_TRUE(page->content().selecting);
    EXPECT_TRUE(page->rowOf(2)->content().selecting);
    // This tap adds 2 to the selection in place of opening the form: the count of opened forms
    // stays 1 and the selected ids become 1 and 2.
    page->rowOf(2)->tap();
    settle();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(page->selectedIds(), (QSet<qint64>{1, 2}));

    // The first Back is spent on clearing the selection and the page stays; the one inside leave()
    // then closes it.
    navigator->maybePop();
    settle();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->selectedIds().isEmpty());
    leave();
    EXPECT_FALSE(page);
}

// Selection and search are kept apart: a query hides rows without deselecting them, while Delete
// acts on the rows that are both selected and shown. The test walks one selection through both
// answers to the question.
TEST_F(CustomProxiesViewTest, DeletingWhileSearchingTakesOnlyTheShownOnesAndNamesTheirUsers)
{
    // The group uses HK and US but not JP, so the question has two names to list and one to leave
    // out.
    open({httpProxy(1, u"HK"_s, 8001, u"a0"_s), httpProxy(2, u"US"_s, 8002, u"a1"_s),
          httpProxy(3, u"JP"_s, 8003, u"a2"_s)},
         {selectGroup(10, u"Out"_s, {u"HK"_s, u"US"_s})});
    // All three are selected before the search narrows the list to JP. Delete stays enabled
    // because one selected row, 3, is still shown.
    page->toggle(1);
    page->toggle(2);
    page->toggle(3);
    page->setQuery(u"JP"_s);
    EXPECT_TRUE(page->content().deleteEnabled);
    // Select all over the search: every shown one is selected, so none.
    page->selectAll();
    EXPECT_TRUE(page->selectedIds().isEmpty());
    // The call before emptied the whole selection, the hidden 1 and 2 included. From there this
    // one selects what the search shows, which is 3 alone.
    page->selectAll();
    EXPECT_EQ(page->selectedIds(), QSet<qint64>{3});

    // Both proxies the group uses, refused: named in list order, nothing goes.
    page->setQuery(QString());
    // Toggling 3 takes it out again, then 2 and 1 go in, in that order. The question still says HK
    // before US, which shows that the names follow the list and not the order of selecting.
    page->toggle(3);
    page->toggle(2);
    page->toggle(1);
    // The answer is queued before the deletion starts, because the question takes it from here as
    // soon as it is asked.
    answers->answers = {false};
    // The deletion waits on the question, so it is spawned as a task and the test waits for the
    // question to be counted.
    cells::spawn(page->deleteSelected(), u"delete"_s);
    settleUntil([&] { return answers->asked().size() == 1; });
    // The page has resumed from the answer.
    ASSERT_TRUE(profilestest::deliverPosted());
    settle();
    EXPECT_EQ(answers->asked().last().title, u"Tip"_s);
    EXPECT_EQ(answers->asked().last().text,
              u"HK, US is still used by Mine, which will not work properly once it is deleted. Are you sure you want "
              u"to delete it?"_s);
    drain();
    EXPECT_EQ(stored().size(), 3);
    // A refusal also leaves the selection as it was, so the user can change it and try again.
    EXPECT_EQ(page->selectedIds(), (QSet<qint64>{1, 2}));

    // Now 1, 2 and 3 are selected and the search shows HK alone. The question names just HK
    // although US is selected and used as well, and the store keeps US and JP.
    page->toggle(3);
    page->setQuery(u"HK"_s);
    answers->answers = {true};
    cells::spawn(page->deleteSelected(), u"delete"_s);
    settleUntil([&] { return answers->asked().size() == 2; });
    ASSERT_TRUE(profilestest::deliverPosted());
    settle();
    // Counted again after settling: the accepted deletion asks once and does not follow up with
    // another question.
    ASSERT_EQ(answers->asked().size(), 2);
    EXPECT_EQ(answers->asked().last().text,
              u"HK is still used by Mine, which will not work properly once it is deleted. Are you sure you want to "
              u"delete it?"_s);
    drain();
    QStringList names;
    for (const CustomProxy &proxy : stored())
        names.append(proxy.name());
    EXPECT_EQ(names, (QStringList{u"US"_s, u"JP"_s}));
    // The hidden ones stay selected; with only hidden ones Delete is off.
    EXPECT_EQ(page->selectedIds(), (QSet<qint64>{2, 3}));
    EXPECT_FALSE(page->content().deleteEnabled);
}

// Where a child of the row lies in the row.
QRect placeIn(const QWidget *child, const QWidget *row)
{
    // mapTo needs the row to be an ancestor of the child, at whatever depth; the result is in the
    // row's own coordinates, so places taken at different times can be compared.
    return QRect(child->mapTo(row, QPoint(0, 0)), child->size());
}

// A proxy whose issues come or go while its row is on screen (a proxy
// group takes its name, then goes): the row's end makes room for the tip
// beside the check box, and gives it back, and no row is built again.
TEST_F(CustomProxiesViewTest, ATipThatComesLaterGetsItsRoomInTheRow)
{
    open({httpProxy(1, u"HK"_s, 8001, u"a0"_s), httpProxy(2, u"US"_s, 8002, u"a1"_s)});
    CustomProxyItem *row = page->rowOf(1);
    CustomProxyItem *other = page->rowOf(2);
    ASSERT_TRUE(row && other);
    // isVisibleTo asks about the button relative to the row, so the answer does not depend on
    // whether the window itself is on screen.
    ASSERT_FALSE(row->issueButton()->isVisibleTo(row));
    // The check box's place while there is no tip; both steps are measured against it.
    const QRect checkAlone = placeIn(row->checkBox(), row);

    // The steps run in order on the same page: the second removes the group, id 11, that the first
    // one added.
    struct Step
    {
        const char *what;
        std::function<void()> change;
        bool tip;
    };
    const Step steps[] = {
        {"a group named like it",
         [this] {
             // An empty group is enough, since it is the name shared with proxy 1 that raises the
             // issue. It is written through the DAO, so the change reaches the page from the store
             // and not through the page's own methods.
             ProxyGroup group = selectGroup(11, u"HK"_s, {});
             group.profileId = kProfile;
             Batch batch;
             ProxyGroupsDao(db()).putAllWithBatch(batch, {group});
             awaitTask(db().runBatch(batch));
         },
         true},
        {"the group gone", [this] { awaitTask(ProxyGroupsDao(db()).delAll({11})); }, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Waits for the issues to reach the state the step expects: with tip true the loop ends
        // once the list is not empty, with tip false once it is empty.
        settleUntil([&] { return row->content().issues.isEmpty() != step.tip; });
        settle();
        ASSERT_EQ(page->rowOf(1), row) << "the row takes its new content in place";
        const QRect check = placeIn(row->checkBox(), row);
        EXPECT_EQ(check, checkAlone) << "the check box keeps the row's end";
        ASSERT_EQ(row->issueButton()->isVisibleTo(row), step.tip);
        if (step.tip) {
            // From left to right the order has to be name, tip, check box. QRect::right() is left
            // + width - 1, so a tip at 300 that is 40 wide ends at 339 and a check box directly
            // beside it starts at 340.
            const QRect tip = placeIn(row->issueButton(), row);
            EXPECT_EQ(tip.size(), row->issueButton()->sizeHint()) << "the tip is not squeezed";
            EXPECT_TRUE(row->rect().contains(tip));
            EXPECT_LE(tip.right(), check.left()) << "the tip sits before the check box";
            EXPECT_LE(placeIn(row->title(), row).right(), tip.left()) << "the name gives way to the tip";
        }
    }
    // Proxy 2 has no issue in either step, so its widget has to be the very one from the start.
    EXPECT_EQ(page->rowOf(2), other) << "the other row is not built again";
}

// Rows that scroll out are given to the proxies that scroll in: each row in
// view shows its own proxy, and a tap acts on the proxy it shows now.
TEST_F(CustomProxiesViewTest, RowsScrolledIntoViewShowAndActOnTheirOwnProxies)
{
    QList<CustomProxy> many;
    // Ids run from 1 to 60 with ports 8001 to 8060. The last argument is padded to two digits, a01
    // to a60, so that comparing as text gives the order of the ids; without the padding a10 would
    // come before a2.
    for (int id = 1; id <= 60; ++id)
        many.append(httpProxy(id, u"node-%1"_s.arg(id), 8000 + id, u"a%1"_s.arg(id, 2, 10, QLatin1Char('0'))));
    open(many);
    // One selected proxy makes a leftover visible: a reused row that kept its old state would show
    // as selected for another proxy.
    page->toggle(1);
    settle();
    // A QPointer, so that the check after the scrolling can tell a widget that was kept from one
    // that was deleted.
    const QPointer<CustomProxyItem> firstRow = page->rowOf(1);
    ASSERT_NE(firstRow, nullptr);
    ui::ScrollPosition *position = page->scrollView()->position();
    // Two jumps, so rows are handed on more than once. The extent in the list is read once, before
    // the first jump.
    for (const double offset : {position->metrics().maxScrollExtent, 1200.0}) {
        position->jumpTo(offset);
        settle();
        // The list's index and the index into the visible proxies are the same, which ties a
        // widget to the proxy it has to show. The lookup by id must lead to that widget too, so it
        // has to follow when a row changes hands.
        for (const int index : page->list()->builtRows()) {
            auto *row = dynamic_cast<CustomProxyItem *>(page->list()->rowWidget(index));
            ASSERT_NE(row, nullptr) << index;
            const CustomProxy &proxy = page->content().visible.at(index);
            EXPECT_EQ(row->content().name, proxy.name()) << index;
            EXPECT_EQ(row->content().selected, proxy.id == 1) << index;
            EXPECT_EQ(page->rowOf(proxy.id), row) << index;
        }
    }
    EXPECT_TRUE(firstRow) << "the first row was kept for the rows that came in";

    position->jumpTo(position->metrics().maxScrollExtent);
    settle();
    // Index 59 is the sixtieth proxy, id 60.
    auto *last = dynamic_cast<CustomProxyItem *>(page->list()->rowWidget(59));
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->content().id, 60);
    // Proxy 1 is still selected although it is far out of view, so this tap selects 60 as well and
    // opens no form.
    last->tap();
    settle();
    EXPECT_EQ(page->selectedIds(), (QSet<qint64>{1, 60}));
    EXPECT_TRUE(opened.isEmpty());
}

// After a rename, popped with a page over it the page re-applies once; the
// program's end with it open re-applies nothing (the rename is stored).
TEST_F(CustomProxiesViewTest, LeavingAmongSeveralReappliesOnceAndTheEndNothing)
{
    using testsupport::Leave;
    const struct
    {
        const char *what;
        Leave leave;
        int reapplies;
    } cases[] = {{"popped with the page over it", Leave::poppedWithAPageOverIt, 1},
                 {"the program ends", Leave::programEnd, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open({httpProxy(1, u"up"_s, 8001, u"a0"_s)}, {selectGroup(10, u"Out"_s, {u"up"_s})});
        // The same id with a new name is a rename. It goes through the provider's notifier while
        // the page is open, as a change the page has to notice by the time it is left.
        scene->container().notifier(customProxiesProvider).put(httpProxy(1, u"up2"_s, 8001, u"a0"_s));
        settle();
        testsupport::leaveTopPage(c.leave, navigator, root, [&] { settle(); });
        settleUntil([&] { return !page; });
        settle();
        ASSERT_NE(providers, nullptr);
        EXPECT_EQ(providers->asked.size(), c.reapplies);
        // Closed after the recorder has been read; the next case opens a scene and a page of its
        // own.
        closeScene();
    }
}

// What counts as a change: the page compares what matters to the profiles that use the proxies, so
// an edit that was stored does not by itself lead to a re-apply.
TEST_F(CustomProxiesViewTest, LeavingReappliesOnlyAfterARealChange)
{
    struct Case
    {
        const char *what;
        std::function<void()> change;
        int reapplies;
    };
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"only open empty options",
         [this] {
             // The proxy differs from the stored one just in the record of an option left open and
             // empty; its definition is the same, so there is nothing to re-apply.
             CustomProxy proxy = httpProxy(1, u"up"_s, 8001, u"a0"_s);
             proxy.emptyOptions.insert(ProxyField::interfaceName);
             scene->container().notifier(customProxiesProvider).put(proxy);
         },
         0},
        {"a rename",
         [this] {
             scene->container().notifier(customProxiesProvider).put(httpProxy(1, u"up2"_s, 8001, u"a0"_s));
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open({httpProxy(1, u"up"_s, 8001, u"a0"_s)}, {selectGroup(10, u"Out"_s, {u"up"_s})});
        c.change();
        settle();
        leave();
        ASSERT_NE(providers, nullptr);
        ASSERT_EQ(providers->asked.size(), c.reapplies);
        // Both the old and the new name are handed over, up and up2, so a profile that uses either
        // one can be found. The check is skipped for the cases that expect no call, where the list
        // has no first entry.
        if (c.reapplies)
            EXPECT_EQ(providers->asked.first(), (QSet<QString>{u"up"_s, u"up2"_s}));
        closeScene();
    }
}

} // namespace customproxiesviewtest

namespace customproxiesquickedittest {

using namespace customprofiletest;
using namespace Qt::StringLiterals;

// An id of its own for the profile of the Quick edit tests.
constexpr qint64 kProfile = 82;

// The page's Quick edit: the links in the full-screen editor, applied when
// the editor is left, with the page's questions and failures.
class CustomProxiesQuickEditTest : public CustomProfileTest
{
protected:
    void open(const QList<CustomProxy> &proxies)
    {
        storeCustom(customProfile(kProfile, u"Mine"_s), CustomParts{.proxies = proxies});
        openScene(QSize(400, 800));
        page = makeScreen<CustomProxiesView>(navigator);
        navigator->pushRoute(std::make_unique<ui::PageRoute>(page.data()));
        settleUntil([&] { return page->content().loaded; });
        settle();
    }
    // Quick edit pressed; the editor once it shows (null when it does not
    // show before the page's dialog or the end of the press).
    EditorPage *quickEdit()
    {
        // Reset for this press, since an earlier one in the same test may have left it true.
        done = false;
        // The count before the press; comparing with it keeps questions from an earlier press from
        // ending the wait below.
        const qsizetype asked = answers->asked().size();
        // The lambda captures nothing and takes the page and the flag as parameters, because
        // parameters are copied into the coroutine while captures would be gone with the lambda
        // once it suspends. The flag is a member, as the press may go on after this method has
        // returned.
        cells::spawn(
            [](QPointer<CustomProxiesView> on, bool *finished) -> QCoro::Task<> {
                co_await on->quickEdit();
                *finished = true;
            }(page, &done),
            u"quick edit"_s);
        // Any one of four things ends the wait: the editor is on top, the press is over, a
        // question was asked and answered, or a dialog is still open.
        settleUntil(
            [&] { return top<EditorPage>() || done || answers->asked().size() > asked || answers->open(); });
        settle();
        return top<EditorPage>();
    }
    void replaceText(EditorPage *editor, const QString &text)
    {
        // Replaces the whole text, not a selection or a line of it.
        editor->view()->editor()->setText(text);
        settle();
    }
    // Back from the editor; the caller waits for what it leads to.
    void leave() { navigator->maybePop(); }
    // Reads the table itself and not the provider, after draining, so the names are those really
    // written.
    [[nodiscard]] QStringList storedNames()
    {
        drain();
        QStringList out;
        for (const CustomProxy &proxy : awaitTask(CustomProxiesDao(db()).query().get()))
            out.append(proxy.name());
        return out;
    }

    QPointer<CustomProxiesView> page;
    bool done = false;
};

// Three exits from the editor: unchanged, changed but refused, and changed and accepted. The last
// two use the same editor and the same text.
TEST_F(CustomProxiesQuickEditTest, UnchangedClosesAndARenameAsksFirst)
{
    open({ssProxy(2, u"HK"_s, u"a0"_s), ssProxy(3, u"JP"_s, u"a1"_s)});
    EditorPage *editor = quickEdit();
    ASSERT_NE(editor, nullptr);
    const QString links = editor->content();
    // Two proxies and one line break: the text does not end with a break of its own.
    ASSERT_EQ(links.count(u'\n'), 1) << "one line per proxy";
    ASSERT_TRUE(links.contains(u"#HK"_s));

    leave();
    // Waits for either outcome, the editor gone or a dialog open, so a question that should not
    // come is caught by the checks below.
    settleUntil([&] { return top<EditorPage>() == nullptr || answers->open(); });
    EXPECT_EQ(top<EditorPage>(), nullptr) << "an unchanged text closes the editor";
    EXPECT_EQ(answers->open(), nullptr);
    EXPECT_TRUE(answers->asked().isEmpty());

    editor = quickEdit();
    ASSERT_NE(editor, nullptr);
    // The part after # is the proxy's name. Everything else in the line stays, yet the question
    // speaks of HK deleted and HK2 added, because a line is matched to its proxy by name. JP is
    // unchanged and not mentioned.
    QString renamed = links;
    renamed.replace(u"#HK"_s, u"#HK2"_s);
    replaceText(editor, renamed);
    answers->answers = {false};
    leave();
    settleUntil([&] { return !answers->asked().isEmpty(); });
    // The editor has resumed from the answer.
    ASSERT_TRUE(profilestest::deliverPosted());
    settle();
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().title, u"Tip"_s);
    EXPECT_EQ(answers->asked().first().text,
              u"These proxies will be deleted: HK. These will be added: HK2. A line whose name changed counts as a new "
              u"proxy, and custom profiles naming the deleted ones will flag them as missing. Apply anyway?"_s);
    ASSERT_EQ(top<EditorPage>(), editor) << "a refusal keeps the editor open";
    EXPECT_EQ(editor->content(), renamed);
    EXPECT_EQ(storedNames(), (QStringList{u"HK"_s, u"JP"_s}));

    // Back again with the text still in the editor; this time the question is accepted, and HK2
    // takes the first place that HK had.
    answers->answers = {true};
    leave();
    settleUntil([&] { return top<EditorPage>() == nullptr; });
    EXPECT_EQ(storedNames(), (QStringList{u"HK2"_s, u"JP"_s}));
}

TEST_F(CustomProxiesQuickEditTest, AnUnreadableLineNamesItAndOffersToDiscard)
{
    open({ssProxy(2, u"HK"_s, u"a0"_s)});
    EditorPage *editor = quickEdit();
    ASSERT_NE(editor, nullptr);
    replaceText(editor, editor->content() + u"\n\nnot a link"_s);
    // Yes means discard here: the editor closes and the store keeps what it had.
    answers->answers = {true};
    leave();
    settleUntil([&] { return top<EditorPage>() == nullptr; });
    // The failure and the offer to discard share a single question.
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().text,
              u"Line 3: No proxy could be read from the links\n\nDiscard the changes?"_s);
    EXPECT_EQ(storedNames(), QStringList{u"HK"_s});
}

// With the core stopped: an empty list needs no core and opens an empty
// text; a list to export shows the failure and no editor.
TEST_F(CustomProxiesQuickEditTest, WithoutACoreOnlyAnEmptyListOpens)
{
    struct Case
    {
        const char *what;
        QList<CustomProxy> proxies;
        bool opens;
    };
    const Case cases[] = {
        {"no proxies", {}, true},
        {"a proxy to export", {ssProxy(2, u"HK"_s, u"a0"_s)}, false},
    };
    // Closed once before the loop, so both cases run without the core.
    awaitTask(core->close());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.proxies);
        // The failure's notice is closed with its one button.
        if (!c.opens)
            answers->answers = {true};
        EditorPage *editor = quickEdit();
        if (c.opens) {
            ASSERT_NE(editor, nullptr);
            EXPECT_TRUE(editor->content().isEmpty());
            EXPECT_TRUE(answers->asked().isEmpty());
        } else {
            // The notice alone can end the wait in quickEdit(), so wait here for the press to
            // finish before checking that no editor came.
            settleUntil([&] { return done; });
            EXPECT_EQ(top<EditorPage>(), nullptr);
            ASSERT_EQ(answers->asked().size(), 1);
            EXPECT_FALSE(answers->asked().last().text.isEmpty());
            EXPECT_EQ(answers->asked().last().buttons.size(), 1) << "a notice, not a question";
        }
        // The next case stores its own proxies and opens a new scene.
        closeScene();
    }
}

} // namespace customproxiesquickedittest

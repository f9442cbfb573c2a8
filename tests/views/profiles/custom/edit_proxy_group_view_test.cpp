// The proxy-group form in its nested form sheet over a real store and the
// stand-in core: the rows of a new and a stored group, adding and removing
// settings, the pickers, the name field's limits, what rebuilds while
// typing, the save with its refusals, the quick edit through the real
// editor page, Delete, leaving with changes, and its golden images.

#include "tests/views/profiles/custom/custom_profile_test_support.h"
#include "tests/views/profiles/posted_barrier.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/editor/editor_page.h"
#include "app/editor/editor_view.h"
#include "app/actions/proxy_group_form_action.h"
#include "app/providers/editor_cells.h"
#include "app/providers/proxy_groups.h"
#include "app/views/profiles/custom/edit_proxy_group_view.h"
#include "app/views/profiles/custom/member_picker_view.h"
#include "app/views/profiles/custom/members_section.h"
#include "app/widgets/feedback/error_banner.h"
#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/snap_sheet.h"
#include "app/widgets/text/text.h"

#include <Qsci/qsciscintilla.h>

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace editproxygrouptest {

using namespace customprofiletest;

// Every helper and test uses this one id, so the profile that store() writes is the one the form
// opens and storedGroups() reads back.
constexpr qint64 kProfile = 31;

// Takes its answer by value, so the coroutine frame owns it and nothing dangles if the caller's
// copy changes. It finishes without suspending.
QCoro::Task<std::optional<QString>> answerWith(std::optional<QString> answer)
{
    co_return answer;
}

// Carries the same id as the group that store() writes by default, so a form opened with it edits
// that stored record. Three options are set (url, interval, lazy); lazy counts as set although its
// value is false.
ProxyGroup urlTestGroup()
{
    return ProxyGroup{.id = 5, .name = QStringLiteral("Auto"), .type = GroupType::URLTest,
                      .proxies = QList<QString>{"HK1", "DIRECT"}, .interval = 300, .lazy = false,
                      .url = QStringLiteral("https://cp.example.test/generate_204")};
}

// Shared steps for the form tests. A test calls store() first, because the form reads the
// profile's data, then open(), and only then uses the helpers that go through form. edited() is
// the form's working copy, while storedGroups() shows what has reached the store; the tests
// compare the two to tell a change from a save.
class EditProxyGroupTest : public CustomProfileTest
{
protected:
    void SetUp() override
    {
        CustomProfileTest::SetUp();
        sceneArea = QStringLiteral("proxy_groups");
    }

    // Replaces the default group when a test needs several. The proxies are the same for all
    // tests: only HK1 and JP1 exist as records, so a member such as "gone" is reported as missing.
    void store(QList<ProxyGroup> groups = {urlTestGroup()})
    {
        CustomParts parts;
        parts.groups = std::move(groups);
        parts.proxies = {httpProxy(11, QStringLiteral("HK1")), httpProxy(12, QStringLiteral("JP1"), 8081, "a1")};
        storeCustom(customProfile(kProfile, QStringLiteral("Mine")), parts);
    }

    // Opens the form through its real route and returns once it can be used. An empty group means
    // a new one. Can be called again within a test, as the save cases and the golden images do;
    // form then points to the latest view.
    EditProxyGroupView *open(std::optional<ProxyGroup> group, QSize size = QSize(400, 800))
    {
        openScene(size, [this](Routes &table) {
            fillProxyGroupFormRoute(table);
            fillMemberPickerRoutes(table);
            // Stands in for the icon picker. It notes what it was asked and reads iconAnswer at
            // the moment of the call, so a test can change the answer between two picks on the
            // same form.
            table.iconPicker = [this](QWidget *, QString current, QString name) {
                iconAsked.append({current, name});
                return answerWith(iconAnswer);
            };
        });
        cells::spawn(routeTable().customProfile.proxyGroupForm(home, kProfile, std::move(group)),
                     QStringLiteral("group form"));
        // The view may exist before its member section is filled. The comparison reads as (section
        // has members) == (group has members): a new group passes with false on both sides, while
        // a group with two members waits until the section shows some.
        settleUntil([&] {
            form = descendantOf<EditProxyGroupView>(&scene->window());
            return form && !form->members()->members().isEmpty() == hasMembers(form);
        });
        // The profile's data loads separately from the form, and the pickers and issue checks
        // would otherwise run before the proxies are known.
        settleUntil([&] { return form && hasData(); });
        settle();
        return form;
    }
    // Reads the working copy through the container of the given view, so the view must already be
    // in place in the scene.
    static bool hasMembers(EditProxyGroupView *view)
    {
        return !GroupMembers::membersOf(cells::containerOf(view).read(proxyGroupProvider)).isEmpty();
    }
    // Dereferences form without a check; callers test form first, as the wait in open() does.
    [[nodiscard]] bool hasData()
    {
        return cells::containerOf(form).read(customProfileDataProvider(kProfile)).has_value();
    }
    [[nodiscard]] ProxyGroup edited() const { return cells::containerOf(form).read(proxyGroupProvider); }
    // Changes the working copy through the form's action without touching a widget. Used for
    // changes that have no simple field, and settles so that rows and issues are up to date on
    // return.
    void update(const RecordChange<ProxyGroup> &change)
    {
        form->action(proxyGroupFormActionProvider)->update(change);
        settle();
    }
    // Appends to what the field holds: the cursor goes to the end without selecting, so "9" typed
    // into "300" gives "3009". Call clearField() first to replace the text. The ASSERT leaves only
    // this helper, so the calling test goes on after a missing field.
    void typeInto(InlineTextField *field, const QString &text)
    {
        ASSERT_NE(field, nullptr);
        field->editor()->setFocus();
        field->editor()->end(false);
        QTest::keyClicks(field->editor(), text);
        settle();
    }
    // Deletes by a real key press, so the field goes through the same path as a user's edit. Like
    // typeInto(), a null field fails the test but does not stop the caller.
    void clearField(InlineTextField *field)
    {
        ASSERT_NE(field, nullptr);
        field->editor()->selectAll();
        QTest::keyClick(field->editor(), Qt::Key_Backspace);
        settle();
    }
    // Runs the form's save and waits until it has ended.
    void saveForm()
    {
        cells::spawn(form->save(), QStringLiteral("save"));
        // form has to be tested first: a successful save closes the form and the pointer turns
        // null. A dialog that is still open also ends the wait, so a caller that needs it closed
        // must wait for that itself.
        settleUntil([&] { return !form || !form->isSaving() || answers->open(); });
        settle();
    }
    // Gives the dialog texts in the order they were asked, so one comparison checks their number,
    // order and wording.
    [[nodiscard]] QStringList messageTexts() const
    {
        QStringList out;
        for (const testsupport::DialogAnswers::Asked &dialog : answers->asked())
            out.append(dialog.text);
        return out;
    }
    // T selects which sheet is meant: GroupOption for adding settings, GroupType for the type,
    // QString for the pickers of names. The result can be null, so callers assert on it before
    // use. The sheet owns itself in the scene; the pointer must not be used after it closes.
    template <class T>
    form::SelectionSheet<T> *sheet()
    {
        form::SelectionSheet<T> *found = nullptr;
        settleUntil([&] {
            found = descendantOf<form::SelectionSheet<T>>(&scene->window());
            return found != nullptr;
        });
        settle();
        return found;
    }
    // Flattens a sheet into one list for comparison. A section gives its title in brackets, "[]"
    // without one, and the current item gets a star: a picker set to JP1 gives "[]", "Default",
    // "[Proxies]", "HK1", "JP1 *".
    [[nodiscard]] QStringList sectionLabels(const form::SelectionSheetBase *page) const
    {
        QStringList out;
        for (const form::SelectionSectionContent &section : page->sections()) {
            out.append(QStringLiteral("[%1]").arg(section.title.value_or(QString())));
            for (const form::SelectionItemContent &item : section.items)
                out.append(item.current ? item.label + QStringLiteral(" *") : item.label);
        }
        return out;
    }

    // Turns null by itself when the view is destroyed. The tests rely on this: waiting for !form
    // is how they notice that a save or a deletion has closed the form.
    QPointer<EditProxyGroupView> form;
    std::optional<QString> iconAnswer;
    // One pair per call of the icon picker, oldest first: the icon at that time and the group's
    // name.
    QList<std::pair<QString, QString>> iconAsked;
};

// The empty name and the missing members are there from the start, but visibleIssues() holds them
// back until a save is tried. The id -1 marks a group that has no record yet.
TEST_F(EditProxyGroupTest, ANewGroupHidesItsUnsavedProblemsUntilTheFirstSave)
{
    store();
    open(std::nullopt);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isNew());
    EXPECT_EQ(form->scaffold()->findChildren<QWidget *>().isEmpty(), false);
    EXPECT_TRUE(form->optionRows().isEmpty());
    ASSERT_NE(form->addRow(), nullptr);
    EXPECT_EQ(form->addRow()->content().title, QStringLiteral("Add setting"));
    EXPECT_EQ(form->deleteRow(), nullptr);
    EXPECT_EQ(edited().type, GroupType::Selector);
    EXPECT_EQ(edited().id, -1);
    EXPECT_TRUE(form->visibleIssues().isEmpty());
    EXPECT_FALSE(form->nameRow()->content().invalid);

    // The refusal is read and closed with its one button.
    answers->answers = {true};
    saveForm();
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().title, QStringLiteral("Can't save"));
    EXPECT_EQ(answers->asked().first().buttons.size(), 1);
    EXPECT_EQ(answers->asked().first().text,
              QStringLiteral("• The name is empty\n• No proxies or proxy providers are selected, so the core "
                             "rejects this group"));
    // After the refusal the form shows the same two issues that the dialog listed, in the same
    // order, and the name row is marked.
    EXPECT_EQ(form->visibleIssues(), (CustomIssues{EmptyNameIssue{}, NoProxySourceIssue{}}));
    EXPECT_TRUE(form->nameRow()->content().invalid);
    // The one group is the "Auto" that store() wrote; a saved new group would make it two.
    EXPECT_TRUE(storedGroups(kProfile).size() == 1) << "nothing is stored";
}

TEST_F(EditProxyGroupTest, AStoredGroupShowsItsSetOptionsInOrderAndDelete)
{
    store();
    open(urlTestGroup());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isNew());
    // The order comes from the form and not from the record: urlTestGroup() sets interval and lazy
    // before url, yet url comes first.
    EXPECT_EQ(form->optionRows(), (QList<GroupOption>{GroupOption::url, GroupOption::interval, GroupOption::lazy}));
    EXPECT_EQ(form->optionField(GroupOption::interval)->text(), QStringLiteral("300"));
    EXPECT_EQ(form->optionField(GroupOption::interval)->unitText()->content().text, QStringLiteral("s"));
    // The row is there because lazy has a value; that value being false only turns the switch off.
    // An unset lazy would have no row.
    EXPECT_FALSE(form->optionSwitch(GroupOption::lazy)->value());
    ASSERT_NE(form->deleteRow(), nullptr);
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Auto"));
}

// Follows one number option through its life: adding writes the default, typing changes it,
// removing unsets it, and adding it again starts over.
TEST_F(EditProxyGroupTest, AddingAndRemovingSettings)
{
    store();
    open(ProxyGroup{.id = 5, .name = QStringLiteral("S"), .proxies = QList<QString>{"HK1"}});
    ASSERT_TRUE(form);
    form->addOption(GroupOption::interval);
    settle();
    EXPECT_EQ(edited().interval, 300);
    typeInto(form->optionField(GroupOption::interval), QStringLiteral("9"));
    EXPECT_EQ(edited().interval, 3009);
    form->removeOption(GroupOption::interval);
    settle();
    EXPECT_EQ(edited().interval, std::nullopt);
    form->addOption(GroupOption::interval);
    settle();
    // The new row starts from the default 300, not from the 3009 that was typed before the
    // removal, both in the record and in the field.
    EXPECT_EQ(edited().interval, 300);
    EXPECT_EQ(form->optionField(GroupOption::interval)->text(), QStringLiteral("300"));

    // Clearing a number keeps the row; the key leaves the definition.
    clearField(form->optionField(GroupOption::interval));
    EXPECT_TRUE(form->optionRows().contains(GroupOption::interval));
    EXPECT_EQ(edited().interval, std::nullopt);
    EXPECT_FALSE(edited().definition().contains("interval"));
    // The open form remembers its rows, whereas shownIn() works from the record alone. The emptied
    // interval therefore stays on screen now but would not be shown by a freshly opened form.
    EXPECT_FALSE(shownIn(edited()).contains(GroupOption::interval)) << "the row is gone when the form opens again";

    // The switch of Test when used turns from on (unset) to off, also by a tap on the row.
    form->addOption(GroupOption::hidden);
    settle();
    // Adding writes an explicit false instead of leaving the field unset. The row is there with
    // its switch off, and the toggle below turns the value to true.
    EXPECT_EQ(edited().hidden, false);
    form->toggleOption(GroupOption::hidden);
    settle();
    EXPECT_EQ(edited().hidden, true);
    EXPECT_TRUE(form->optionSwitch(GroupOption::hidden)->value());
}

// The options on show depend on the type and, for LoadBalance, on the strategy. Values that no
// longer apply stay in the record, so switching back brings them up again.
TEST_F(EditProxyGroupTest, TypeAndStrategyDecideTheOptionsWithoutLosingValues)
{
    store();
    ProxyGroup group = urlTestGroup();
    group.tolerance = 50;
    open(group);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->optionRows().contains(GroupOption::tolerance));
    update([](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &n) { n.type = GroupType::Selector; }); });
    EXPECT_FALSE(form->optionRows().contains(GroupOption::tolerance));
    EXPECT_FALSE(form->addable().contains(GroupOption::tolerance));
    // Only the row is gone. The record still holds 50, which the field shows again once the type
    // returns to URLTest.
    EXPECT_EQ(edited().tolerance, 50);
    update([](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &n) { n.type = GroupType::URLTest; }); });
    EXPECT_TRUE(form->optionRows().contains(GroupOption::tolerance));
    settle();
    EXPECT_EQ(form->optionField(GroupOption::tolerance)->text(), QStringLiteral("50"));

    // Round robin neither shows nor offers the hash key.
    update([](const ProxyGroup &g) {
        return g.copyWith([](ProxyGroup &n) {
            n.type = GroupType::LoadBalance;
            n.strategy = LoadBalanceStrategy::roundRobin;
        });
    });
    EXPECT_FALSE(form->addable().contains(GroupOption::hashKey));
    update([](const ProxyGroup &g) {
        return g.copyWith([](ProxyGroup &n) { n.strategy = LoadBalanceStrategy::consistentHashing; });
    });
    EXPECT_TRUE(form->addable().contains(GroupOption::hashKey));
    form->addOption(GroupOption::hashKey);
    settle();
    EXPECT_EQ(edited().hashKey, QString(""));
    // The first toggle writes "in-user" and the second goes back to the value that adding gave. It
    // never returns to nullopt, because an unset option would lose its row.
    form->toggleOption(GroupOption::hashKey);
    settle();
    EXPECT_EQ(edited().hashKey, QStringLiteral("in-user"));
    form->toggleOption(GroupOption::hashKey);
    settle();
    EXPECT_EQ(edited().hashKey, QString(""));
    EXPECT_TRUE(form->optionRows().contains(GroupOption::hashKey)) << "off keeps the option";
}

// The sheet stays open from pick to pick and closes only when nothing is left to add. The group
// here is a Selector by default, so the list has no tolerance or hash key.
TEST_F(EditProxyGroupTest, TheAddSheetOffersBySectionAndClosesAfterTheLastPick)
{
    store();
    open(ProxyGroup{.id = 5, .name = QStringLiteral("S"), .proxies = QList<QString>{"HK1"}});
    ASSERT_TRUE(form);
    cells::spawn(form->addOptions(), QStringLiteral("add"));
    form::SelectionSheet<GroupOption> *page = sheet<GroupOption>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(sectionLabels(page),
              (QStringList{"[Other]", "Empty fallback", "Default selection", "Hide from list", "Disable UDP",
                           "[Health check]", "Test URL", "Test interval", "Timeout", "Max failures", "Test when used",
                           "Expected status"}));
    const QStringList labels{"Empty fallback", "Default selection", "Hide from list", "Disable UDP", "Test URL",
                             "Test interval", "Timeout", "Max failures", "Test when used", "Expected status"};
    for (const QString &label : labels) {
        // Checked before each pick, because page is a plain pointer and would dangle if the sheet
        // closed too early.
        ASSERT_TRUE(descendantOf<form::SelectionSheet<GroupOption>>(&scene->window())) << label.toStdString();
        page->take(label);
        settle();
    }
    settleUntil([&] { return descendantOf<form::SelectionSheet<GroupOption>>(&scene->window()) == nullptr; });
    // All ten offered options now have a row, so there is nothing left to add and the "Add
    // setting" row disappears.
    EXPECT_EQ(form->optionRows().size(), 10);
    EXPECT_EQ(form->addRow(), nullptr);
    // Picking an option in the sheet also writes its default, as addOption() does for the
    // interval.
    EXPECT_EQ(edited().timeout, 5000);
}

// All steps run on one form, and each picker works on the record as the step before left it. The
// sheets are opened with spawn because the pick only ends when an item is taken, which happens
// further down in the same test.
TEST_F(EditProxyGroupTest, PickersMarkTheValueAndWriteTheChoice)
{
    store();
    ProxyGroup group{.id = 5, .name = QStringLiteral("S"), .proxies = QList<QString>{"HK1", "JP1"},
                     .defaultSelected = QStringLiteral("JP1"), .emptyFallback = QStringLiteral("HK")};
    open(group);
    ASSERT_TRUE(form);
    // An empty fallback that names no built-in target is marked, with its tip.
    ASSERT_NE(form->optionRow(GroupOption::emptyFallback), nullptr);
    EXPECT_TRUE(form->optionRow(GroupOption::emptyFallback)->content().invalid);
    EXPECT_EQ(form->optionTip(GroupOption::emptyFallback)->message(),
              QStringLiteral("The empty fallback must be a proxy, but HK does not exist or is a proxy group"));

    cells::spawn(form->pickOption(GroupOption::defaultSelected), QStringLiteral("pick"));
    form::SelectionSheet<QString> *page = sheet<QString>();
    ASSERT_NE(page, nullptr);
    // The choices are the group's own members after a "Default" entry, and the star sits on the
    // stored value.
    EXPECT_EQ(sectionLabels(page), (QStringList{"[]", "Default", "[Proxies]", "HK1", "JP1 *"}));
    page->take(QStringLiteral("Default"));
    settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) == nullptr; });
    // The option stays set, so its row remains and reads "Default", but the key is left out of the
    // definition.
    EXPECT_EQ(edited().defaultSelected, QString(""));
    EXPECT_EQ(form->optionText(GroupOption::defaultSelected)->content().text, QStringLiteral("Default"));
    EXPECT_FALSE(edited().definition().contains("default-selected"));

    cells::spawn(form->pickOption(GroupOption::emptyFallback), QStringLiteral("pick"));
    // The earlier sheet has closed, so the pointer has to be fetched again.
    page = sheet<QString>();
    ASSERT_NE(page, nullptr);
    // No entry has a star, since the current value "HK" is not among the targets on offer.
    EXPECT_EQ(sectionLabels(page), (QStringList{"[Basic strategies]", "DIRECT", "REJECT", "REJECT-DROP", "COMPATIBLE",
                                                "PASS", "PASS-RULE"}));
    page->take(QStringLiteral("DIRECT"));
    settleUntil([&] { return descendantOf<form::SelectionSheet<QString>>(&scene->window()) == nullptr; });
    EXPECT_EQ(edited().emptyFallback, QStringLiteral("DIRECT"));
    EXPECT_FALSE(form->optionRow(GroupOption::emptyFallback)->content().invalid);

    cells::spawn(form->pickType(), QStringLiteral("type"));
    form::SelectionSheet<GroupType> *types = sheet<GroupType>();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(sectionLabels(types), (QStringList{"[]", "Selector *", "URLTest", "Fallback", "LoadBalance"}));
    types->take(QStringLiteral("Fallback"));
    settleUntil([&] { return descendantOf<form::SelectionSheet<GroupType>>(&scene->window()) == nullptr; });
    EXPECT_EQ(edited().type, GroupType::Fallback);
    EXPECT_EQ(edited().proxies, group.proxies) << "only the type changes";

    // The icon picker's answers: none keeps, "" removes, a text sets.
    struct Case
    {
        std::optional<QString> answer;
        std::optional<QString> icon;
    };
    // The cases depend on their order. The second one gives no answer and expects the icon that
    // the first one set; the third removes it.
    const QList<Case> cases{{QStringLiteral("https://icons.test/a.png"), QStringLiteral("https://icons.test/a.png")},
                            {std::nullopt, QStringLiteral("https://icons.test/a.png")},
                            {QString(""), std::nullopt}};
    for (const Case &c : cases) {
        iconAnswer = c.answer;
        cells::spawn(form->pickIcon(), QStringLiteral("icon"));
        settle();
        EXPECT_EQ(edited().icon, c.icon);
    }
    // The last call was handed the icon from the first case, which shows that the call without an
    // answer had left it in place.
    EXPECT_EQ(iconAsked.last(), (std::pair<QString, QString>{"https://icons.test/a.png", "S"}));
    EXPECT_NE(descendantOf<TooltipText>(form->iconRow()), nullptr);
    // The icon row holds several texts, so it is enough that one of them reads "Optional" after
    // the icon was removed.
    bool optional = false;
    for (TooltipText *text : descendantsOf<TooltipText>(form->iconRow()))
        optional = optional || text->content().text == QStringLiteral("Optional");
    EXPECT_TRUE(optional);
}

TEST_F(EditProxyGroupTest, TheNameFieldRefusesCommasAndA65thCharacterAndTypingRebuildsOneRow)
{
    store();
    open(urlTestGroup());
    ASSERT_TRUE(form);
    clearField(form->nameField());
    typeInto(form->nameField(), QStringLiteral("a,b"));
    // The comma is dropped and the characters around it are kept, so a refused character does not
    // stop the typing.
    EXPECT_EQ(edited().name, QStringLiteral("ab"));
    typeInto(form->nameField(), QString(70, u'x'));
    // The name already has the 2 characters "ab", so 62 of the 70 are taken and 8 dropped: 2 + 62
    // = 64. The field and the record must agree on this.
    EXPECT_EQ(edited().name.size(), 64);
    EXPECT_EQ(form->nameField()->editor()->text().size(), 64);

    // The counts are taken just before typing into the URL. Afterwards only the URL row may have
    // been built again; a higher count elsewhere means that a row depends on more of the record
    // than it shows.
    const int url = form->buildsOf(keyOf(GroupOption::url));
    const int interval = form->buildsOf(keyOf(GroupOption::interval));
    const int lazy = form->buildsOf(keyOf(GroupOption::lazy));
    const int type = form->buildsOf(QStringLiteral("type"));
    const int banner = form->bannerBuilds();
    typeInto(form->optionField(GroupOption::url), QStringLiteral("/x"));
    EXPECT_GT(form->buildsOf(keyOf(GroupOption::url)), url);
    EXPECT_EQ(form->buildsOf(keyOf(GroupOption::interval)), interval);
    EXPECT_EQ(form->buildsOf(keyOf(GroupOption::lazy)), lazy);
    EXPECT_EQ(form->buildsOf(QStringLiteral("type")), type);
    EXPECT_EQ(form->bannerBuilds(), banner) << "the issues did not change";
}

// Each case opens the form anew on the same store, so one case's change cannot add problems to the
// next. The save is refused each time, and the stored group keeps its name.
TEST_F(EditProxyGroupTest, SaveRefusesBlockingProblemsWithTheirTexts)
{
    store({urlTestGroup(), ProxyGroup{.id = 6, .name = QStringLiteral("Other"), .proxies = QList<QString>{"HK1"}}});
    struct Case
    {
        const char *what;
        RecordChange<ProxyGroup> change;
        QString text;
    };
    const QList<Case> cases{
        {"reserved",
         [](const ProxyGroup &g) {
             return g.copyWith([](ProxyGroup &n) {
                 n.name = "DIRECT";
                 // The members are reduced to HK1 because the usual list contains DIRECT, and the
                 // group would then hold its own new name.
                 n.proxies = QList<QString>{"HK1"};
             });
         },
         QStringLiteral("DIRECT is a built-in policy name and cannot be used here")},
        {"filter",
         [](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &n) { n.filter = QStringLiteral("("); }); },
         QStringLiteral("Filter is not a valid regex: ")},
        {"exclude",
         [](const ProxyGroup &g) { return g.copyWith([](ProxyGroup &n) { n.excludeFilter = QStringLiteral("("); }); },
         QStringLiteral("Exclude filter is not a valid regex: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        recordingDialogs = std::make_shared<RecordingDialogs>();
        (void)installDialogs(recordingDialogs);
        open(urlTestGroup());
        ASSERT_TRUE(form);
        update(c.change);
        answers->answers = {true};
        saveForm();
        ASSERT_EQ(answers->asked().size(), 1);
        // Only the beginning is compared. For the two filters the dialog goes on with the regex
        // engine's own message after the colon.
        EXPECT_EQ(answers->asked().first().text.left(c.text.size()), c.text)
            << answers->asked().first().text.toStdString();
        EXPECT_TRUE(form) << "a refused save leaves the form open";
        EXPECT_EQ(storedGroups(kProfile).first().name, QStringLiteral("Auto"));
    }
    // Looks at the dialog of the last case, the exclude filter "(", whose text ends with the
    // engine's reason.
    EXPECT_TRUE(answers->asked().first().text.contains(QStringLiteral("missing closing")));
}

// A member that does not exist is a warning and not a refusal: the issue is shown, but the save
// goes through without a dialog.
TEST_F(EditProxyGroupTest, SaveStoresAGroupWithAMissingMemberAndClosesTheForm)
{
    store();
    open(std::nullopt);
    ASSERT_TRUE(form);
    update([](const ProxyGroup &g) {
        return g.copyWith([](ProxyGroup &n) {
            n.name = QStringLiteral("New");
            n.proxies = QList<QString>{"gone"};
        });
    });
    // Unlike the empty name and the empty member list, this issue is visible on a new group before
    // any save.
    EXPECT_EQ(form->visibleIssues(), (CustomIssues{MissingProxiesIssue{.names = {"gone"}}}));
    cells::spawn(form->save(), QStringLiteral("save"));
    // Starts before anything has waited for the first save, so both calls overlap as two fast
    // presses would. The second must not store another group.
    cells::spawn(form->save(), QStringLiteral("save twice"));
    settleUntil([&] { return !form; });
    drain();
    const QList<ProxyGroup> groups = storedGroups(kProfile);
    // "Auto" from store() and the one new group; a second stored copy would give three.
    ASSERT_EQ(groups.size(), 2) << "two quick presses store once";
    EXPECT_EQ(groups.last().name, QStringLiteral("New"));
    // The stored group has got an id of its own in place of the -1 of a new one.
    EXPECT_NE(groups.last().id, -1);
    EXPECT_TRUE(answers->asked().isEmpty());
}

// A rule pointing at the group neither prevents the deletion nor adds a question of its own.
TEST_F(EditProxyGroupTest, DeleteAsksAndRemovesTheGroupEvenWhenARuleTargetsIt)
{
    store();
    awaitTask(RulesDao(db()).putRule(Rule::parse(u"MATCH,Auto"), kProfile));
    open(urlTestGroup());
    ASSERT_TRUE(form);
    // The answers are used in turn: the first deletion is cancelled, the second confirmed.
    answers->answers = {false, true};
    cells::spawn(form->deleteGroup(), QStringLiteral("delete"));
    // The form stays open after Cancel, so there is no closing to wait for. The test waits for the
    // question instead and then lets the posted work run; checking right away would prove nothing.
    settleUntil([&] { return answers->asked().size() == 1; });
    // The form has resumed from the answer.
    ASSERT_TRUE(profilestest::deliverPosted());
    settle();
    EXPECT_TRUE(form) << "Cancel changes nothing";
    drain();
    EXPECT_EQ(storedGroups(kProfile).size(), 1);
    cells::spawn(form->deleteGroup(), QStringLiteral("delete"));
    settleUntil([&] { return !form; });
    drain();
    EXPECT_TRUE(storedGroups(kProfile).isEmpty());
    // One question per attempt and no other text between them.
    EXPECT_EQ(messageTexts(), (QStringList{"Are you sure you want to delete this proxy group?",
                                           "Are you sure you want to delete this proxy group?"}));
}

// Leaving goes through the sheet around the form, not through the form itself. The single answer
// confirms the question, and the changed name then reaches the store.
TEST_F(EditProxyGroupTest, LeavingWithChangesAsksToSaveAndConfirmRunsTheSave)
{
    store();
    open(urlTestGroup());
    ASSERT_TRUE(form);
    answers->answers = {true};
    clearField(form->nameField());
    typeInto(form->nameField(), QStringLiteral("Fast"));
    auto *sheetBody = descendantOf<form::NestedFormSheetBase>(&scene->window());
    ASSERT_NE(sheetBody, nullptr);
    cells::spawn(sheetBody->leave(false), QStringLiteral("leave"));
    settleUntil([&] { return !form; });
    drain();
    // Exactly one dialog: the question about the changes, with no refusal after it.
    EXPECT_EQ(messageTexts(), QStringList{"Save the changes?"});
    EXPECT_EQ(storedGroups(kProfile).first().name, QStringLiteral("Fast"));
}

// The form as a user sees it, light and dark, in the bottom sheet (400) and
// the side sheet (1000).
TEST_F(EditProxyGroupTest, GoldenImages)
{
    store();
    ProxyGroup invalidFallback{.id = 5, .name = QStringLiteral("Auto"), .type = GroupType::Fallback,
                               .proxies = QList<QString>{"HK1"}, .emptyFallback = QStringLiteral("HK")};
    for (const int width : {400, 1000}) {
        SCOPED_TRACE(width);
        const QString suffix = QStringLiteral("-") + QString::number(width);
        const QSize size(width, 800);
        // The bottom sheet pulled up to its top stop, then scrolled to the end.
        const auto showEnd = [&] {
            // For a route of another kind the cast gives null, and only the scrolling below is
            // done.
            if (auto *route = dynamic_cast<SnapSheetRoute *>(navigator->currentRoute())) {
                SnapSheetExtent &extent = route->sheet()->extent();
                extent.setPixels(extent.maxPixels());
            }
            settle();
            // The end moves while the rows below take their height.
            settleUntil([&] {
                QScrollBar *bar = form->scrollView()->verticalScrollBar();
                bar->setValue(bar->maximum());
                settle();
                return bar->value() == bar->maximum();
            });
        };

        open(std::nullopt, size);
        ASSERT_TRUE(form);
        expectBoth(QStringLiteral("new-group") + suffix);
        // The form under the refusal, once it is read and closed.
        answers->answers = {true};
        saveForm();
        // saveForm() may return with the dialog still open, so this waits until it has closed.
        // Otherwise the image would show the dialog over the form.
        settleUntil([&] { return answers->asked().size() == 1 && answers->open() == nullptr; });
        expectBoth(QStringLiteral("refused-save") + suffix);

        open(urlTestGroup(), size);
        ASSERT_TRUE(form);
        expectBoth(QStringLiteral("url-test-group") + suffix);
        // The bottom sheet keeps its lower end below the screen: the side
        // sheet shows the end of the form.
        if (width == 1000) {
            showEnd();
            expectBoth(QStringLiteral("delete-row") + suffix);
        }

        cells::spawn(form->addOptions(), QStringLiteral("add"));
        // The result is needed only to be sure that the sheet has appeared before the image is
        // taken. It is never answered; the next open() builds a new scene.
        ASSERT_NE(sheet<GroupOption>(), nullptr);
        expectBoth(QStringLiteral("add-setting-sheet") + suffix);

        open(invalidFallback, size);
        ASSERT_TRUE(form);
        // Scrolls down first so that the marked fallback row is in the image; the type sheet is
        // then opened over the form in that position.
        showEnd();
        expectBoth(QStringLiteral("invalid-empty-fallback") + suffix);
        cells::spawn(form->pickType(), QStringLiteral("type"));
        ASSERT_NE(sheet<GroupType>(), nullptr);
        expectBoth(QStringLiteral("type-sheet") + suffix);
    }
}

// Adds the way through the real editor page: openEditor() after open(), then replaceText() if the
// text should change, then leave(), and a wait until the editor page is gone before the form is
// checked.
class EditProxyGroupQuickEditTest : public EditProxyGroupTest
{
protected:
    // Spawned and not awaited, because the quick edit ends only when the editor page is left.
    // Returns null if the page never came up.
    EditorPage *openEditor()
    {
        cells::spawn(form->quickEdit(), QStringLiteral("quick edit"));
        settleUntil([&] { return top<EditorPage>() != nullptr; });
        settle();
        return top<EditorPage>();
    }
    // Types the text character by character, so the editor's own key handling runs. The first key
    // replaces the selected old text; an empty text sends no key and would leave the old one in
    // place.
    void replaceText(EditorPage *page, const QString &text)
    {
        QsciScintilla *code = page->view()->editor();
        code->setFocus();
        code->SendScintilla(QsciScintillaBase::SCI_SELECTALL);
        for (const QChar c : text) {
            if (c == u'\n') {
                QTest::keyClick(code, Qt::Key_Return);
                // The editor indents the next line; the tests write flat lines.
                code->SendScintilla(QsciScintillaBase::SCI_HOMEWRAP);
                code->SendScintilla(QsciScintillaBase::SCI_DELLINELEFT);
                continue;
            }
            // The key code is 0 and the character travels in the event's text, so any character
            // can be sent without finding its key. The event may live on the stack because
            // sendEvent() delivers it before returning.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(code, &press);
        }
        settle();
    }
    // Uses maybePop(), which lets the page ask before it closes. A text that is refused therefore
    // brings up its dialog here.
    void leave()
    {
        navigator->maybePop();
        settle();
    }
};

TEST_F(EditProxyGroupQuickEditTest, AnAppliedTextReplacesTheCopyAndRebuildsTheRows)
{
    store();
    open(ProxyGroup{.id = 5, .name = QStringLiteral("HK"), .proxies = QList<QString>{"HK1"}});
    ASSERT_TRUE(form);
    EditorPage *page = openEditor();
    ASSERT_NE(page, nullptr);
    // The editor starts from the working copy and not from the stored group, so unsaved changes in
    // the form are part of the text.
    EXPECT_EQ(page->content(), edited().definitionYaml());
    replaceText(page, QStringLiteral("name: HK2\ntype: select\nproxies:\n- HK1\ntimeout: 3000\n"));
    leave();
    settleUntil([&] { return top<EditorPage>() == nullptr; });
    EXPECT_EQ(edited().name, QStringLiteral("HK2"));
    EXPECT_EQ(edited().timeout, 3000);
    // The key rises by one when a text is applied; 0 is the value of an untouched form. The rows
    // and fields below must show the new record.
    EXPECT_EQ(form->listKey(), 1);
    EXPECT_EQ(form->optionRows(), QList<GroupOption>{GroupOption::timeout});
    EXPECT_EQ(form->optionField(GroupOption::timeout)->text(), QStringLiteral("3000"));
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("HK2"));
}

TEST_F(EditProxyGroupQuickEditTest, RelaxedTextIsReadAndANonMappingIsRefused)
{
    store();
    open(ProxyGroup{.id = 5, .name = QStringLiteral("G"), .proxies = QList<QString>{"HK1"}});
    ASSERT_TRUE(form);
    const ProxyGroup before = edited();
    // Confirms the "Discard the changes?" question, so the editor closes and the bad text is
    // dropped.
    answers->answers = {true};
    EditorPage *page = openEditor();
    // A YAML list and not a mapping, so there is neither a name nor a type to read.
    replaceText(page, QStringLiteral("- a"));
    leave();
    settleUntil([&] { return top<EditorPage>() == nullptr; });
    ASSERT_EQ(answers->asked().size(), 1);
    EXPECT_EQ(answers->asked().first().text,
              QStringLiteral("The configuration must be a YAML mapping with a name and a type\n\nDiscard the changes?"));
    EXPECT_EQ(edited(), before);

    // Leaving an unchanged text applies nothing.
    page = openEditor();
    leave();
    settleUntil([&] { return top<EditorPage>() == nullptr; });
    // Still 0 after both visits: neither the discarded text nor the unchanged one was applied.
    EXPECT_EQ(form->listKey(), 0);

    // Wrong case, a full-width colon, no space and full-width commas.
    const ProxyGroup relaxed = form->action(proxyGroupFormActionProvider)
                                   ->applyQuickEdit(QStringLiteral("NAME：HK\ntype:select\nproxies: DIRECT,REJECT，PASS\n"));
    EXPECT_EQ(relaxed.name, QStringLiteral("HK"));
    EXPECT_EQ(relaxed.type, GroupType::Selector);
    EXPECT_EQ(relaxed.proxies, (QList<QString>{"DIRECT", "REJECT", "PASS"}));
}

} // namespace editproxygrouptest

/*
 * Drives the rows made by the ListItem factories inside a live navigator and checks what their
 * callbacks receive, which form they take and where focus and lines go. A test makes a scene,
 * builds its rows and hands them to show(), which pushes a page over the plain one; openDialog()
 * and dismiss() then act on whatever route is on top. Callbacks write into locals captured by
 * reference, and the table-driven tests make a new scene and new locals for each case. Where a
 * route opens or closes, the scene is settled before the result is read.
 */
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/row_separator.h"
#include "app/widgets/sheets/side_sheet.h"

#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/open_container.h"

#include "tests/widgets/dialogs/dialog_test_support.h"
#include "tests/support/descendants.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace listitemtest {

// A page with the rows of a test in one column.
class RowsPage final : public ui::View
{
public:
    // Installing the layout on the page makes each added row a child of the page, so the page owns
    // rows that the tests create with new and never delete.
    explicit RowsPage(const QList<QWidget *> &rows)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (QWidget *row : rows)
            column->addWidget(row);
        // The stretch takes the height left over, so a row keeps the height it asks for. The tests
        // that compare row and text heights depend on this.
        column->addStretch(1);
    }
};

// Puts `rows` on the scene's page (pushed over the plain one).
void show(dialogtest::DialogScene &scene, const QList<QWidget *> &rows)
{
    // Rows have their final size and place only after the page is laid out. Tests compute click
    // points from the row's height right after this call, so it must not return before settling.
    scene.navigator->pushRoute(std::make_unique<ui::PageRoute>(new RowsPage(rows)));
    scene.scene.settle();
}

// The dialog shown now, of type D.
template <class D>
D *openDialog(dialogtest::DialogScene &scene)
{
    // Gives null when no route is current; callers assert on the result before they use the
    // dialog.
    ui::Route *route = scene.navigator->currentRoute();
    return route ? testsupport::descendantOf<D>(route->page()) : nullptr;
}

void dismiss(dialogtest::DialogScene &scene)
{
    // Escape is sent to the page of the top route without a null check, so call this only while a
    // route is showing.
    QTest::keyClick(scene.navigator->currentRoute()->page(), Qt::Key_Escape);
    scene.scene.settle();
}

} // namespace listitemtest

using namespace dialogtest;
using namespace listitemtest;

// The callback of an input row runs once however the dialog ends: a submit brings the text, a
// dismissal brings nullopt. Compare the options row below, whose callback stays silent on a
// dismissal.
TEST(ListItem, AnInputRowAlwaysAnswers)
{
    struct Case
    {
        const char *name;
        bool submit;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"dismissed: none", false, std::nullopt},
        {"submitted: the text", true, QString("8080")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScene scene;
        int calls = 0;
        // Starts with a text that neither case expects. Had it started empty, a callback that
        // never ran would look the same as one that brought nullopt.
        std::optional<QString> received = QStringLiteral("untouched");
        ListItem *row = ListItem::input(RowText::title("Port"), RowText::subtitle("8080"),
                                        {.dialogTitle = "Port",
                                         .value = "8080",
                                         .maxLength = 5,
                                         .onChanged =
                                             [&](const std::optional<QString> &text) {
                                                 ++calls;
                                                 received = text;
                                             }});
        show(scene, {row});
        row->tap();
        scene.scene.settle();
        auto *dialog = openDialog<InputDialog>(scene);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Port"));
        // Nothing is typed, so a submit returns the initial value: "8080" has four characters and
        // fits the maxLength of 5.
        if (c.submit)
            dialog->submit();
        else
            dismiss(scene);
        scene.scene.settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(received, c.answer);
    }
}

// The option type is itself optional, so nullopt is a real choice here and can't also stand for
// "dismissed". The difference shows only in whether the callback ran, which is why each case
// states a number of calls next to the value.
TEST(ListItem, AnOptionsRowKeepsNoAnswerAndANoneAnswerApart)
{
    struct Case
    {
        const char *name;
        // -1: dismissed.
        int chosen;
        int calls;
        std::optional<QString> value;
    };
    const Case cases[] = {
        {"dismissed: nothing called", -1, 0, std::nullopt},
        {"the none option: called with none", 0, 1, std::nullopt},
        {"a value", 2, 1, QString("b")},
    };
    // Index 0 is the none option, 1 is "a" and 2 is "b"; the `chosen` numbers of the cases are
    // positions in this list.
    const QList<std::optional<QString>> options{std::nullopt, QString("a"), QString("b")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScene scene;
        int calls = 0;
        std::optional<QString> received = QStringLiteral("untouched");
        ListItem *row = ListItem::options<std::optional<QString>>(
            RowText::title("Mode"), RowText::subtitle("a"), nullptr, "Mode", options, QString("a"),
            [](const std::optional<QString> &o) { return o.value_or(QStringLiteral("None")); },
            [&](const std::optional<QString> &o) {
                ++calls;
                received = o;
            });
        show(scene, {row});
        row->tap();
        scene.scene.settle();
        auto *dialog = openDialog<OptionsDialogBase>(scene);
        ASSERT_NE(dialog, nullptr);
        // The row was built with "a" as its current value, and "a" sits at index 1, so the dialog
        // must open with that entry marked whatever the case goes on to choose.
        EXPECT_EQ(dialog->currentIndex(), 1);
        if (c.chosen < 0)
            dismiss(scene);
        else
            dialog->select(c.chosen);
        scene.scene.settle();
        EXPECT_EQ(calls, c.calls);
        // After a dismissal `received` still holds its starting text, so there is no value to
        // compare.
        if (c.calls) {
            EXPECT_EQ(received, c.value);
        }
    }
}

// A click on the body reports the negation of the row's value, and a press on the switch reports
// the switch's new value. In the four cases both ways end at the opposite of `value`: an on row
// gives false, an off row gives true.
TEST(ListItem, AToggleRowNegatesOnItsBodyAndItsSwitchReportsItsOwnValue)
{
    struct Case
    {
        const char *name;
        bool value;
        bool onSwitch;
        bool expected;
    };
    const Case cases[] = {
        {"body of an on row", true, false, false},
        {"body of an off row", false, false, true},
        {"switch of an on row", true, true, false},
        {"switch of an off row", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScene scene;
        QList<bool> received;
        ListItem *row = ListItem::toggle(RowText::title("Tun"), c.value, [&](bool v) { received.append(v); });
        show(scene, {row});
        ASSERT_NE(row->toggleControl(), nullptr);
        EXPECT_EQ(row->toggleControl()->value(), c.value);
        // The body click lands 30 px from the tile's left edge at half its height, while press()
        // aims at the toggle itself.
        if (c.onSwitch)
            press(row->toggleControl());
        else
            QTest::mouseClick(row->tile(), Qt::LeftButton, Qt::NoModifier, QPoint(30, row->tile()->height() / 2));
        // Comparing the whole list also checks the count: a press handled by both the switch and
        // the tile would append two values and fail.
        EXPECT_EQ(received, QList<bool>{c.expected});
    }
}

TEST(ListItem, TheRadioNeverTakesFocusTheRowDoes)
{
    DialogScene scene;
    int taps = 0;
    ListItem *first = ListItem::radio(RowText::title("One"), 1, [&] { ++taps; });
    ListItem *second = ListItem::radio(RowText::title("Two"), 2, [&] { ++taps; });
    auto *group = new RowsPage({first, second});
    // The group holds the value 2 and covers both rows, so the row made with 2 shows as chosen and
    // the row made with 1 does not.
    new RadioGroup(group, RadioGroupValue{2, {}});
    scene.navigator->pushRoute(std::make_unique<ui::PageRoute>(group));
    scene.scene.settle();
    EXPECT_FALSE(first->toggleControl()->value());
    EXPECT_TRUE(second->toggleControl()->value());
    EXPECT_EQ(first->toggleControl()->focusPolicy(), Qt::NoFocus);
    // A bit test, because a policy such as Qt::StrongFocus contains TabFocus together with other
    // flags.
    EXPECT_TRUE(first->tile()->focusPolicy() & Qt::TabFocus);

    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active, so the window is activated before focus is set.
    scene.scene.window().activateWindow();
    first->tile()->setFocus(Qt::TabFocusReason);
    // Four steps for two rows let the focus move beyond both tiles. Each pass looks at the focus
    // before it sends Tab, so the first one checks the starting place; if nothing has focus, the
    // key goes to the first tile.
    for (int i = 0; i < 4; ++i) {
        QWidget *focused = QApplication::focusWidget();
        EXPECT_NE(focused, first->toggleControl());
        EXPECT_NE(focused, second->toggleControl());
        QTest::keyClick(focused ? focused : first->tile(), Qt::Key_Tab);
    }
    QTest::keyClick(first->tile(), Qt::Key_Space);
    EXPECT_EQ(taps, 1);
}

// The card row of a section sets its leading part's presses by sorting;
// outside sorting a radio that takes no presses must stay so, or a press
// on the chosen one would answer nothing.
TEST(ListItem, APressOnTheRadioOfACardRowIsTheRowsTap)
{
    DialogScene scene;
    int taps = 0;
    ListItem *chosen = ListItem::radio(RowText::title("Chosen"), 1, [&] { ++taps; });
    ListItem *other = ListItem::radio(RowText::title("Other"), 2, [] {});
    // The section takes both rows and is itself the single widget put on the page. The radio group
    // is then set on the section with the value 1, which makes the first row the chosen one.
    QWidget *section = generateSectionV3({chosen, other});
    new RadioGroup(section, RadioGroupValue{1, {}});
    show(scene, {section});
    ASSERT_EQ(chosen->form(), ListItem::Form::card);
    CommonToggle *radio = chosen->toggleControl();
    ASSERT_TRUE(radio->value());
    // With this attribute Qt passes over the radio when it looks for the widget under the pointer,
    // so the press reaches what lies beneath it.
    EXPECT_TRUE(radio->testAttribute(Qt::WA_TransparentForMouseEvents));

    QWidget &window = scene.scene.window();
    const QPoint at = radio->mapTo(&window, radio->rect().center());
    // The click goes to the native window at the radio's centre, so Qt finds the target itself.
    // QTest::mouseClick on the radio widget would deliver the event straight to it and bypass the
    // attribute checked above.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    scene.scene.settle();
    EXPECT_EQ(taps, 1);
}

TEST(ListItem, TheSameRowIsAPlainTileAloneAndACardInASection)
{
    DialogScene scene;
    ListItem *alone = ListItem::toggle(RowText::title("Alone"), true, [](bool) {});
    ListItem *grouped = ListItem::toggle(RowText::title("Grouped"), true, [](bool) {});
    ListItem *last = ListItem::toggle(RowText::title("Last"), true, [](bool) {});
    // All three rows come from the same factory; only their place differs. The first is added to
    // the page directly, the other two go through generateSectionV3(), and the forms are read
    // after the page is shown.
    show(scene, {alone, generateSectionV3({grouped, last}, QStringLiteral("Section"))});
    EXPECT_EQ(alone->form(), ListItem::Form::tile);
    EXPECT_EQ(alone->card(), nullptr);
    EXPECT_EQ(grouped->form(), ListItem::Form::card);
    ASSERT_NE(grouped->card(), nullptr);
    EXPECT_TRUE(grouped->card()->isAncestorOf(grouped->toggleControl())) << "the switch moved into the card";
    EXPECT_EQ(last->form(), ListItem::Form::card);
}

TEST(ListItem, APlainTileIsAtLeast56HighUnlessTheCallerSaysOtherwise)
{
    struct Case
    {
        const char *name;
        // Optional, so that "no minimum given", which falls back to 56, differs from a given 0,
        // which removes the minimum.
        std::optional<double> minHeight;
        int least;
        bool below56;
    };
    const Case cases[] = {
        {"no minimum given", std::nullopt, 56, false},
        {"a caller's 0", 0.0, 0, true},
        {"a caller's 72", 72.0, 72, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScene scene;
        auto *row = new ListItem({.title = RowText::title("Short"), .minHeight = c.minHeight, .onTap = [] {}});
        show(scene, {row});
        EXPECT_GE(row->height(), c.least);
        // This check carries the case of 0, where "at least 0" would hold for any height: the row
        // must really come out lower than 56. For 72 both checks apply, at least 72 and not below
        // 56.
        EXPECT_EQ(row->height() < 56, c.below56) << row->height();
    }
}

TEST(ListItem, AnOpenRowPushesAPageWhenNarrowAndASideSheetWhenWide)
{
    struct Case
    {
        const char *name;
        QSize window;
        bool narrow;
    };
    const Case cases[] = {
        {"a 400 px window: the container transform", {400, 700}, true},
        {"a 1000 px window: a side sheet", {1000, 700}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScene scene(c.window);
        // The outer optional tells whether onChanged ran at all; the inner any holds what the page
        // returned.
        std::optional<std::any> received;
        // Set by the builder, so a non-null pointer after the click shows that the page was built.
        // It turns null by itself when the page is deleted.
        QPointer<QWidget> opened;
        ListItem *row = ListItem::open(
            RowText::title("Details"),
            [&opened] {
                opened = new TestRows(nullptr, 3, QStringLiteral("Detail"), 56, true);
                return opened.data();
            },
            {.onChanged = [&](const std::any &result) { received = result; }, .forceFull = false});
        show(scene, {row});
        EXPECT_EQ(row->container() != nullptr, c.narrow);
        const int before = scene.routeCount();
        QTest::mouseClick(row->tile(), Qt::LeftButton, Qt::NoModifier, QPoint(30, row->tile()->height() / 2));
        scene.scene.settle();
        ASSERT_TRUE(opened);
        EXPECT_EQ(scene.routeCount(), before + 1);
        ui::Route *route = scene.navigator->currentRoute();
        if (c.narrow) {
            EXPECT_NE(dynamic_cast<ui::OpenContainerRoute *>(route), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<ModalSideSheetRoute *>(route), nullptr);
        }
        // The result is popped from inside the opened page and must come out of onChanged with its
        // type kept, by way of either kind of route.
        ui::safeNestedPop(opened, std::any(QStringLiteral("saved")));
        scene.scene.settle();
        ASSERT_TRUE(received.has_value());
        // The pointer form of any_cast gives null for a wrong type instead of throwing, so the
        // assertion below can report it.
        const auto *text = std::any_cast<QString>(&*received);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, QStringLiteral("saved"));
    }
}

// Goes from 1000 px to 400 px and back with one row: the container appears on the narrow side and
// is gone again on the wide side.
TEST(ListItem, AnOpenRowFollowsTheLayoutAcrossTheNarrowWidth)
{
    DialogScene scene(QSize(1000, 700));
    ListItem *row = ListItem::open(RowText::title("Details"), [] { return new TestRows(nullptr, 2); });
    show(scene, {row});
    EXPECT_EQ(row->container(), nullptr);
    scene.scene.resize(QSize(400, 700));
    EXPECT_NE(row->container(), nullptr);
    EXPECT_TRUE(row->container()->isAncestorOf(row->tile())) << "the tile is the container's card";
    scene.scene.resize(QSize(1000, 700));
    EXPECT_EQ(row->container(), nullptr);
    // When the container goes, the tile it held must return to the row and not go with it.
    EXPECT_TRUE(row->isAncestorOf(row->tile()));
}

TEST(ListItem, InAFlatSectionTheLineStartsAtTheTitleAndSharesTheRowsStates)
{
    DialogScene scene;
    QList<QWidget *> titles;
    QList<QWidget *> rows;
    for (const char *name : {"Port", "Allow LAN"}) {
        QWidget *title = RowText::title(QString::fromLatin1(name));
        titles.append(title);
        // The extra widget stands before the title, so a line that starts at the title can be told
        // from one that starts at the row's first widget.
        rows.append(ListItem::toggle(title, false, [](bool) {}, new TestRows(nullptr, 1, QStringLiteral("L"), 24)));
    }
    const QList<QWidget *> section = generateSection(rows, QStringLiteral("Network"));
    show(scene, section);
    // The lines find their titles when they are first painted.
    (void)scene.scene.render();
    int seen = 0;
    // Widgets in the section that are not SeparatedListRow are skipped. `seen` counts only the
    // rows, in the order they were built, and so doubles as the index into `titles`.
    for (QWidget *w : section) {
        auto *separated = dynamic_cast<SeparatedListRow *>(w);
        if (!separated)
            continue;
        auto *row = dynamic_cast<ListItem *>(separated->row());
        ASSERT_NE(row, nullptr);
        // The last row has no line.
        if (separated->separator()->isSeparated()) {
            EXPECT_EQ(separated->separator()->start(), titles.at(seen)) << "not the leading widget";
        }
        // The same controller object is expected on both sides, not merely equal states, so the
        // line and the tile change together.
        EXPECT_EQ(row->tile()->statesController(), separated->states());
        ++seen;
    }
    // Without this count the test would pass if the loop found no separated row.
    EXPECT_EQ(seen, 2);
}

// A text that grows past its width takes another line in the column it is
// in, and gives it back when it shrinks again.
TEST(RowText, ItsLayoutFollowsTheNumberOfLinesOfANewText)
{
    DialogScene scene(QSize(200, 400));
    auto *text = RowText::subtitle(QStringLiteral("Short"));
    auto *below = RowText::title(QStringLiteral("Below"));
    show(scene, {text, below});
    // The one-line height and the place of the widget below are the baseline; after the text
    // shrinks again both must match exactly, not roughly.
    const int oneLine = text->height();
    const int belowAt = below->y();
    ASSERT_GT(oneLine, 0);

    text->setText(QStringLiteral("A much longer text that cannot stay on one line at this width"));
    scene.scene.settle();
    EXPECT_GT(text->height(), oneLine);
    EXPECT_GT(below->y(), belowAt) << "the row below moves down";

    text->setText(QStringLiteral("Short again"));
    scene.scene.settle();
    EXPECT_EQ(text->height(), oneLine);
    EXPECT_EQ(below->y(), belowAt);
}

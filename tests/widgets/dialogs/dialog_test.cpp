/*
 * Checks how dialogs are measured, how they close and what they answer, using key presses, mouse
 * clicks and direct calls. Table-driven tests build a new dialog and DialogScene for each case,
 * act on the dialog, let the scene settle and read the result. That result is an optional inside
 * an optional: the outer one is filled when the dialog completes, the inner one is empty when it
 * closed without an answer. It is declared before the scene throughout, because tearing the scene
 * down can still complete an open dialog and write to it.
 */
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/route/modal_route.h"

#include "tests/widgets/dialogs/dialog_test_support.h"
#include "tests/support/descendants.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace dialogtest {

// A frame around rows of a fixed height.
CommonDialog *frameWith(int rows)
{
    auto *dialog = new CommonDialog;
    dialog->setTitle(QStringLiteral("Frame"));
    dialog->setContent(new TestRows(nullptr, rows));
    auto *ok = new Button(ButtonKind::text);
    ok->setLabel(QStringLiteral("OK"));
    // Answers a bool, so a dialog made here has to be opened with bool as its result type.
    ok->setOnPressed([dialog] { popDialog(dialog, true); });
    dialog->setActions({ok});
    return dialog;
}

void expectInsideWindow(const QWidget *dialog, QSize window)
{
    // Measured in window coordinates, with the expected window size given by the caller.
    // QRect::contains accepts shared edges, so a dialog exactly as large as the window passes,
    // while one that starts at x = -1 fails.
    const QRect placed(dialog->mapTo(dialog->window(), QPoint(0, 0)), dialog->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), window).contains(placed)) << placed.x() << "," << placed.y() << " "
                                                                 << placed.width() << "x" << placed.height();
}

} // namespace dialogtest

using namespace dialogtest;

TEST(DialogFrame, TheContentBoxMeetsItsLimitsInALargeAndASmallWindow)
{
    struct Case
    {
        const char *name;
        QSize window;
        int rows;
        int width;
        // The height the box takes, or its most when `fits` is false.
        int height;
        // True compares the height for equality, false takes it as an upper bound. The width is
        // compared exactly either way.
        bool exact;
    };
    // The width expected is the smaller of 300 and W - 40, but not below 0: 1000 gives 300, 320
    // gives 280 and 30 gives 0. The height is capped at the smaller of 500 and H - 40, so 800
    // gives 500 and 400 gives 360; content lower than the cap keeps its own height, as the two
    // rows do with 112.
    const Case cases[] = {
        {"tall content in a large window: 300 wide, 500 high", {1000, 800}, 30, 300, 500, true},
        {"tall content in a small window: W - 40 wide, within H - 40", {320, 400}, 30, 280, 360, false},
        {"short content is not stretched", {1000, 800}, 2, 300, 112, true},
        {"a window narrower than 40 px leaves no width", {30, 400}, 2, 0, 360, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<bool>> answer;
        DialogScene scene(c.window);
        CommonDialog *dialog = frameWith(c.rows);
        scene.open<bool>(dialog, answer);
        EXPECT_EQ(dialog->contentBoxSize().width(), c.width);
        if (c.exact) {
            EXPECT_EQ(dialog->contentBoxSize().height(), c.height);
        } else {
            EXPECT_LE(dialog->contentBoxSize().height(), c.height);
        }
        // Leaves out the 30 px window, where the box has no width at all and the dialog is not
        // expected to fit.
        if (c.window.width() >= 100) {
            expectInsideWindow(dialog, c.window);
        }
    }
}

TEST(DialogFrame, ResizingTheWindowReappliesBothLimitsAtOnce)
{
    std::optional<std::optional<bool>> answer;
    DialogScene scene(QSize(1000, 800));
    CommonDialog *dialog = frameWith(30);
    scene.open<bool>(dialog, answer);
    // The rest of the test only means something if both limits are in force at the start, hence
    // the assertion.
    ASSERT_EQ(dialog->contentBoxSize(), QSize(300, 500));

    // Nothing settles between resizing and checking, so the new limits have to hold by the time
    // resize returns.
    scene.scene.resize(QSize(320, 400));
    EXPECT_EQ(dialog->contentBoxSize().width(), 280);
    EXPECT_LE(dialog->contentBoxSize().height(), 360);
    EXPECT_LT(dialog->contentBoxSize().height(), 500);
    expectInsideWindow(dialog, QSize(320, 400));

    // Growing back catches a limit that can only shrink the box, or a size remembered from the
    // small window.
    scene.scene.resize(QSize(1000, 800));
    EXPECT_EQ(dialog->contentBoxSize(), QSize(300, 500));
    EXPECT_TRUE(dialog->contentScroll()->verticalScrollBar()->maximum() > 0) << "the rest of the content scrolls";
}

TEST(DialogFrame, ALongTitleWrapsBesideItsActionOrAcrossTheWholeLine)
{
    const QString title = QStringLiteral("A rather long title that cannot stand on one line of a dialog");
    for (bool withAction : {false, true}) {
        SCOPED_TRACE(withAction);
        std::optional<std::optional<bool>> answer;
        DialogScene scene;
        CommonDialog *dialog = frameWith(1);
        // Replaces the short title set by frameWith before the dialog is opened, so the first
        // layout already has to wrap it.
        dialog->setTitle(title);
        // Made in both rounds; in the one that does not hand it to the dialog nothing else owns
        // it, so it is deleted there.
        auto *action = new BatchToggle([] {});
        if (withAction)
            dialog->setTitleAction(action);
        else
            delete action;
        scene.open<bool>(dialog, answer);
        // Asks for the layout in a window of the given size, so the numbers below do not depend on
        // the size of the scene.
        const CommonDialog::Geometry g = dialog->geometryFor(QSize(1000, 800));
        // The line available to the title is the dialog's width less 48 px. A dialog 300 px wide
        // would leave 252, and an action 40 px wide would then cut the title to 252 - 40 - 8 =
        // 204.
        const int full = g.size.width() - 48;
        if (withAction) {
            EXPECT_EQ(g.title.width(), full - g.titleAction.width() - 8);
            EXPECT_GE(g.titleAction.left(), g.title.right());
        } else {
            EXPECT_EQ(g.title.width(), full);
        }
        // The bound of 40 px is meant to be more than one line of the title takes, so passing it
        // shows a second line.
        EXPECT_GT(g.title.height(), 40) << "the title wraps";
        EXPECT_LT(g.title.bottom(), g.box.top());
    }
}

TEST(DialogRoute, DismissalFollowsTheDismissibleFlag)
{
    struct Case
    {
        const char *name;
        bool dismissible;
        // 0: a barrier click, 1: Escape, 2: the dialog's own answer.
        int how;
        bool closes;
        // Compared only when the dialog closes; in the rows that stay open it is just a filler.
        std::optional<bool> answer;
    };
    const Case cases[] = {
        {"a barrier click closes a dismissible dialog with none", true, 0, true, std::nullopt},
        {"Escape closes a dismissible dialog with none", true, 1, true, std::nullopt},
        {"a barrier click leaves a fixed dialog open", false, 0, false, std::nullopt},
        {"Escape leaves a fixed dialog open", false, 1, false, std::nullopt},
        {"a fixed dialog still answers through its button", false, 2, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<bool>> answer;
        DialogScene scene;
        CommonDialog *dialog = frameWith(2);
        scene.open<bool>(dialog, answer, c.dismissible);
        // The scene's own page and the dialog above it. Closing the dialog brings the count back
        // to 1.
        ASSERT_EQ(scene.routeCount(), 2);
        // The cast gives null for a route of another kind, and the assertion stops the test before
        // it is used.
        auto *route = dynamic_cast<ui::ModalRoute *>(scene.navigator->currentRoute());
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->labels().dismiss, QStringLiteral("Dismiss"));
        QWidget *modal = route->page();
        switch (c.how) {
        case 0: {
            // The deepest widget under the pointer, as a real click finds it.
            QWidget *under = modal->childAt(5, 5);
            // childAt returns null where no child covers the point, and then the page itself takes
            // the click. The point (5, 5) lies in the corner, away from the dialog, and is mapped
            // into the target's own coordinates for the click.
            QWidget *target = under ? under : modal;
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(modal, QPoint(5, 5)));
            break;
        }
        case 1:
            QTest::keyClick(modal, Qt::Key_Escape);
            break;
        default:
            // The same call that the OK button makes, so it shows that the flag blocks dismissal
            // but not an answer.
            popDialog(dialog, true);
            break;
        }
        scene.scene.settle();
        EXPECT_EQ(scene.routeCount(), c.closes ? 1 : 2);
        // The outer optional must stay empty while the dialog is open; a dismissal fills it with
        // an empty inner one, which is how "closed with none" differs from "not closed".
        EXPECT_EQ(answer.has_value(), c.closes);
        if (c.closes) {
            EXPECT_EQ(*answer, c.answer);
        }
    }
}

TEST(DialogRoute, OpensOnTheRootNavigatorWithoutAContext)
{
    std::optional<std::optional<bool>> answer;
    DialogScene scene;
    // Given no widget to start from, the dialog still has to land on the scene's navigator, which
    // the route count shows.
    storeResult(showCommonDialog<bool>(frameWith(1)), answer);
    scene.scene.settle();
    EXPECT_EQ(scene.routeCount(), 2);
    // No pointer to the dialog was kept, so it is looked up under the page of the current route.
    // It answers false rather than true to show that false arrives as an answer and is not taken
    // for none.
    popDialog(testsupport::descendantOf<CommonDialog>(scene.navigator->currentRoute()->page()), false);
    scene.scene.settle();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, std::optional<bool>(false));
}

TEST(InputDialog, TheEdgeCasesOfItsButtonsAndAnswers)
{
    struct Case
    {
        const char *name;
        InputDialogOptions options;
        // Typed before the button is pressed.
        QString typed;
        // Pressed: 0 the first button, 1 Submit, 2 Enter in the field.
        int press;
        QString firstLabel;
        bool closes;
        std::optional<QString> answer;
        // Read only in cases where the dialog stays open.
        QString error;
    };
    // Also given to the Reset case: if Reset ran the validator, that dialog would stay open and
    // the case would fail.
    const auto rejectAll = [](const QString &) -> std::optional<QString> { return QStringLiteral("Not allowed"); };
    const Case cases[] = {
        {"no reset value: Cancel, which answers none", {.title = "T", .value = "a"}, {}, 0, "Cancel", true,
         std::nullopt, {}},
        {"a reset value equal to the text: Cancel", {.title = "T", .value = "a", .resetValue = QString("a")}, {}, 0,
         "Cancel", true, std::nullopt, {}},
        {"Reset answers the reset value without validating",
         {.title = "T", .value = "a", .resetValue = QString("7890"), .validator = rejectAll}, {}, 0, "Reset", true,
         QString("7890"), {}},
        {"a rejected text stays open with its message",
         {.title = "T", .value = "a", .validator = rejectAll}, {}, 1, "Cancel", false, std::nullopt, "Not allowed"},
        {"an empty field without a validator answers the empty text", {.title = "T", .value = ""}, {}, 1, "Cancel",
         true, QString(""), {}},
        {"Submit answers the text untrimmed", {.title = "T", .value = ""}, " b ", 1, "Cancel", true,
         QString(" b "), {}},
        {"Enter submits", {.title = "T", .value = "a"}, {}, 2, "Cancel", true, QString("a"), {}},
                {"select-all: the first key replaces the text", {.title = "T", .value = "old text", .selectAll = true}, "n",
         1, "Cancel", true, QString("n"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QString>> answer;
        DialogScene scene;
        auto *dialog = new InputDialog(c.options);
        scene.open<QString>(dialog, answer);
        // Read before anything is typed, so firstLabel describes the dialog as it opens.
        EXPECT_EQ(dialog->firstButton()->label(), c.firstLabel);
        EXPECT_EQ(dialog->submitButton()->label(), QStringLiteral("Submit"));
        if (!c.typed.isEmpty()) {
            // Focus comes first here so that the key meets the selected text: "old text" followed
            // by "n" must give "n", not "old textn". The other typing case starts from an empty
            // field and needs no such step.
            if (c.options.selectAll)
                dialog->field()->editor()->setFocus();
            QTest::keyClicks(dialog->field()->editor(), c.typed);
        }
        if (c.press == 2)
            QTest::keyClick(dialog->field()->editor(), Qt::Key_Return);
        else
            press(c.press == 0 ? dialog->firstButton() : dialog->submitButton());
        scene.scene.settle();
        EXPECT_EQ(answer.has_value(), c.closes);
        if (c.closes) {
            EXPECT_EQ(*answer, c.answer);
        } else {
            // A refused text must leave the dialog's route in place as well as show the message.
            EXPECT_EQ(scene.routeCount(), 2);
            EXPECT_EQ(dialog->field()->errorText(), c.error);
        }
    }
}

TEST(InputDialog, ResetIsOfferedOnlyWhileTheTextDiffersFromTheResetValue)
{
    struct Case
    {
        const char *name;
        QString value;
        // Typed at the end of the text; a backspace erases one character.
        QString typed;
        QString firstLabel;
        std::optional<QString> answer;
    };
    // The reset value is "backup.zip" in each case. Adding "x" makes the text differ, so the
    // button offers Reset and answers "backup.zip"; erasing the last character of "backup.zipx"
    // makes them equal again, so it goes back to Cancel and answers none.
    const Case cases[] = {
        {"opened at the reset value: Cancel", "backup.zip", {}, "Cancel", std::nullopt},
        {"typed away from it: Reset, which answers the reset value", "backup.zip", "x", "Reset",
         QString("backup.zip")},
        {"typed back to it: Cancel again", "backup.zipx", "\b", "Cancel", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QString>> answer;
        DialogScene scene;
        auto *dialog = new InputDialog({.title = "File", .value = c.value, .resetValue = QString("backup.zip")});
        scene.open<QString>(dialog, answer);
        QWidget *editor = dialog->field()->editor();
        editor->setFocus();
        // Puts the cursor after the last character and drops any selection, so that the keys below
        // extend or shorten the text instead of replacing it.
        QTest::keyClick(editor, Qt::Key_End);
        for (const QChar ch : c.typed) {
            // The "\b" in the table is only a mark for the Backspace key, so it is sent as that
            // key and not typed as a character.
            if (ch == QLatin1Char('\b'))
                QTest::keyClick(editor, Qt::Key_Backspace);
            else
                QTest::keyClicks(editor, QString(ch));
        }
        // Read straight after the last key with no settling, so the label has to follow each edit
        // at once.
        EXPECT_EQ(dialog->firstButton()->label(), c.firstLabel);
        press(dialog->firstButton());
        scene.scene.settle();
        // Stops the test here if the dialog did not complete, since reading an empty optional
        // below would be undefined.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
    }
}

TEST(InputDialog, AnObscuredDialogShowsOneMaskedLineAndFiveRevealed)
{
    std::optional<std::optional<QString>> answer;
    DialogScene scene;
    auto *dialog = new InputDialog({.title = "Secret", .value = "s3cret", .obscureText = true});
    scene.open<QString>(dialog, answer);
    // Obscuring has to change the kind of field the dialog builds; with any other kind the cast
    // gives null and the assertion ends the test.
    auto *secret = dynamic_cast<SecretTextFormField *>(dialog->field());
    ASSERT_NE(secret, nullptr);
    EXPECT_TRUE(secret->isObscured());
    EXPECT_EQ(secret->effectiveMaxLines(), 1);
    // Revealing may change the masking and the number of lines, but the text must come through
    // unchanged, as the last check confirms.
    secret->setRevealed(true);
    EXPECT_FALSE(secret->isObscured());
    EXPECT_EQ(secret->effectiveMaxLines(), 5);
    EXPECT_EQ(secret->text(), QStringLiteral("s3cret"));
}

namespace dialogtest {

// Each value from 0 to 39 equals its own row index, so tests can use one number for both, and 99
// is sure to match no row.
QList<int> fortyOptions()
{
    QList<int> options;
    for (int i = 0; i < 40; ++i)
        options.append(i);
    return options;
}

bool rowInView(const OptionsDialogBase *dialog, int index)
{
    QWidget *row = dialog->row(index);
    QWidget *viewport = dialog->contentScroll()->viewport();
    // Mapping into the viewport takes the scroll position into account. The whole row has to be
    // visible; one cut off at an edge counts as out of view.
    const QRect placed(row->mapTo(viewport, QPoint(0, 0)), row->size());
    return viewport->rect().contains(placed);
}

bool rowSelected(const OptionsDialogBase *dialog, int index)
{
    // A row that is no ListItem, or has no toggle control, counts as not selected instead of
    // crashing the test.
    auto *row = dynamic_cast<ListItem *>(dialog->row(index));
    return row && row->toggleControl() && row->toggleControl()->value();
}

} // namespace dialogtest

TEST(OptionsDialog, TheCurrentOptionIsSelectedAndInView)
{
    struct Case
    {
        const char *name;
        int current;
        // -1: none selected.
        int selected;
        bool scrolled;
    };
    // With 99 nothing matches, so selected is -1: no index equals it, and the loop below then
    // expects every row to be unselected.
    const Case cases[] = {
        {"a late option of forty", 30, 30, true},
        {"the first option: nothing to scroll", 0, 0, false},
        {"a value not among the options selects nothing and scrolls nowhere", 99, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<int>> answer;
        DialogScene scene(QSize(1000, 800));
        auto *dialog = new OptionsDialog<int>(QStringLiteral("Pick"), fortyOptions(), c.current,
                                              [](const int &i) { return QStringLiteral("Option %1").arg(i); });
        scene.open<int>(dialog, answer);
        // Goes through all the rows, so a second selected row fails the test as surely as a
        // missing one.
        for (int i = 0; i < dialog->rowCount(); ++i)
            EXPECT_EQ(rowSelected(dialog, i), i == c.selected) << i;
        // Skips the case without a selection, where -1 is no valid row index.
        if (c.selected >= 0) {
            EXPECT_TRUE(rowInView(dialog, c.selected));
        }
        EXPECT_EQ(dialog->contentScroll()->verticalScrollBar()->value() > 0, c.scrolled);
    }
}

TEST(OptionsDialog, ChoosingAnswersTheOptionAndTheSelectedOneAgain)
{
    struct Case
    {
        const char *name;
        int current;
        int pressed;
        // Pressed on the radio rather than the row.
        bool onRadio;
    };
    const Case cases[] = {
        {"another row", 2, 5, false},
        {"the selected row again", 2, 2, false},
        {"the selected row's radio", 2, 2, true},
        {"another row's radio", 2, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<std::optional<QString>> answer;
        DialogScene scene;
        const QList<QString> options{"a", "b", "c", "d", "e", "f"};
        // The labels are in upper case and the options in lower case, so pressing row 5 must
        // answer "f"; an "F" would mean the label was returned in place of the option.
        auto *dialog = new OptionsDialog<QString>(QStringLiteral("Pick"), options, options.at(c.current),
                                                  [](const QString &s) { return s.toUpper(); });
        scene.open<QString>(dialog, answer);
        auto *row = dynamic_cast<ListItem *>(dialog->row(c.pressed));
        ASSERT_NE(row, nullptr);
        // A click lands on the deepest widget under the pointer that takes it.
        QWidget *tile = row->tile();
        // Both points are in the tile's coordinates: the middle of the radio, or the middle of the
        // tile itself.
        const QPoint at = c.onRadio ? row->toggleControl()->mapTo(tile, row->toggleControl()->rect().center())
                                    : tile->rect().center();
        QWidget *target = tile->childAt(at);
        // QTest delivers a click to exactly the widget it is given, so widgets that let the mouse
        // through are passed over by hand, up to the tile at most.
        while (target && target != tile && target->testAttribute(Qt::WA_TransparentForMouseEvents))
            target = target->parentWidget();
        if (!target)
            target = tile;
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(tile, at));
        scene.scene.settle();
        ASSERT_TRUE(answer.has_value());
        // Pressing the option that is already selected must close the dialog with that option too,
        // not be ignored as no change.
        EXPECT_EQ(*answer, std::optional<QString>(options.at(c.pressed)));
    }
}

TEST(OptionsDialog, CancelAnswersNone)
{
    std::optional<std::optional<int>> answer;
    DialogScene scene;
    auto *dialog = new OptionsDialog<int>(QStringLiteral("Pick"), {1, 2}, 1, [](const int &i) { return QString::number(i); });
    scene.open<int>(dialog, answer);
    QList<Button *> buttons;
    // children() lists direct children only, so this finds the dialog's own buttons and not those
    // nested deeper, such as inside the rows.
    for (QObject *child : dialog->children()) {
        if (auto *button = dynamic_cast<Button *>(child))
            buttons.append(button);
    }
    // Exactly one button: an option answers as soon as it is pressed, so there is none to confirm
    // with. The assertion also guards front() against an empty list.
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.front()->label(), QStringLiteral("Cancel"));
    press(buttons.front());
    scene.scene.settle();
    ASSERT_TRUE(answer.has_value());
    // Cancel completes the dialog but gives no option, not even the current one, 1.
    EXPECT_EQ(*answer, std::nullopt);
}

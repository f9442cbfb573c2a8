/*
 * Checks text fields, forms, secret fields and toggles by sending key and mouse events to the real
 * widgets. The field tests mount their widgets in a ScreenScene through column(), type into a
 * field's editor, and then read the field's text, error, focus or line count. Focus tests also
 * activate the window first, and height tests settle the scene before measuring. The toggle test
 * needs no scene and clicks toggles built on the stack.
 */
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/popups/tooltip.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace inputtest {

// A validator returns the message to show, or no value when the text is acceptable.
std::optional<QString> required(const QString &text)
{
    return text.isEmpty() ? std::optional<QString>(QStringLiteral("Required")) : std::nullopt;
}

// Stacks the widgets on one page, which becomes their parent through the layout. The stretch at
// the end takes the spare height, so the fields keep their own heights.
QWidget *column(const QList<QWidget *> &widgets)
{
    auto *page = kittest::pageIn(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(page);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    layout->addStretch(1);
    return page;
}

// A new form should not open full of errors, so text set by the program does not count as a
// change. Typing and deleting one letter leaves the field as empty as before, but now the user has
// touched it and the error appears.
TEST(TextFormFields, AFieldValidatesOnlyAfterTheUsersFirstChange)
{
    ScreenScene scene("inputs");
    auto *field = new TextFormField({.label = "Name", .validator = required});
    scene.mount(column({field}), QSize(320, 200));
    field->setText(QString());
    EXPECT_TRUE(field->errorText().isEmpty()) << "untouched";
    QTest::keyClicks(field->editor(), "a");
    EXPECT_TRUE(field->errorText().isEmpty());
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_TRUE(field->hasUserChanged());
    EXPECT_EQ(field->errorText(), "Required");
    QTest::keyClicks(field->editor(), "b");
    EXPECT_TRUE(field->errorText().isEmpty());
}

// Validating a whole form also covers fields the user never touched. It does not stop at the first
// failure, and the focus goes to the first field that fails, here the second in the form.
TEST(TextFormFields, AFormsValidateShowsEveryErrorAndFocusesTheFirst)
{
    ScreenScene scene("inputs");
    auto *valid = new TextFormField({.text = "ok", .validator = required});
    auto *first = new TextFormField({.validator = required});
    auto *second = new TextFormField({.validator = required});
    scene.mount(column({valid, first, second}), QSize(320, 400));
    // A widget reports focus only in an active window, so without this the last check could not
    // hold.
    kittest::activate(scene.window());
    TextForm form;
    // The order of adding is the order in which the form looks for the first error.
    for (TextFormField *f : {valid, first, second})
        form.add(f);
    EXPECT_FALSE(form.validate());
    EXPECT_TRUE(valid->errorText().isEmpty());
    EXPECT_EQ(first->errorText(), "Required");
    EXPECT_EQ(second->errorText(), "Required");
    EXPECT_TRUE(first->editor()->hasFocus());
}

// Input rules and the length limit work together in single-line and multi-line fields alike.
TEST(TextFormFields, RulesAndTheCounterLimitApplyOnEveryEdit)
{
    struct Case
    {
        const char *name;
        TextFormFieldOptions options;
        const char *typed;
        const char *kept;
    };
    // In the combined case 9 is kept, the letter is rejected and takes up no place, 8 fills the
    // second place and 7 is over the limit, which gives 98.
    const Case cases[] = {
        {"counter stops at the limit", {.maxLength = 3}, "abcdef", "abc"},
        {"digits only", {.inputRules = TextInputLimits::digitsOnly(10)}, "a1b2c3", "123"},
        {"rule then limit", {.maxLength = 2, .inputRules = TextInputLimits::digitsOnly(10)}, "9a87", "98"},
        {"multi-line limit", {.maxLength = 4, .minLines = 1, .maxLines = 3}, "abcdefg", "abcd"},
    };
    for (const Case &c : cases) {
        ScreenScene scene("inputs");
        auto *field = new TextFormField(c.options);
        scene.mount(column({field}), QSize(320, 200));
        QTest::keyClicks(field->editor(), c.typed);
        EXPECT_EQ(field->text(), c.kept) << c.name;
    }
}

// Being able to wrap does not by itself make Return insert a line break: a four-line field submits
// too. With multilineBatch set, Return goes into the text and nothing is submitted.
TEST(TextFormFields, EnterSubmitsExceptInAMultiLineBatchField)
{
    struct Case
    {
        int maxLines;
        bool batch;
        int submits;
    };
    for (const Case c : {Case{1, false, 1}, Case{4, false, 1}, Case{4, true, 0}}) {
        ScreenScene scene("inputs");
        int submits = 0;
        auto *field = new TextFormField({.maxLines = c.maxLines, .multilineBatch = c.batch,
                                         .onSubmitted = [&](const QString &) { ++submits; }});
        scene.mount(column({field}), QSize(320, 300));
        QTest::keyClicks(field->editor(), "x");
        QTest::keyClick(field->editor(), Qt::Key_Return);
        EXPECT_EQ(submits, c.submits) << c.maxLines << c.batch;
        // Also makes sure that a submitting Return leaves no line break behind in the text.
        EXPECT_EQ(field->text(), c.batch ? "x\n" : "x");
    }
}

// Return moves on even from the URL field, which may show five lines, so the action takes
// precedence over a line break there.
TEST(TextFormFields, TheNextActionMovesTheFocusOnToTheNextField)
{
    ScreenScene scene("inputs");
    auto *name = new TextFormField({.label = "Name", .action = FieldAction::next});
    auto *url = new TextFormField({.label = "URL", .minLines = 1, .maxLines = 5, .action = FieldAction::next});
    auto *key = new SecretTextFormField({.label = "Key"});
    scene.mount(column({name, url, key}), QSize(320, 400));
    // Needed for hasFocus() to be true in the checks below.
    kittest::activate(scene.window());
    name->editor()->setFocus();
    QTest::keyClick(name->editor(), Qt::Key_Return);
    EXPECT_TRUE(url->editor()->hasFocus());
    QTest::keyClick(url->editor(), Qt::Key_Return);
    EXPECT_TRUE(key->editor()->hasFocus()) << "past the field's own eye button";
}

// An empty field already takes its minimum of two lines. Three lines of text make it grow, and
// seven stop at the maximum of four.
TEST(TextFormFields, AWrappingFieldGrowsFromItsMinimumToItsMaximumLines)
{
    ScreenScene scene("inputs");
    auto *field = new TextFormField({.minLines = 2, .maxLines = 4});
    scene.mount(column({field}), QSize(320, 400));
    EXPECT_EQ(field->visibleLines(), 2);
    const int low = field->height();
    field->setText("1\n2\n3");
    // The new height reaches the widget through the layout, so it is measured only after the scene
    // has settled.
    scene.settle();
    EXPECT_EQ(field->visibleLines(), 3);
    EXPECT_GT(field->height(), low);
    field->setText("1\n2\n3\n4\n5\n6\n7");
    scene.settle();
    EXPECT_EQ(field->visibleLines(), 4);
}

// Masked text is shown in a QLineEdit, which has one line, so the caller's maximum of 5 applies
// only once the text is revealed in a multi-line editor. Text, validator and label stay with the
// field through each switch.
TEST(SecretTextFormFields, OneMaskedLineUntilRevealedThenTheCallersLines)
{
    ScreenScene scene("inputs");
    QStringList validated;
    auto *field = new SecretTextFormField({.text = "s3cret",
                                           .label = "Password",
                                           .maxLines = 5,
                                           .validator = [&](const QString &t) {
                                               validated.append(t);
                                               return std::optional<QString>();
                                           }});
    scene.mount(column({field}), QSize(320, 300));
    ASSERT_NE(field->lineEditor(), nullptr);
    EXPECT_EQ(field->lineEditor()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->multiLineEditor(), nullptr);
    EXPECT_EQ(field->effectiveMaxLines(), 1);
    EXPECT_EQ(field->eyeButton()->tooltip()->message(), "Show password");
    // Run once while masked and once after revealing; the first two recorded values must both be
    // the real text and not the mask characters.
    field->validate();

    field->eyeButton()->click();
    EXPECT_FALSE(field->isObscured());
    // Looked up anew after the click, because revealing changes which editor the field has.
    ASSERT_NE(field->multiLineEditor(), nullptr);
    EXPECT_EQ(field->multiLineEditor()->toPlainText(), "s3cret") << "masking never changes the text";
    EXPECT_EQ(field->effectiveMaxLines(), 5);
    EXPECT_EQ(field->eyeButton()->tooltip()->message(), "Hide password");
    field->validate();
    field->setText("1\n2\n3\n4\n5\n6\n7");
    scene.settle();
    EXPECT_EQ(field->visibleLines(), 5);

    field->eyeButton()->click();
    EXPECT_EQ(field->eyeButton()->tooltip()->message(), "Show password");
    // Going back to the single-line editor must not flatten the value: all seven lines are still
    // there while it is masked.
    EXPECT_EQ(field->text(), "1\n2\n3\n4\n5\n6\n7");
    EXPECT_EQ(field->lineEditor()->echoMode(), QLineEdit::Password);
    // A lower bound, because the validator may also run at other times; it protects the two index
    // reads below.
    ASSERT_GE(validated.size(), 2);
    EXPECT_EQ(validated[0], "s3cret");
    EXPECT_EQ(validated[1], "s3cret");
}

// A toggle reports what the user asks for and leaves its own value alone until the caller sets it.
// A selected radio button reports nothing, since pressing it cannot unselect it.
TEST(Toggles, APressReportsTheNewValueAndWithoutACallbackTheToggleIsInert)
{
    struct Case
    {
        const char *name;
        ToggleKind kind;
        bool value;
        std::optional<bool> reported;
    };
    const Case cases[] = {
        {"switch off", ToggleKind::switchToggle, false, true},
        {"switch on", ToggleKind::switchToggle, true, false},
        {"check box on", ToggleKind::checkBox, true, false},
        {"radio unselected", ToggleKind::radio, false, true},
        {"radio selected", ToggleKind::radio, true, std::nullopt},
    };
    for (const Case &c : cases) {
        // Starts without a value, so no report at all can be told apart from a report of false.
        std::optional<bool> reported;
        CommonToggle toggle(c.kind, c.value, [&](bool v) { reported = v; });
        QTest::mouseClick(&toggle, Qt::LeftButton);
        EXPECT_EQ(reported, c.reported) << c.name;
        EXPECT_EQ(toggle.value(), c.value) << "the caller sets the value: " << c.name;
    }
    // An empty callback means there is nobody to act on a press, so the check box counts as
    // disabled and is left out of the focus order.
    CommonCheckBox inert(false, {});
    EXPECT_TRUE(inert.widgetStates().disabled());
    EXPECT_EQ(inert.focusPolicy(), Qt::NoFocus);
}

} // namespace inputtest

// The borderless field at a form row's end: what its rules keep of typed
// text, that only user edits are reported, masking, and how it looks in
// rows (light and dark).

#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/settings_rows.h"

#include "tests/support/screen_scene.h"
#include "tests/widgets/kit_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace inlinetextfieldtest {

// Types key by key through the real editor, so the rules act on each edit as they do for a user.
// The owner must hear the filtered text, not the raw input.
TEST(InlineTextFields, TypedTextKeepsOnlyWhatTheRulesAllowAndIsReported)
{
    struct Case
    {
        const char *name;
        QList<TextInputFilter> rules;
        QString typed;
        QString kept;
    };
    // In the first case the letter goes and 8, 3, 8, 8, 1, 2 remain; five are allowed, so the
    // final 2 is dropped and 83881 is kept.
    const Case cases[] = {
        {"digits, five at most", TextInputLimits::digitsOnly(5), "8a38812", "83881"},
        {"names lose commas", TextInputLimits::policyName(255), "H,K", "HK"},
        {"a plain limit", TextInputLimits::limit(3), "abcdef", "abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenScene scene("inputs");
        QStringList reported;
        auto *field = new InlineTextField(
            {.inputRules = c.rules, .onChanged = [&](const QString &text) { reported.append(text); }});
        scene.mount(field, QSize(200, 48));
        QTest::keyClicks(field->editor(), c.typed);
        EXPECT_EQ(field->text(), c.kept);
        // Checked before last(), which must not be called on an empty list. How many reports
        // arrive is left open; only the final one has to match the field.
        ASSERT_FALSE(reported.isEmpty());
        EXPECT_EQ(reported.last(), c.kept);
    }
}

// An owner that writes a value back from its own change handler would loop if setText reported it.
// Masking is a matter of display, so switching it off changes the echo mode and leaves the text
// alone.
TEST(InlineTextFields, SetTextIsNotReportedAndMaskingKeepsTheText)
{
    ScreenScene scene("inputs");
    int reports = 0;
    auto *field = new InlineTextField({.hint = "Required",
                                       .label = "Password",
                                       .obscured = true,
                                       .onChanged = [&](const QString &) { ++reports; }});
    scene.mount(field, QSize(200, 48));
    field->setText("hunter2");
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Password);
    // The label is set as the editor's accessible name, which gives assistive technology a name
    // for the field.
    EXPECT_EQ(field->editor()->accessibleName(), "Password");
    field->setObscured(false);
    EXPECT_EQ(field->editor()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(field->text(), "hunter2");
}

// Compares the rows with stored pictures, once per brightness. The same widgets are used for both,
// so the second picture also shows that they follow a change of brightness while on screen.
TEST(InlineTextFields, RowsWithFieldsAndHints)
{
    {
        ScreenScene scene("inputs");
        auto *page = kittest::pageIn(Qt::LeftToRight);
        auto *column = new QVBoxLayout(page);
        QList<QWidget *> rows;
        // Server is the row without text, so its hint can show; the other two have both a text and
        // a hint.
        const struct
        {
            const char *title;
            const char *text;
            const char *hint;
        } lines[] = {{"Name", "edge", "Name"}, {"Server", "", "Required"}, {"Port", "443", "Optional"}};
        for (const auto &line : lines) {
            auto *row = new FormRow({.title = line.title});
            row->setTrailing(new InlineTextField({.text = line.text, .hint = line.hint}));
            rows.append(row);
        }
        column->addWidget(generateSectionV3(rows, QStringLiteral("Basic info")));
        // Takes up the spare height of the 260 px page, so the section is not stretched.
        column->addStretch(1);
        scene.mount(page, QSize(360, 260));
        const QString name = "inline-fields";
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + "-dark");
    }
}

} // namespace inlinetextfieldtest

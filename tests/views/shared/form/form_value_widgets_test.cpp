// The trailing parts of form rows: the picker value with its chevron (muted,
// in error, cut to one line) beside the bare text field, and the field's
// limit on typing, pasting and a given text.

#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/form_row_value.h"
#include "app/screen_support/input_filters.h"
#include "app/widgets/text/text.h"
#include "tests/views/shared/form/form_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace formvaluewidgetstest {

using namespace Qt::StringLiterals;

// Mounts form rows with different trailing widgets in a scene, compares their looks in light and
// dark, then drives the text fields through their inner editors. column() and rowWith() build the
// widget tree, and the fixture loads the English texts before a test body creates any widget. What
// the user would type or paste is checked twice, in the field's text and in what onChanged
// reported.
ui::View *column(const QList<QWidget *> &widgets)
{
    // The page becomes the parent of the widgets added to its layout, so they live and die with
    // it.
    auto *page = new ui::View;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The stretch takes the spare height, which keeps the rows at the top instead of spreading
    // them out.
    layout->addStretch(1);
    return page;
}

FormRow *rowWith(const QString &title, QWidget *trailing, bool invalid = false)
{
    auto *row = new FormRow({.title = title, .invalid = invalid});
    row->setTrailing(trailing);
    return row;
}

class FormValueWidgets : public ::testing::Test
{
protected:
    FormValueWidgets() { (void)AppLocalizations::load(Locale(u"en"_s)); }
    // Ends in light again, so checks that follow start from the same brightness.
    void expectBoth(ScreenScene &scene, const QString &name)
    {
        scene.setBrightness(colour::Brightness::light);
        scene.expectLooksLike(name + u"-light"_s);
        scene.setBrightness(colour::Brightness::dark);
        scene.expectLooksLike(name + u"-dark"_s);
        scene.setBrightness(colour::Brightness::light);
    }
};

TEST_F(FormValueWidgets, PickerValuesAndBareFieldsAtTheRowEnd)
{
    // The width goes into the name of the look, so the narrow and the wide layout are compared
    // separately.
    for (const int width : {400, 1000}) {
        ScreenScene scene(u"form"_s);
        QStringList edits;
        auto *empty = new InlineTextField({.hint = u"Enter the rule content"_s,
                                           .label = u"Content"_s,
                                           .onChanged = [&edits](const QString &text) { edits.append(text); }});
        auto *filled = new InlineTextField({.text = u"example.com"_s, .hint = u"Enter the rule content"_s});
        auto *muted = new FormRowValue({.text = u"DOMAIN_SUFFIX"_s});
        auto *error = new FormRowValue({.text = u"Gone"_s, .error = true});
        auto *longValue = new FormRowValue({.text = u"a-very-long-proxy-group-name-that-does-not-fit-the-row"_s});
        scene.mount(column({rowWith(u"Content"_s, empty), rowWith(u"Content"_s, filled),
                            rowWith(u"Proxy type"_s, muted), rowWith(u"Split strategy"_s, error, true),
                            rowWith(u"Split strategy"_s, longValue)}),
                    QSize(width, 420));
        // The looks are taken before the focus and typing below, which would change what the first
        // field shows.
        expectBoth(scene, u"form-row-values-"_s + QString::number(width));

        EXPECT_EQ(error->accessibleName(), u"Gone"_s);
        EXPECT_EQ(empty->editor()->accessibleName(), u"Content"_s);
        EXPECT_TRUE(empty->editor()->alignment() & Qt::AlignTrailing);
        empty->editor()->setFocus();
        QTest::keyClicks(empty->editor(), u"ab"_s);
        // Each key that changes the text reports the whole text so far, not just the new letter.
        EXPECT_EQ(edits, (QStringList{u"a"_s, u"ab"_s}));
        EXPECT_EQ(filled->text(), u"example.com"_s);
    }
}

TEST_F(FormValueWidgets, TheLimitCutsTypingAndPasting)
{
    ScreenScene scene(u"form"_s);
    QString last;
    auto *field = new InlineTextField({.text = u"zyxwvutsr"_s,
                                       .inputRules = TextInputLimits::limit(5),
                                       .onChanged = [&last](const QString &text) { last = text; }});
    scene.mount(column({rowWith(u"Content"_s, field)}), QSize(400, 200));
    // Nine letters given with a limit of 5 leave the first five.
    EXPECT_EQ(field->text(), u"zyxwv"_s) << "a text given is held to the limit too";
    // The field is already full, so it is emptied before typing; of the seven keys, f and g are
    // then refused.
    field->editor()->selectAll();
    field->editor()->del();
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), u"abcdefg"_s);
    EXPECT_EQ(field->text(), u"abcde"_s);
    EXPECT_EQ(last, u"abcde"_s);
    // The paste replaces the selection, and ten digits are cut to the first five rather than
    // refused as a whole.
    field->editor()->selectAll();
    QApplication::clipboard()->setText(u"0123456789"_s);
    field->editor()->paste();
    EXPECT_EQ(field->text(), u"01234"_s);
    EXPECT_EQ(last, u"01234"_s);
}

} // namespace formvaluewidgetstest

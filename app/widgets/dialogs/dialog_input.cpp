/*
 * Builds two dialogs: one asks for a single text, the other for a choice among options shown as
 * radio rows. In the first, an edit updates the first button's label, and a submit from the field
 * or the second button closes with the text only once the form validates. In the second, a choice
 * reported by a row or by the radio group goes to choose() with the option's index, while Cancel
 * closes without a value. The first time that dialog is shown, it scrolls to the current option.
 */
#include "app/widgets/dialogs/dialog.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/lists/settings_rows.h"

#include "platform/ui/motion/frame_ticker.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

InputDialog::InputDialog(InputDialogOptions options, QWidget *parent)
    : CommonDialog(parent)
    , _options(std::move(options))
{
    const AppLocalizations &texts = currentAppLocalizations();
    TextFormFieldOptions field{.text = _options.value,
                               .label = _options.label,
                               .hint = _options.hint,
                               .suffixText = _options.suffixText,
                               .maxLength = _options.maxLength,
                               .inputRules = _options.inputRules,
                               .minLines = 1,
                               .maxLines = 5,
                               .focusOnOpen = _options.selectAll,
                               .validator = _options.validator,
                               .onSubmitted = [this](const QString &) { submit(); },
                               .onChanged = [this](const QString &) { showFirstButton(); }};
    if (_options.obscureText)
        _field = new SecretTextFormField(std::move(field));
    else
        _field = new TextFormField(std::move(field));
    _form.add(_field);
    if (_options.selectAll) {
        // The text may be held by a line edit or by a plain text edit; the first of them that
        // exists is selected.
        if (QLineEdit *line = _field->lineEditor())
            line->selectAll();
        else if (QPlainTextEdit *multi = _field->multiLineEditor())
            multi->selectAll();
    }

    // Reset while the text differs from the reset value, else Cancel.
    _first = dialogparts::textButton(texts.cancel(), [this] {
        // Tested again at the press, against the text as it is then, by the same rule as the
        // label. With reset value "a" and text "b" it closes with "a"; with text "a", or with no
        // reset value at all, it closes without a value.
        if (offersReset())
            popDialog(this, *_options.resetValue);
        else
            popDialog(this);
    });
    showFirstButton();
    _submit = dialogparts::textButton(texts.submit(), [this] { submit(); });

    setTitle(_options.title);
    setContent(new dialogparts::Column({_field}, 16));
    if (_options.selectAll)
        setInitialFocus(_field->editor());
    setActions({_first, _submit});
}

bool InputDialog::offersReset() const
{
    return _options.resetValue && *_options.resetValue != _field->text();
}

void InputDialog::showFirstButton()
{
    // The field and its change callback are made before this button, so there may be no label to
    // update yet.
    if (!_first)
        return;
    const AppLocalizations &texts = currentAppLocalizations();
    _first->setLabel(offersReset() ? texts.reset() : texts.cancel());
}

TextFormField *InputDialog::field() const
{
    return _field;
}

Button *InputDialog::firstButton() const
{
    return _first;
}

Button *InputDialog::submitButton() const
{
    return _submit;
}

void InputDialog::submit()
{
    if (!_form.validate())
        return;
    popDialog(this, _field->text());
}

// currentIndex may lie outside texts, such as -1 or 3 for three options: the group then starts
// with an empty value, and showEvent() finds no row to scroll to.
OptionsDialogBase::OptionsDialogBase(const QString &title, const QStringList &texts, int currentIndex, QWidget *parent)
    : CommonDialog(parent)
    , _current(currentIndex)
{
    auto *rows = new ui::View;
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < texts.size(); ++i) {
        ListItem *row = ListItem::radio(RowText::title(texts.at(i)), i, [this, i] { choose(i); });
        column->addWidget(row);
        _rows.push_back(row);
    }
    // The group marks the current option and answers any choice, the
    // current one too.
    new RadioGroup(rows, RadioGroupValue{currentIndex >= 0 && currentIndex < texts.size() ? QVariant(currentIndex)
                                                                                            : QVariant(),
                                         [this](const QVariant &value) { choose(value.toInt()); }});

    setTitle(title);
    setContent(rows);
    setContentPadding(QMargins(8, 16, 8, 8));
    setActions({dialogparts::textButton(currentAppLocalizations().cancel(), [this] { popDialog(this); })});
}

QWidget *OptionsDialogBase::row(int index) const
{
    return index >= 0 && index < int(_rows.size()) ? _rows[size_t(index)] : nullptr;
}

void OptionsDialogBase::showEvent(QShowEvent *event)
{
    CommonDialog::showEvent(event);
    // The exchange comes first in the test, so the flag is set even when there is no current row.
    // A later show leaves the scroll position as it is.
    if (std::exchange(_scrolled, true) || !row(_current))
        return;
    // Once the rows have their places: the current one in view, at once.
    QPointer<OptionsDialogBase> self(this);
    ui::FrameTicker::of(this).addPostFrameCallback(
        [self] {
            // The dialog may be gone by the time this runs; the QPointer is then null and nothing
            // is touched.
            if (QWidget *current = self ? self->row(self->_current) : nullptr) {
                // Applies any pending layout first, because the scroll below goes by the row's
                // geometry.
                self->contentScroll()->widget()->layout()->activate();
                self->contentScroll()->ensureWidgetVisible(current, 0, 0);
            }
        },
        this);
}

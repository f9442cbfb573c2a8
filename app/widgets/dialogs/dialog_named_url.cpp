/*
 * Builds the dialog that asks for a URL with an optional name and secret key, and the widgets of
 * its second mode, where many URLs are typed as one text. Both modes live in one body that shows
 * one at a time. In batch mode an edit is parsed, and the result feeds the helper text, the error
 * lines and the submit button. refresh() brings title, toggle, batch field and button in line with
 * _batch and _parsed, so a change to either is made before it is called. Both modes answer a list
 * of UrlEntry.
 */
#include "app/widgets/dialogs/dialog.h"

#include "app/foundation/text/text_helpers.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/buttons/theme_box.h"

#include <QStackedLayout>
#include <QStringList>
#include <QVBoxLayout>

namespace dialognamedurl {

// The single field enforces this through its input rules; batch entries are measured one by one in
// validateBatchUrl().
constexpr int kMaxUrlLength = 2048;
constexpr int kMaxIssues = 3;

// The single form or the batch field, whichever the mode shows; its height
// is the shown one's.
class ModeBody final : public ui::View
{
public:
    ModeBody(QWidget *single, QWidget *batch)
        : _stack(new QStackedLayout(this))
    {
        _stack->addWidget(single);
        _stack->addWidget(batch);
    }
    void show(int index)
    {
        _stack->setCurrentIndex(index);
        // The two pages can differ in height, so the parent layout has to ask for the size again.
        updateGeometry();
    }
    // Asks only the shown page: QStackedLayout's own hint covers the largest of its pages, which
    // would leave the short form with the batch field's height. A page whose height doesn't depend
    // on width answers with its size hint.
    [[nodiscard]] int heightForWidth(int width) const override
    {
        QWidget *shown = _stack->currentWidget();
        return shown->hasHeightForWidth() ? shown->heightForWidth(width) : shown->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _stack->currentWidget()->sizeHint(); }

private:
    QStackedLayout *_stack;
};

// The batch text's field: 4 to 10 lines, Enter starts a line, the error
// text the one it is given.
TextFormField *batchField(const QString &text, const QString &label, const BatchInputField::Content *content,
                          std::function<void(const QString &)> onChanged, QWidget *parent)
{
    // The validator ignores the text it is handed and reads content's error at each validation.
    // The pointer is kept, so content must live as long as the field and be updated before
    // validate() is called.
    return new TextFormField({.text = text,
                              .label = label,
                              .minLines = 4,
                              .maxLines = 10,
                              .multilineBatch = true,
                              .focusOnOpen = true,
                              .validator =
                                  [content](const QString &) -> std::optional<QString> {
                                      if (content->errorText.isEmpty())
                                          return std::nullopt;
                                      return content->errorText;
                                  },
                              .onChanged = std::move(onChanged)},
                             parent);
}

} // namespace dialognamedurl

BatchInputField::BatchInputField(std::function<void(const QString &)> onChanged, QWidget *parent)
    : View(parent)
    , _onChanged(std::move(onChanged))
{
    // The field gets the address of _content, not a copy, so what setContent() stores later
    // reaches the validator.
    _field = dialognamedurl::batchField({}, {}, &_content, [this](const QString &text) { changed(text); }, this);
}

void BatchInputField::changed(const QString &text)
{
    if (_onChanged)
        _onChanged(text);
}

void BatchInputField::setContent(const Content &content)
{
    // Compared before _content is overwritten; afterwards the two labels would always be equal.
    const bool relabel = content.label != _content.label;
    _content = content;
    if (relabel) {
        // The label is set when a field is made: a new one keeps the text.
        const QString text = _field->text();
        auto *field =
            dialognamedurl::batchField(text, content.label, &_content, [this](const QString &t) { changed(t); }, this);
        // The text was read out above, before the old field goes. Pointers to the old field or its
        // editor are no longer valid from here on, so callers have to fetch them again.
        delete _field;
        _field = field;
        // No layout manages the field, so a new one gets its place by hand, and a child added to a
        // visible parent stays hidden until it is shown.
        _field->setGeometry(rect());
        _field->show();
    }
    _field->setHelperText(content.helperText);
    // Runs the validator against the _content stored above, so that a new error appears and a
    // resolved one goes away.
    _field->validate();
    updateGeometry();
}

QString BatchInputField::text() const
{
    return _field->text();
}

void BatchInputField::setText(const QString &text)
{
    _field->setText(text);
}

QSize BatchInputField::sizeHint() const
{
    return _field->sizeHint();
}

int BatchInputField::heightForWidth(int width) const
{
    return _field->heightForWidth(width);
}

void BatchInputField::resizeEvent(QResizeEvent *)
{
    _field->setGeometry(rect());
}

BatchInputField::Content BatchInputField::contentOf(const QString &label, const QString &tip, const QString &text,
                                                    const std::optional<Preview> &preview)
{
    const AppLocalizations &texts = currentAppLocalizations();
    Content content{.label = label, .tip = tip, .helperText = tip, .errorText = {}};
    // Without a preview the helper text stays the tip and there is no error.
    if (!preview)
        return content;
    // Blank text keeps the tip, since counts of nothing would tell the user little; any other text
    // replaces it with the numbers of entries and skipped ones.
    if (!text.trimmed().isEmpty())
        content.helperText = texts.batchPreviewTip(preview->count, preview->skipped);
    QStringList lines;
    for (const auto &[line, message] : preview->issues) {
        // Only the first issues are listed, to keep the error text short: with five issues, lines
        // one to three appear and the rest are left out.
        if (lines.size() == dialognamedurl::kMaxIssues)
            break;
        lines.append(texts.lineIssueTip(line, message));
    }
    content.errorText = lines.join(QLatin1Char('\n'));
    return content;
}

const Glyph &BatchToggle::singleEntryGlyph()
{
    static const Glyph glyph(
        {
            GlyphPolyline{.vertices = {{4, 9}, {20, 9}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{4, 15}, {13, 15}}, .role = GlyphRole::line},
        },
        true);
    return glyph;
}

const Glyph &BatchToggle::batchGlyph()
{
    static const Glyph glyph(
        {
            GlyphPolyline{.vertices = {{4, 4.4}, {20, 4.4}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{4, 9.2}, {20, 9.2}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{4, 14}, {10, 14}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{17, 13.4}, {17, 20.2}}, .role = GlyphRole::line},
            GlyphPolyline{.vertices = {{13.6, 16.8}, {20.4, 16.8}}, .role = GlyphRole::line},
        },
        true);
    return glyph;
}

BatchToggle::BatchToggle(std::function<void()> onPressed, QWidget *parent)
    : View(parent)
{
    auto *theme = new CommonMinIconButtonTheme(this);
    _theme = theme;
    _button = new Button(ButtonKind::icon);
    // The callback only reports the press. The glyph changes when the owner calls setBatch() with
    // the new mode.
    _button->setOnPressed(std::move(onPressed));
    theme->setChild(_button);
    setBatch(false, currentAppLocalizations().batchImport());
}

void BatchToggle::setBatch(bool batch, const QString &tooltip)
{
    _batch = batch;
    // The glyph of the mode a press switches to.
    _button->setIcon(batch ? singleEntryGlyph() : batchGlyph());
    _button->setTooltip(tooltip);
    updateGeometry();
}

QSize BatchToggle::sizeHint() const
{
    return _theme->sizeHint();
}

void BatchToggle::resizeEvent(QResizeEvent *)
{
    // The theme box is placed by hand because this view has no layout; sizeHint() takes its size
    // from the same box.
    _theme->setGeometry(rect());
}

NamedUrlDialog::NamedUrlDialog(NamedUrlDialogOptions options, QWidget *parent)
    : CommonDialog(parent)
    , _options(std::move(options))
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The submit callback reads _url when it is called, not now, so it may refer to a field that
    // is made further down.
    _name = new TextFormField({.text = _options.label,
                               .label = texts.name(),
                               .helperText = texts.optional(),
                               .inputRules = TextInputLimits::limit(64),
                               .action = FieldAction::next,
                               .validator = _options.labelValidator,
                               .onSubmitted = [this](const QString &) { _url->editor()->setFocus(); }});
    _url = new TextFormField({.text = _options.url,
                              .label = urlLabel(),
                              .inputRules = TextInputLimits::limit(dialognamedurl::kMaxUrlLength),
                              .minLines = 1,
                              .maxLines = 8,
                              .wrapAnywhere = true,
                              .focusOnOpen = true,
                              .action = _options.withAgeSecretKey ? FieldAction::next : FieldAction::done,
                              .validator = [this](const QString &text) { return validateUrl(text); },
                              .onSubmitted =
                                  [this](const QString &) {
                                      if (_key)
                                          _key->editor()->setFocus();
                                      else
                                          submit();
                                  }});
    QList<QWidget *> fields{_name, _url};
    _form.add(_name);
    _form.add(_url);
    // _key stays null without this option, and the URL field's submit callback and submit() both
    // test for that. With it, the URL field passes the focus on instead of submitting.
    if (_options.withAgeSecretKey) {
        _key = new SecretTextFormField({.label = texts.ageSecretKey(),
                                        .helperText = texts.optional(),
                                        .onSubmitted = [this](const QString &) { submit(); }});
        fields.append(_key);
        _form.add(_key);
    }
    // The batch field isn't added to _form: its errors come from the parse, and _form.validate()
    // covers the single form alone.
    _single = new dialogparts::Column(fields, 16);
    _batchField = new BatchInputField([this](const QString &text) { batchChanged(text); });
    // The order fixes the page numbers refresh() uses: 0 is the single form, 1 the batch field.
    _body = new dialognamedurl::ModeBody(_single, _batchField);

    if (_options.allowBatch)
        _toggle = new BatchToggle([this] { toggleBatch(); });
    _submit = dialogparts::textButton(texts.submit(), [this] { submit(); });
    setTitleAction(_toggle);
    setContent(_body);
    setActions({dialogparts::textButton(texts.cancel(), [this] { popDialog(this); }), _submit});
    // Sets the title and the submit handler, which are given nowhere else in this constructor.
    refresh();
    setInitialFocus(_url->editor());
}

TextFormField *NamedUrlDialog::nameField() const
{
    return _name;
}

TextFormField *NamedUrlDialog::urlField() const
{
    return _url;
}

TextFormField *NamedUrlDialog::ageSecretKeyField() const
{
    return _key;
}

BatchInputField *NamedUrlDialog::batchField() const
{
    return _batchField;
}

bool NamedUrlDialog::isBatch() const
{
    return _batch;
}

QString NamedUrlDialog::urlLabel() const
{
    return _options.urlLabel.isEmpty() ? currentAppLocalizations().url() : _options.urlLabel;
}

std::optional<QString> NamedUrlDialog::validateUrl(const QString &text) const
{
    // A validator from the options replaces the whole built-in check, the one for empty text
    // included, and it receives the text untrimmed.
    if (_options.urlValidator)
        return _options.urlValidator(text);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return currentAppLocalizations().emptyTip(urlLabel());
    if (StringExtension::isUrl(trimmed))
        return std::nullopt;
    return currentAppLocalizations().urlTip(urlLabel());
}

std::optional<QString> NamedUrlDialog::validateBatchUrl(const QString &text) const
{
    // The length is counted in UTF-16 units, as QString does: 2048 pass and 2049 give the limit
    // message. The rest of the check is the single form's.
    if (text.size() > dialognamedurl::kMaxUrlLength)
        return currentAppLocalizations().maxLengthTip(urlLabel(), dialognamedurl::kMaxUrlLength);
    return validateUrl(text);
}

BatchInput<QString> NamedUrlDialog::batchInput() const
{
    const QString tip = _options.batchTip.isEmpty() ? currentAppLocalizations().batchUrlInputTip() : _options.batchTip;
    // The dialog outlives every use of the parse it hands out.
    const NamedUrlDialog *self = this;
    return {.label = urlLabel(),
            .tip = tip,
            .parse =
                [self](const QString &text) {
                    // The parser wants true for a valid entry, while the validator returns a
                    // message for a bad one, hence the negation.
                    return parseUrlInput(text, self->_options.existingUrls,
                                         [self](const QString &entry) { return !self->validateBatchUrl(entry); });
                },
            .issueMessage = [self](const InputIssue &issue) { return self->validateBatchUrl(issue.raw).value_or(QString()); }};
}

bool NamedUrlDialog::canSubmit() const
{
    if (!_batch)
        return true;
    // One issue blocks the whole batch: nine good URLs and one bad one can't be submitted, and
    // neither can a text without new entries.
    return _parsed && _parsed->issues.isEmpty() && !_parsed->entries.isEmpty();
}

void NamedUrlDialog::toggleBatch()
{
    _batch = !_batch;
    if (_batch) {
        // The single URL is carried over only into an empty batch text, so a batch typed earlier
        // survives switching back and forth.
        if (_batchField->text().isEmpty())
            _batchField->setText(_url->text().trimmed());
        // Parsed here explicitly, because a text kept from before triggers no change callback, and
        // the URLs would be judged by an old result.
        _parsed = batchInput().parse(_batchField->text());
    }
    refresh();
    // Comes after refresh(), which can replace the batch field when its label changes; an editor
    // fetched earlier might belong to the deleted one.
    setInitialFocus(_batch ? _batchField->field()->editor() : _url->editor());
}

void NamedUrlDialog::batchChanged(const QString &text)
{
    // Changes outside batch mode are ignored; toggleBatch() parses the text on the way in.
    if (!_batch)
        return;
    _parsed = batchInput().parse(text);
    refresh();
}

void NamedUrlDialog::submit()
{
    // Submitting from a text field gets here without the button, so the condition is tested again.
    // In batch mode it also guarantees that _parsed holds a value below.
    if (!canSubmit())
        return;
    QList<UrlEntry> entries;
    if (_batch) {
        // A batch carries URLs only, so name and key stay empty for each entry.
        for (const QString &url : _parsed->entries)
            entries.append(UrlEntry{.ageSecretKey = {}, .label = {}, .url = url});
    } else {
        if (!_form.validate())
            return;
        // Validation saw the texts as typed; the spaces around them are dropped only in the
        // answer.
        entries.append(UrlEntry{.ageSecretKey = _key ? _key->text().trimmed() : QString(),
                                .label = _name->text().trimmed(),
                                .url = _url->text().trimmed()});
    }
    popDialog(this, entries);
}

void NamedUrlDialog::refresh()
{
    const AppLocalizations &texts = currentAppLocalizations();
    setTitle(_batch ? texts.batchImport() : _options.title);
    if (_toggle)
        _toggle->setBatch(_batch, _batch ? texts.singleImport() : texts.batchImport());
    if (_batch) {
        // Built anew so that label, tip and messages belong to one description of the input, the
        // same one the parse came from.
        const BatchInput<QString> batch = batchInput();
        _batchField->setContent(BatchInputField::contentOf(batch.label, batch.tip, _batchField->text(),
                                                           BatchInputField::previewOf(batch, _parsed)));
    }
    // The cast relies on the constructor, which stores a ModeBody in _body.
    static_cast<dialognamedurl::ModeBody *>(_body)->show(_batch ? 1 : 0);
    // The handler is given or taken away here, so this has to run after each parse as well as
    // after a change of mode.
    if (canSubmit())
        _submit->setOnPressed([this] { submit(); });
    else
        _submit->setOnPressed({});
    updateGeometry();
}

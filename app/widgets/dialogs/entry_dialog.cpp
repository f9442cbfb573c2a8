/*
 * Builds a form that adds or edits one entry, with an optional key field and batch mode, and sets
 * it up for the items of a text list. The base class owns the widgets and the mode, while parsing,
 * readiness of the batch and the answers are left to virtual methods, so it doesn't depend on the
 * entry type. After a change of mode or batch text, parseBatch() runs before refresh(), which
 * reads its result through the other virtuals. For list items, the single form's check and the
 * batch both go through parseListInput().
 */
#include "app/widgets/dialogs/entry_dialog.h"

#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"

std::optional<QString> EntryDialogBase::checkField(const Field &field, const QString &name, bool blankIsEmpty,
                                                   const QString &text)
{
    // Both the optional and the function inside it may be empty. A message from the validator wins
    // over the empty text's message, even when the field is blank.
    if (field.validator && *field.validator) {
        if (std::optional<QString> message = (*field.validator)(std::optional<QString>(text)))
            return message;
    }
    // Two spaces count as empty only with blankIsEmpty; without it they pass this check.
    const bool empty = blankIsEmpty ? text.trimmed().isEmpty() : text.isEmpty();
    if (!empty)
        return std::nullopt;
    return currentAppLocalizations().emptyTip(name);
}

EntryDialogBase::EntryDialogBase(EntryForm form, QWidget *parent)
    : CommonDialog(parent)
    , _form(std::move(form))
{
    const AppLocalizations &texts = currentAppLocalizations();
    QList<QWidget *> fields;
    if (_form.keyField) {
        // An absent key limit means no input rule at all; for the value field below, a limit of 0
        // means the same.
        _key = new TextFormField(
            {.text = _form.keyField->value,
             .label = _form.keyField->label,
             .inputRules = _form.keyMaxLength ? TextInputLimits::limit(*_form.keyMaxLength) : QList<TextInputFilter>{},
             .minLines = 1,
             .maxLines = 3,
             .focusOnOpen = true,
             .action = FieldAction::next,
             .validator = [this](const QString &text) {
                 return checkField(*_form.keyField, currentAppLocalizations().key(), _form.blankIsEmpty, text);
             },
             .onSubmitted = [this](const QString &) { _value->editor()->setFocus(); }});
        fields.append(_key);
        _fields.add(_key);
    }
    _value = new TextFormField({.text = _form.valueField.value,
                                .label = _form.valueField.label,
                                .inputRules = _form.valueMaxLength > 0 ? TextInputLimits::limit(_form.valueMaxLength)
                                                                    : QList<TextInputFilter>{},
                                .minLines = 1,
                                .maxLines = 3,
                                .focusOnOpen = !_form.keyField,
                                .validator =
                                    [this](const QString &text) {
                                        return checkField(_form.valueField, currentAppLocalizations().value(),
                                                          _form.blankIsEmpty, text);
                                    },
                                .onSubmitted = [this](const QString &) { submit(); }});
    fields.append(_value);
    _fields.add(_value);

    _batchField = new BatchInputField([this](const QString &text) { batchChanged(text); });
    _single = new dialogparts::Column(fields, defaultDialog.fieldSpacing);
    // The mode shows one of the two; the hidden one keeps its texts and
    // takes no room.
    _body = new dialogparts::Column({_single, _batchField}, 0);
    if (_form.hasBatch)
        _toggle = new BatchToggle([this] { toggleBatch(); });
    _confirm = dialogparts::textButton(texts.confirm(), [this] { submit(); });
    setTitleAction(_toggle);
    setContent(_body);
    setActions({_confirm});
    setInitialFocus((_key ? _key : _value)->editor());
    // The subclass's parse is not there yet: the first refresh shows the
    // single form, which needs none.
    refresh();
}

bool EntryDialogBase::canSubmit() const
{
    // The test of _batch has to come first: refresh() runs in the constructor, when the pure
    // virtual batchSubmittable() has no override to call yet.
    return !_batch || batchSubmittable();
}

void EntryDialogBase::toggleBatch()
{
    // This method is public, and without batch support the subclass has no batch input for
    // parseBatch() to use.
    if (!_form.hasBatch)
        return;
    _batch = !_batch;
    if (_batch) {
        if (_batchField->text().isEmpty()) {
            QStringList parts;
            // The key may be null and is then skipped, as are blank texts. Key "a" and value "1"
            // start the batch as "a 1"; a value alone starts it without a leading space.
            for (const TextFormField *field : std::initializer_list<const TextFormField *>{_key, _value}) {
                if (field && !field->text().trimmed().isEmpty())
                    parts.append(field->text().trimmed());
            }
            _batchField->setText(parts.join(QLatin1Char(' ')));
        }
        // Needed even when the text was kept from an earlier visit, since no change callback
        // reports it.
        parseBatch(_batchField->text());
    }
    refresh();
    // Asked for after refresh(), because setContent() may have put a new field in place of the old
    // one.
    setInitialFocus(_batch ? _batchField->field()->editor() : (_key ? _key : _value)->editor());
}

void EntryDialogBase::batchChanged(const QString &text)
{
    if (!_batch)
        return;
    parseBatch(text);
    refresh();
}

void EntryDialogBase::submit()
{
    // Enter in the value field also leads here, past the button's missing handler, so a batch with
    // issues is stopped at this point.
    if (!canSubmit())
        return;
    if (_batch) {
        answerBatch();
        return;
    }
    if (!_fields.validate())
        return;
    // The texts go out as typed, spaces included; trimming is up to whoever turns them into an
    // entry.
    answerSingle(_key ? std::optional<QString>(_key->text()) : std::nullopt, _value->text());
}

void EntryDialogBase::refresh()
{
    const AppLocalizations &texts = currentAppLocalizations();
    setTitle(_batch ? texts.batchAdd() : _form.title);
    if (_toggle)
        _toggle->setBatch(_batch, _batch ? texts.singleAdd() : texts.batchAdd());
    if (_batch)
        _batchField->setContent(batchContent(_batchField->text()));
    _single->setVisible(!_batch);
    _batchField->setVisible(_batch);
    _body->updateGeometry();
    // The button has a handler only while a submit would be accepted, so it follows each new
    // parse.
    if (canSubmit())
        _confirm->setOnPressed([this] { submit(); });
    else
        _confirm->setOnPressed({});
    updateGeometry();
}

std::optional<QString> checkListEntry(const ListEntryRequest &request, const QString &text)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QString name = texts.value();
    const ParsedInput<QString> parsed = parseListInput(text, {.maxLength = request.maxLength});
    // This parse is given only the length limit, so an issue is reported as a text that is too
    // long.
    if (!parsed.issues.isEmpty())
        return texts.maxLengthTip(name, request.maxLength);
    if (parsed.entries.isEmpty())
        return texts.emptyTip(name);
    if (parsed.entries.size() > 1)
        return texts.singleValueTip(name);
    const QString &item = parsed.entries.first();
    // Leaving an edited item unchanged is no duplicate. With items "a" and "b" and "a" being
    // edited, "a" passes and "b" is refused; when adding, both are refused.
    if (item != request.value && request.existing.contains(item))
        return texts.existsTip(name);
    if (request.itemValidator)
        return request.itemValidator(item);
    return std::nullopt;
}

EntryDialog<QString> *makeListEntryDialog(ListEntryRequest request)
{
    const AppLocalizations &texts = currentAppLocalizations();
    std::optional<BatchInput<QString>> batch;
    // Batch mode exists only for adding; when an item is edited, batch stays empty and the dialog
    // gets no toggle.
    if (!request.value) {
        // The callbacks run long after this function has returned, so they hold copies of what
        // they need rather than references to request.
        const ItemValidator itemValidator = request.itemValidator;
        const int maxLength = request.maxLength;
        const QSet<QString> existing(request.existing.begin(), request.existing.end());
        batch = BatchInput<QString>{
            .label = request.label,
            .tip = texts.batchListInputTip(),
            .parse =
                [existing, maxLength, itemValidator](const QString &text) {
                    // Stays empty without an item validator, so the parser gets no test to apply.
                    // Otherwise the sense is turned round: no message means valid.
                    EntryTest valid;
                    if (itemValidator)
                        valid = [itemValidator](const QString &item) { return !itemValidator(item); };
                    return parseListInput(text, {.existing = existing, .isValid = valid, .maxLength = maxLength});
                },
            .issueMessage =
                [maxLength, itemValidator](const InputIssue &issue) {
                    // An invalid value is explained by the item validator itself; other issues get
                    // the length message.
                    if (issue.kind == InputIssueKind::invalidValue && itemValidator)
                        return itemValidator(issue.raw).value_or(QString());
                    return currentAppLocalizations().maxLengthTip(currentAppLocalizations().value(), maxLength);
                }};
    }
    // Copied out before request is moved into the check below; reading it afterwards would find it
    // emptied.
    const std::optional<QString> edited = request.value;
    const int maxLength = request.maxLength;
    auto check = [request = std::move(request)](const std::optional<QString> &text) {
        return checkListEntry(request, text.value_or(QString()));
    };
    return new EntryDialog<QString>(
        {.title = edited ? texts.edit() : texts.add(),
         .valueField =
             Field{.label = texts.value(), .value = edited.value_or(QString()), .validator = FieldValidator(check)},
         .valueMaxLength = maxLength,
         .toEntry =
             [maxLength](const std::optional<QString> &, const QString &value) {
                 // The form's check has passed: the text holds one item.
                 const ParsedInput<QString> parsed = parseListInput(value, {.maxLength = maxLength});
                 // Takes the parsed item rather than the raw text, so that it matches what a batch
                 // would give; the trimmed text is the fallback if the parse yields none.
                 return parsed.entries.value(0, value.trimmed());
             },
         .batch = std::move(batch)});
}

QCoro::Task<std::optional<QStringList>> showListEntryDialog(QWidget *context, ListEntryRequest request)
{
    EntryDialog<QString> *dialog = makeListEntryDialog(std::move(request));
    // The dialog answers a QList<QString>, which in Qt 6 is the same type as QStringList.
    co_return co_await showCommonDialog<QStringList>(dialog, context);
}

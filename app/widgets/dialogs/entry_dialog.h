#pragma once

// The dialog that adds or edits one entry of a collection: a value, or a key
// and a value, in a small form; when adding, also a whole batch typed as
// lines. It answers a QList<T> (one entry, or the batch's new entries) and
// none when the barrier dismisses it; its one button is "Confirm".
//
//   auto *dialog = new EntryDialog<QString>({.title = texts.add(),
//                                            .valueField = Field{.label = texts.value()},
//                                            .valueMaxLength = 64,
//                                            .toEntry = [](auto, const QString &v) { return v.trimmed(); }});
//   std::optional<QList<QString>> added = co_await showCommonDialog<QList<QString>>(dialog, this);
//
// showListEntryDialog opens it for one text of a list with the rules lists
// share: one item per entry, no duplicates, a length limit and an optional
// item check.

#include "app/widgets/dialogs/entry_field_content.h"
#include "app/widgets/dialogs/dialog.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class Button;
class QWidget;

// What the form of an entry dialog needs to know, whatever its entries are.
struct EntryForm
{
    QString title;
    // No key field when absent.
    std::optional<Field> keyField;
    Field valueField;
    std::optional<int> keyMaxLength;
    int valueMaxLength = 0;
    // A key or value of blanks counts as empty (map entries, whose key and
    // value are trimmed before they are kept).
    bool blankIsEmpty = false;
    bool hasBatch = false;
};

class EntryDialogBase : public CommonDialog
{
public:
    [[nodiscard]] bool isBatch() const { return _batch; }
    void toggleBatch();
    // Batch mode needs a parse without problems and with something to add.
    [[nodiscard]] bool canSubmit() const;
    // Confirm: answers the batch, or validates the form and answers its entry.
    void submit();

    // Null without a key field.
    [[nodiscard]] TextFormField *keyField() const { return _key; }
    [[nodiscard]] TextFormField *valueField() const { return _value; }
    [[nodiscard]] BatchInputField *batchField() const { return _batchField; }
    // Null without batch mode.
    [[nodiscard]] BatchToggle *batchToggle() const { return _toggle; }
    [[nodiscard]] Button *confirmButton() const { return _confirm; }

    // The error text of one field of the form for `text`: the field's own
    // validator first, then the empty check with `name` ("Key", "Value").
    [[nodiscard]] static std::optional<QString> checkField(const Field &field, const QString &name, bool blankIsEmpty,
                                                           const QString &text);

protected:
    EntryDialogBase(EntryForm form, QWidget *parent);

    // The batch text was parsed again (batch mode only).
    virtual void parseBatch(const QString &text) = 0;
    [[nodiscard]] virtual bool batchSubmittable() const = 0;
    [[nodiscard]] virtual BatchInputField::Content batchContent(const QString &text) const = 0;
    virtual void answerBatch() = 0;
    virtual void answerSingle(const std::optional<QString> &key, const QString &value) = 0;

private:
    void batchChanged(const QString &text);
    void refresh();

    EntryForm _form;
    TextForm _fields;
    TextFormField *_key = nullptr;
    TextFormField *_value = nullptr;
    BatchInputField *_batchField = nullptr;
    BatchToggle *_toggle = nullptr;
    Button *_confirm = nullptr;
    QWidget *_single = nullptr;
    QWidget *_body = nullptr;
    bool _batch = false;
};

template <class T>
struct EntryDialogOptions
{
    QString title;
    std::optional<Field> keyField;
    Field valueField;
    std::optional<int> keyMaxLength;
    int valueMaxLength = 0;
    // The entry of the form's texts (the key none without a key field).
    std::function<T(const std::optional<QString> &key, const QString &value)> toEntry;
    // Allows batch mode.
    std::optional<BatchInput<T>> batch;
    bool blankIsEmpty = false;
};

template <class T>
class EntryDialog final : public EntryDialogBase
{
public:
    explicit EntryDialog(EntryDialogOptions<T> options, QWidget *parent = nullptr)
        : EntryDialogBase(EntryForm{.title = options.title,
                                    .keyField = options.keyField,
                                    .valueField = options.valueField,
                                    .keyMaxLength = options.keyMaxLength,
                                    .valueMaxLength = options.valueMaxLength,
                                    .blankIsEmpty = options.blankIsEmpty,
                                    .hasBatch = options.batch.has_value()},
                          parent)
        , _toEntry(std::move(options.toEntry))
        , _batchInput(std::move(options.batch))
    {
    }

    // The latest parse of the batch text; none before batch mode.
    [[nodiscard]] const std::optional<ParsedInput<T>> &parsed() const { return _parsed; }

protected:
    void parseBatch(const QString &text) override { _parsed = _batchInput->parse(text); }
    [[nodiscard]] bool batchSubmittable() const override
    {
        return _parsed && _parsed->issues.isEmpty() && !_parsed->entries.isEmpty();
    }
    [[nodiscard]] BatchInputField::Content batchContent(const QString &text) const override
    {
        return BatchInputField::contentOf(_batchInput->label, _batchInput->tip, text,
                                          BatchInputField::previewOf(*_batchInput, _parsed));
    }
    void answerBatch() override { popDialog(this, QList<T>(_parsed->entries)); }
    void answerSingle(const std::optional<QString> &key, const QString &value) override
    {
        popDialog(this, QList<T>{_toEntry(key, value)});
    }

private:
    std::function<T(const std::optional<QString> &, const QString &)> _toEntry;
    std::optional<BatchInput<T>> _batchInput;
    std::optional<ParsedInput<T>> _parsed;
};

// Checks an item of a list: an error text, or none.
using ItemValidator = std::function<std::optional<QString>(const QString &item)>;

struct ListEntryRequest
{
    // The list's items as they are now.
    QStringList existing;
    // The item being edited; none to add.
    std::optional<QString> value;
    // The character limit of one item.
    int maxLength = 0;
    // The list's title: the batch field's label.
    QString label;
    ItemValidator itemValidator;
};

// The single form's check of one item: the length limit, a blank entry, more
// than one item, an item the list holds already (other than the one being
// edited), then the item check.
[[nodiscard]] std::optional<QString> checkListEntry(const ListEntryRequest &request, const QString &text);

// The dialog of showListEntryDialog, for tests and callers that show it
// themselves.
[[nodiscard]] EntryDialog<QString> *makeListEntryDialog(ListEntryRequest request);

// Adds (batch mode allowed) or edits one item; answers the new items, none
// when dismissed. Items come back trimmed and unquoted as a batch would.
[[nodiscard]] QCoro::Task<std::optional<QStringList>> showListEntryDialog(QWidget *context, ListEntryRequest request);

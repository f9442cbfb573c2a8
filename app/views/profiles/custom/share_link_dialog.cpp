/*
 * Edits one share link in a text field and turns it back into a definition through the decode
 * function the caller passed in. Confirm runs submit, which closes at once for an unchanged link
 * and otherwise hands over to a static coroutine that awaits the decode, then closes with the
 * result or puts the failure under the field. The busy flag and the error text are the state these
 * steps share.
 */
#include "app/views/profiles/custom/share_link_dialog.h"

#include "app/foundation/text/common_print.h"
#include "app/l10n/l10n.h"
#include "app/views/profiles/custom/custom_forms_style.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/input.h"
#include "platform/cells/task.h"

#include <exception>

namespace {

// The field's label and hint name the format, the same in every language.
const QString kUriLabel = QStringLiteral("URI");
const QString kUriHint = QStringLiteral("vless://…");

} // namespace

ShareLinkDialog::ShareLinkDialog(QString link, ShareLinkDecode decode, QWidget *parent)
    : CommonDialog(parent)
    , _link(std::move(link))
    , _decode(std::move(decode))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _field = new TextFormField({.text = _link,
                                .label = kUriLabel,
                                .hint = kUriHint,
                                .minLines = kShareLinkLines,
                                .maxLines = kShareLinkLines,
                                .wrapAnywhere = true,
                                .focusOnOpen = true,
                                .validator = [this](const QString &) -> std::optional<QString> {
                                    // The text passed in is ignored: the validator reports the
                                    // stored error, so showError can show a decode failure just by
                                    // validating again.
                                    if (_error.isEmpty())
                                        return std::nullopt;
                                    return _error;
                                }},
                               nullptr, shareLinkInput);
    _confirm = dialogparts::textButton(texts.confirm(), {});
    // Installs the press handler, so the button has to exist by now.
    setBusy(false);
    setTitle(texts.quickEdit());
    setContent(_field);
    setInitialFocus(_field->editor());
    setActions({_confirm});
}

ShareLinkDialog::~ShareLinkDialog() = default;

void ShareLinkDialog::setBusy(bool busy)
{
    _busy = busy;
    // A decode that runs disables Confirm.
    if (busy)
        _confirm->setOnPressed({});
    else
        _confirm->setOnPressed([this] { cells::spawn(submit(), QStringLiteral("share link")); });
}

void ShareLinkDialog::showError(const QString &error)
{
    _error = error;
    _field->validate();
}

QCoro::Task<> ShareLinkDialog::submit()
{
    const QString text = _field->text().trimmed();
    if (text == _link) {
        popDialog(this);
        co_return;
    }
    // The button has no handler while busy, but submit is public and can be called directly, so a
    // second decode is turned away here too.
    if (_busy)
        co_return;
    setBusy(true);
    // Takes an earlier failure off the field before the new attempt.
    showError({});
    co_await decodeAndClose(QPointer<ShareLinkDialog>(this), _decode, text);
}

// Static, with its own copies of the function and the text, because the dialog may be deleted
// while the decode runs.
QCoro::Task<> ShareLinkDialog::decodeAndClose(QPointer<ShareLinkDialog> self, ShareLinkDecode decode, QString text)
{
    std::optional<JsonMap> definition;
    QString failure;
    try {
        definition = co_await decode(text);
    } catch (...) {
        failure = compactError(std::current_exception());
    }
    // The dialog may have been dismissed while the decode ran.
    if (!self)
        co_return;
    self->setBusy(false);
    if (definition)
        popDialog(self, *definition);
    else
        self->showError(failure);
}

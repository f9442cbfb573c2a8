/*
 * Builds the account form and turns its fields into one settings value when the user saves. The
 * settings passed in decide both the starting texts and whether removal is offered. Results leave
 * through the two intents, which run before the dialog is popped; the dialog itself stores
 * nothing.
 */
#include "app/views/backup_and_restore/webdav_form_dialog.h"

#include "app/icons/backup_glyphs.h"
#include "app/icons/profile_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/views/backup_and_restore/backup_and_restore_content.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/input.h"

#include "platform/ui/controls/vstack.h"

#include <vector>

// The initialisers move from `props`, so the body must read `_props` instead.
WebDAVFormDialog::WebDAVFormDialog(std::optional<DAVProps> props, WebDAVFormIntents intents, QWidget *parent)
    : CommonDialog(parent)
    , _props(std::move(props))
    , _intents(std::move(intents))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _address = new TextFormField({.text = _props ? _props->uri : QString(),
                                  .label = texts.address(),
                                  .helperText = texts.addressHelp(),
                                  .maxLength = kDavAddressMaxLength,
                                  .minLines = 1,
                                  .maxLines = 5,
                                  .wrapAnywhere = true,
                                  .action = FieldAction::next,
                                  .validator = &davAddressError,
                                  .leadingGlyph = &profileglyphs::link()});
    _account = new TextFormField({.text = _props ? _props->user : QString(),
                                  .label = texts.account(),
                                  .maxLength = kDavAccountMaxLength,
                                  .action = FieldAction::next,
                                  .validator = &davAccountError,
                                  .leadingGlyph = &backupglyphs::account()});
    // Submitting from this last field takes the same path as the Save button, validation included.
    _password = new SecretTextFormField({.text = _props ? _props->password : QString(),
                                         .label = texts.password(),
                                         .maxLength = kDavPasswordMaxLength,
                                         .validator = &davPasswordError,
                                         .onSubmitted = [this](const QString &) { submit(); },
                                         .leadingGlyph = &backupglyphs::password()});
    // submit() relies on this form alone for its checks, so a field added to the dialog must be
    // registered here too.
    _form.add(_address);
    _form.add(_account);
    _form.add(_password);

    auto *column = new ui::VStack(nullptr, {.spacing = 16});
    column->add(_address);
    column->add(_account);
    column->add(_password);

    std::vector<QWidget *> actions;
    // Without settings there is nothing to remove, and `_delete` stays null.
    if (_props) {
        _delete = dialogparts::textButton(texts.delete_(), [this] { remove(); });
        actions.push_back(_delete);
    }
    _save = dialogparts::textButton(texts.save(), [this] { submit(); });
    actions.push_back(_save);

    setTitle(texts.webDAVConfiguration());
    setContent(column);
    setInitialFocus(_address->editor());
    setActions(actions);
}

void WebDAVFormDialog::submit()
{
    if (!_form.validate())
        return;
    DAVProps next;
    next.uri = _address->text();
    next.user = _account->text();
    next.password = _password->text();
    // The form has no field for the file name, so it is carried over from the old settings;
    // otherwise saving a new password would lose a name the user had chosen.
    next.fileName = _props ? _props->fileName : defaultBackupFileName();
    // An empty std::function throws when called, so a caller may leave an intent unset and the
    // dialog still closes.
    if (_intents.saved)
        _intents.saved(next);
    popDialog(this);
}

void WebDAVFormDialog::remove()
{
    if (_intents.deleted)
        _intents.deleted();
    popDialog(this);
}

/*
 * Builds the options form of one rule provider and turns its input into an edited copy. The
 * constructor fills the fields from the provider and registers each with the form; confirm()
 * checks that form and closes the dialog with the result. A local provider gets no URL field, and
 * its null pointer later decides what submitting the name does and which URL is handed back.
 */
#include "app/views/config/providers/rule_provider_dialog.h"

#include "app/l10n/l10n.h"
#include "app/views/config/providers/rule_providers_content.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/dialogs/dialog_parts.h"
#include "app/widgets/inputs/input.h"

#include "platform/ui/controls/vstack.h"

namespace ruleproviders {

namespace {

constexpr int kOptionsLabelLimit = 64;
constexpr int kOptionsFieldGap = 16;

} // namespace

RuleProviderDialog::RuleProviderDialog(ClashProvider provider, QSet<QString> taken, QWidget *parent)
    : CommonDialog(parent)
    , _provider(std::move(provider))
    , _taken(std::move(taken))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new ui::VStack(nullptr, {.spacing = kOptionsFieldGap});
    _name = new TextFormField({.text = _provider.label,
                               .label = texts.name(),
                               .maxLength = kOptionsLabelLimit,
                               .action = _provider.isRemote() ? FieldAction::next : FieldAction::done,
                               .validator =
                                   [this](const QString &text) {
                                       // The texts are fetched at each check instead of captured.
                                       // Passing false makes an empty name an error.
                                       return validateLabel(text, _taken, false, currentAppLocalizations());
                                   },
                               .onSubmitted = [this](const QString &) {
                                   // Read when the name is submitted, not when the lambda is
                                   // built, since _url is set further down. With a URL field
                                   // present, submitting the name must not close the dialog.
                                   if (!_url)
                                       confirm();
                               }});
    column->add(_name);
    _form.add(_name);
    if (_provider.isRemote()) {
        _url = new TextFormField(
            {.text = _provider.url,
             .label = texts.url(),
             .validator = [](const QString &text) { return validateProviderUrl(text, currentAppLocalizations()); },
             .onSubmitted = [this](const QString &) { confirm(); }});
        column->add(_url);
        _form.add(_url);
    }
    Button *cancel = dialogparts::textButton(texts.cancel(), [this] { popDialog(this); });
    _confirm = dialogparts::textButton(texts.confirm(), [this] { confirm(); });
    setTitle(texts.options());
    setContent(column);
    setInitialFocus(_name->editor());
    setActions({cancel, _confirm});
}

void RuleProviderDialog::confirm()
{
    if (!_form.validate())
        return;
    const QString label = _name->text().trimmed();
    // A local provider has no URL field and stays local.
    const QString url = _url ? _url->text().trimmed() : QString();
    // Only label and url change in the copy, so the id still points at the same stored provider.
    // Storing the copy is left to the caller.
    popDialog(this, _provider.copyWith([&](ClashProvider &p) {
        p.label = label;
        p.url = url;
    }));
}

} // namespace ruleproviders

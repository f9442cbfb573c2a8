#pragma once

// The options of one rule provider: its name and, for a remote one, its
// URL. Confirm checks both and closes with the provider carrying the
// trimmed name and URL (id, behaviour, format and order kept); Cancel or a
// dismissal closes with nothing.
//
//   const std::optional<ClashProvider> changed =
//       co_await showCommonDialog<ClashProvider>(new RuleProviderDialog(provider, otherLabels), this);

#include "app/models/rule_provider.h"
#include "app/widgets/dialogs/dialog.h"

#include <QSet>

class Button;
class TextFormField;

namespace ruleproviders {

class RuleProviderDialog final : public CommonDialog
{
public:
    // `taken`: the labels of every other stored rule provider.
    RuleProviderDialog(ClashProvider provider, QSet<QString> taken, QWidget *parent = nullptr);

    [[nodiscard]] TextFormField *nameField() const { return _name; }
    // Null for a local provider.
    [[nodiscard]] TextFormField *urlField() const { return _url; }
    [[nodiscard]] Button *confirmButton() const { return _confirm; }

    // Validates; closes with the changed provider when both rules pass.
    void confirm();

private:
    ClashProvider _provider;
    QSet<QString> _taken;
    TextFormField *_name = nullptr;
    TextFormField *_url = nullptr;
    TextForm _form;
    Button *_confirm = nullptr;
};

} // namespace ruleproviders

#pragma once

// The WebDAV account form: address, account and password, checked when the
// user saves. Save hands on the new settings (the address as typed, the
// file name of the settings it was opened with or the default) and closes;
// Delete, shown only over existing settings, hands on the removal at once
// and closes. Any other close hands on nothing.

#include "app/models/dav_props.h"
#include "app/widgets/dialogs/dialog.h"

#include <functional>
#include <optional>

class Button;
class SecretTextFormField;
class TextFormField;

struct WebDAVFormIntents
{
    std::function<void(const DAVProps &props)> saved;
    std::function<void()> deleted;
};

class WebDAVFormDialog final : public CommonDialog
{
public:
    WebDAVFormDialog(std::optional<DAVProps> props, WebDAVFormIntents intents, QWidget *parent = nullptr);

    [[nodiscard]] TextFormField *addressField() const { return _address; }
    [[nodiscard]] TextFormField *accountField() const { return _account; }
    [[nodiscard]] SecretTextFormField *passwordField() const { return _password; }
    // None when opened without settings.
    [[nodiscard]] Button *deleteButton() const { return _delete; }
    [[nodiscard]] Button *saveButton() const { return _save; }

    // Checks every field; when all pass, hands the settings on and closes.
    void submit();
    void remove();

private:
    std::optional<DAVProps> _props;
    WebDAVFormIntents _intents;
    TextFormField *_address;
    TextFormField *_account;
    SecretTextFormField *_password;
    TextForm _form;
    Button *_delete = nullptr;
    Button *_save;
};

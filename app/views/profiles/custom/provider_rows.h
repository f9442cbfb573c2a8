#pragma once

// The rows of the "External resources" page of a custom profile, plain
// content in and intents out.
//
// - ProxyProviderItem: the provider's name (one line, its full text as a
//   tooltip), its profile's last update under it, and "Edit" at its end; a
//   tap on the row or on Edit asks for the options form. A missing provider
//   is drawn in the error colour with a tip button in place of Edit and
//   takes no taps.
// - RuleProviderItem: the name and when the provider's file last changed,
//   once known; a missing rule set is drawn in the error colour with a tip
//   button. It takes no taps.
//
// - ProviderOptionRow: one option of a proxy provider's options form: the
//   remove button, the label, and at its end a borderless field (text, or
//   digits with a unit), a switch, or the IP version's word with a chevron.
//   A tap on a switch row toggles it; on the IP version row it asks for the
//   sheet.
//
//   auto *row = new ProxyProviderItem([this, name] { edit(name); });
//   row->setContent(proxyProviderRowContent(ref, profileId, name));

#include "app/enum/ui_enums.h"
#include "app/views/profiles/custom/custom_providers_content.h"
#include "app/views/profiles/custom/provider_options_content.h"

#include "app/widgets/lists/entry_row.h"
#include "platform/ui/controls/view.h"

#include <functional>

class Button;
class CommonToggle;
class EntryButton;
class FormRow;
class OptionTextField;
class InfoMessageButton;
class LastUpdateTimeText;
class TooltipText;

class ProxyProviderItem final : public EntryRow
{
public:
    explicit ProxyProviderItem(std::function<void()> onEdit, QWidget *parent = nullptr);

    void setContent(const customproviders::ProxyProviderRowContent &content);
    [[nodiscard]] const customproviders::ProxyProviderRowContent &content() const { return _content; }

    // The row's tap and Edit's press: the options form, unless missing.
    void edit();

    [[nodiscard]] TooltipText *title() const { return _title; }
    [[nodiscard]] LastUpdateTimeText *lastUpdate() const { return _lastUpdate; }
    [[nodiscard]] Button *editButton() const { return _edit; }
    [[nodiscard]] InfoMessageButton *tip() const { return _tip; }

private:
    std::function<void()> _onEdit;
    customproviders::ProxyProviderRowContent _content;
    bool _set = false;
    TooltipText *_title;
    LastUpdateTimeText *_lastUpdate;
    Button *_edit;
    InfoMessageButton *_tip;
};

class RuleProviderItem final : public EntryRow
{
public:
    explicit RuleProviderItem(QWidget *parent = nullptr);

    void setContent(const customproviders::RuleProviderRowContent &content);
    [[nodiscard]] const customproviders::RuleProviderRowContent &content() const { return _content; }

    [[nodiscard]] TooltipText *title() const { return _title; }
    [[nodiscard]] LastUpdateTimeText *lastModified() const { return _lastModified; }
    [[nodiscard]] InfoMessageButton *tip() const { return _tip; }

private:
    customproviders::RuleProviderRowContent _content;
    bool _set = false;
    TooltipText *_title;
    LastUpdateTimeText *_lastModified;
    InfoMessageButton *_tip;
};

struct ProviderOptionRowIntents
{
    std::function<void()> onRemove;
    // Text and number rows: the kept text of each edit.
    std::function<void(const QString &)> onText;
    // Switch rows: the tap of the switch or of the row.
    std::function<void()> onToggle;
    // The IP version row's tap.
    std::function<void()> onChoose;
};

class ProviderOptionRow final : public ui::View
{
public:
    ProviderOptionRow(const provideroptions::OptionRowContent &content, ProviderOptionRowIntents intents,
                      QWidget *parent = nullptr);

    void setContent(const provideroptions::OptionRowContent &content);
    [[nodiscard]] const provideroptions::OptionRowContent &content() const { return _content; }

    [[nodiscard]] FormRow *row() const { return _row; }
    [[nodiscard]] EntryButton *removeButton() const { return _remove; }
    // Null unless the row is of that kind.
    [[nodiscard]] OptionTextField *field() const { return _field; }
    [[nodiscard]] CommonToggle *toggle() const { return _toggle; }
    [[nodiscard]] TooltipText *word() const { return _word; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    provideroptions::OptionRowContent _content;
    ProviderOptionRowIntents _intents;
    FormRow *_row;
    EntryButton *_remove;
    OptionTextField *_field = nullptr;
    CommonToggle *_toggle = nullptr;
    TooltipText *_word = nullptr;
};

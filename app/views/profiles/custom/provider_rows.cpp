/*
 * Builds each row's child widgets once, then keeps them in step with plain content structs and
 * reports presses through callbacks. The two provider rows start without content and fill in on
 * the first setContent; the option row gets its content in the constructor, which also fixes the
 * control at its end. Each setContent drops content equal to the last and passes the rest on to
 * the children. A press changes nothing in the stored content: the owner acts on the callback and
 * hands in new content.
 */
#include "app/views/profiles/custom/provider_rows.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/icons/form_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/inputs/option_text_field.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/cards/card.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/text/text.h"

using customproviders::ProxyProviderRowContent;
using customproviders::RuleProviderRowContent;
using provideroptions::OptionRowContent;
using provideroptions::OptionRowKind;

namespace {

TooltipTextContent titleOf(const QString &name)
{
    return {.text = name, .style = std::nullopt, .maxLines = 1, .overflow = TextOverflow::ellipsis};
}

} // namespace

// The base is built before the members, so its tap handler captures only this and reaches _onEdit
// through edit() at press time.
ProxyProviderItem::ProxyProviderItem(std::function<void()> onEdit, QWidget *parent)
    : EntryRow({.onTap = [this] { edit(); }}, EntryPlace::own, parent)
    , _onEdit(std::move(onEdit))
    , _title(new TooltipText(titleOf(QString())))
    , _lastUpdate(new LastUpdateTimeText)
    , _edit(new Button(ButtonKind::icon))
    , _tip(new InfoMessageButton)
{
    // Edit and the tip share the row's end; one shows at a time.
    setParts({.title = _title, .detail = _lastUpdate, .trailing = endOf({_edit, _tip}, 0, Qt::AlignVCenter)});
    _edit->setIcon(formglyphs::edit());
    _edit->setTooltip(currentAppLocalizations().edit());
    _edit->setOnPressed([this] { edit(); });
    _lastUpdate->hide();
    _tip->hide();
}

void ProxyProviderItem::setContent(const ProxyProviderRowContent &content)
{
    // _set tells "nothing applied yet" from "same as before". Without it, a first content equal to
    // a default-built one would be skipped and the children would keep their constructor state.
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _title->setContent(titleOf(content.name));
    // A missing provider shows no date even when its content has one: missing = true with a
    // lastUpdate gives dated = false, and the text gets nullopt.
    const bool dated = !content.missing && content.lastUpdate.has_value();
    _lastUpdate->setContent({.lastUpdate = dated ? content.lastUpdate : std::nullopt});
    _lastUpdate->setVisible(dated);
    _edit->setVisible(!content.missing);
    _tip->setMessage(content.missing ? currentAppLocalizations().invalidProxyProvider(content.name) : QString());
    _tip->setVisible(content.missing);
    // A missing provider has no options to edit: no press, no feedback.
    setEntry({.name = content.name,
              .position = entry().position,
              .invalid = content.missing,
              .tappable = !content.missing});
    updateGeometry();
}

void ProxyProviderItem::edit()
{
    // edit() is public and can be called before any content is set; _set stops that case, and an
    // empty _onEdit makes a press do nothing.
    if (_set && !_content.missing && _onEdit)
        _onEdit();
}

RuleProviderItem::RuleProviderItem(QWidget *parent)
    : EntryRow({}, EntryPlace::own, parent)
    , _title(new TooltipText(titleOf(QString())))
    , _lastModified(new LastUpdateTimeText)
    , _tip(new InfoMessageButton)
{
    // Set before any content arrives, so the row is not tappable even while it is still empty.
    setEntry({.tappable = false});
    setParts({.title = _title, .detail = _lastModified, .trailing = endOf({_tip}, 0, Qt::AlignVCenter)});
    _lastModified->hide();
    _tip->hide();
}

void RuleProviderItem::setContent(const RuleProviderRowContent &content)
{
    if (_set && content == _content)
        return;
    _set = true;
    _content = content;
    _title->setContent(titleOf(content.name));
    _lastModified->setContent({.lastUpdate = content.lastModified});
    // The date depends only on lastModified having a value, so a missing rule set that has one
    // shows both date and tip.
    _lastModified->setVisible(content.lastModified.has_value());
    _tip->setMessage(content.missing ? currentAppLocalizations().invalidRuleSet(content.name) : QString());
    _tip->setVisible(content.missing);
    // setEntry takes a whole entry, so the current position is read back and passed along; leaving
    // it out would put the default in its place.
    setEntry({.name = content.name, .position = entry().position, .invalid = content.missing, .tappable = false});
    updateGeometry();
}

// The kind decides which one of _field, _toggle and _word is made; the other two stay null.
// setContent goes by those null checks and does not look at the kind, so content of another kind
// needs a new row.
ProviderOptionRow::ProviderOptionRow(const OptionRowContent &content, ProviderOptionRowIntents intents, QWidget *parent)
    : ui::View(parent)
    , _content(content)
    , _intents(std::move(intents))
    , _row(new FormRow({.title = content.label}, this))
    , _remove(new EntryButton(false, [this] {
        if (_intents.onRemove)
            _intents.onRemove();
    }))
{
    _row->setLeading(_remove);
    switch (content.kind) {
    case OptionRowKind::text:
    case OptionRowKind::number: {
        _field = new OptionTextField(
            {.hint = currentAppLocalizations().optional(),
             .inputRules = content.digitsOnly ? TextInputLimits::digitsOnly(content.maxLength)
                                              : TextInputLimits::limit(content.maxLength),
             .unit = content.unit,
             .accessibleName = content.label,
             .onChanged =
                 [this](const QString &text) {
                     if (_intents.onText)
                         _intents.onText(text);
                 }});
        _field->setText(content.text);
        _row->setTrailing(_field);
        _row->setOnPressed([this] { _field->setFocus(Qt::MouseFocusReason); });
        break;
    }
    case OptionRowKind::toggle: {
        // The switch and the row share this handler. onToggle carries no value, so the switch's
        // bool is dropped and the owner works out the new state.
        const auto toggle = [this] {
            if (_intents.onToggle)
                _intents.onToggle();
        };
        _toggle = new CommonToggle(ToggleKind::switchToggle, content.on, [toggle](bool) { toggle(); });
        _toggle->setAccessibleName(content.label);
        _row->setTrailing(_toggle);
        _row->setOnPressed(toggle);
        break;
    }
    case OptionRowKind::choice: {
        _word = FormRow::trailingText(content.text);
        _row->setTrailing(EntryRow::endOf({_word, new DisclosureIndicator}, 0, Qt::AlignVCenter));
        _row->setOnPressed([this] {
            if (_intents.onChoose)
                _intents.onChoose();
        });
        break;
    }
    }
    setAccessibleName(content.label);
}

void ProviderOptionRow::setContent(const OptionRowContent &content)
{
    if (content == _content)
        return;
    _content = content;
    _row->setContent({.title = content.label});
    if (_field)
        _field->setText(content.text);
    if (_toggle)
        _toggle->setValue(content.on);
    if (_word)
        _word->setContent(titleOf(content.text));
    updateGeometry();
}

int ProviderOptionRow::heightForWidth(int width) const
{
    return _row->heightForWidth(width);
}

QSize ProviderOptionRow::sizeHint() const
{
    return _row->sizeHint();
}

void ProviderOptionRow::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    // The row is a plain child with no layout around it, so it is sized by hand to fill the view;
    // the size methods above can then simply pass on its answers.
    _row->setGeometry(rect());
}

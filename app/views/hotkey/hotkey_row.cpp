/*
 * Keeps the row's widgets in step with its content in two grades. A change of the caps, or of
 * being bound at all, builds the parts anew; a new label or failure only updates the parts that
 * stand. What the last build used is remembered apart from the content shown, and comparing the
 * two picks the grade. The language callback reads the part pointers at the time it runs, so it
 * serves rebuilt parts as well.
 */
#include "app/views/hotkey/hotkey_row.h"

#include "app/icons/glyph_icon.h"
#include "app/icons/hotkey_glyphs.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/popups/tooltip.h"

#include "platform/ui/look/colors.h"
#include "platform/ui/look/look_styles.h"

HotKeyRow::HotKeyRow(HotKeyRowContent content, HotKeyRowIntents intents, QWidget *parent)
    : EntryRow({.onTap = intents.onTap}, EntryPlace::section, parent)
    , _intents(std::move(intents))
{
    // Has to come before `onTexts`, whose callback uses `_subtitle` without a null check. This
    // first call builds even when the content equals the default one, because `_built` is still
    // false.
    setContent(content);
    onTexts([this] {
        const AppLocalizations &texts = currentAppLocalizations();
        _subtitle->setText(texts.hotkeyUnavailable());
        if (_notSet)
            _notSet->setText(texts.hotkeyNotSet());
        if (_remove)
            _remove->setTooltip(texts.remove());
    });
}

KeyCapsContent HotKeyRow::capsContent() const
{
    return {.parts = _content.caps, .error = _content.failure.has_value(), .accessibleText = _content.combination};
}

void HotKeyRow::build()
{
    const AppLocalizations &texts = currentAppLocalizations();
    _title = new RowText(_content.label, &BuildContextExtension::listTitleStyle, 2);
    _subtitle = new RowText(texts.hotkeyUnavailable(), [](const ui::ThemeContext &theme) {
        return BuildContextExtension::listSubtitleStyle(theme).withColor(ui::toQColor(theme.colorScheme.error));
    });
    _failureTip = new Tooltip(_subtitle);

    // The end holds either the caps with Remove or "Not set": the row's end
    // part keeps the size it was built with, so a change of what it holds
    // builds the row anew.
    _notSet = nullptr;
    // The pointers double as the record of which end the row has: the trailing choice, the texts
    // callback and `setContent` test them for null, so none may outlast its build.
    _caps = nullptr;
    _remove = nullptr;
    if (_content.isBound()) {
        _caps = new KeyCaps(capsContent(), smallKeyCaps);
        _remove = new Button(ButtonKind::icon);
        _remove->setIcon(kitglyphs::close());
        _remove->setTooltip(texts.remove());
        _remove->setOnPressed([this] {
            if (_intents.onRemove)
                _intents.onRemove();
        });
    } else {
        _notSet = new RowText(texts.hotkeyNotSet(), [](const ui::ThemeContext &theme) {
            return theme.textTheme.bodyMedium.withColor(ui::toQColor(theme.colorScheme.onSurfaceVariant));
        }, 1);
    }
    QWidget *trailing = _caps ? endOf({_caps, _remove}, 4) : endOf({_notSet}, 4);

    setParts({.title = _title,
              .detail = _subtitle,
              .leading = new GlyphIcon(nullptr, hotkeyglyphs::of(_content.action)),
              .trailing = trailing});
    _built = true;
    _builtBound = _content.isBound();
    _builtCaps = _content.caps;
}

void HotKeyRow::setContent(const HotKeyRowContent &content)
{
    if (_built && content == _content)
        return;
    _content = content;
    // Caps going from A to B build anew; the same caps with a new failure keep their widgets and
    // get the error through `capsContent` below.
    if (!_built || _builtBound != _content.isBound() || _builtCaps != _content.caps)
        build();
    _title->setText(_content.label);
    _subtitle->setVisible(_content.failure.has_value());
    _failureTip->setMessage(_content.failure.value_or(QString()));
    if (_caps)
        _caps->setContent(capsContent());
    // No description of its own: a reader hears the failure or "Not set"
    // as the row shows them.
    setEntry({.name = _content.label});
    updateGeometry();
}

/*
 * Turns hot key bindings and physical key events into plain values for the page and the recorder
 * dialog. The row and page functions watch providers through the given Ref. In
 * HotKeyRecorderState, keyDown and keyUp update the set of held keys, derive the shown modifiers
 * and key, and report whether those changed. content() then works out the box, the status and the
 * permitted buttons from that state and the bindings passed in.
 */
#include "app/views/hotkey/hotkey_content.h"

#include "app/enum/enum_labels.h"
#include "app/l10n/l10n.h"
#include "app/providers/app_state_cells.h"
#include "app/providers/settings_cells.h"
#include "app/providers/state/run_state.h"

#include "platform/cells/ref.h"

QList<HotKeySection> hotKeySections()
{
    const AppLocalizations &texts = currentAppLocalizations();
    return {
        {HotKeySectionId::general, texts.general(), {HotAction::view, HotAction::start, HotAction::exit}},
        {HotKeySectionId::outboundMode,
         texts.outboundMode(),
         {HotAction::mode, HotAction::ruleMode, HotAction::globalMode, HotAction::directMode}},
        {HotKeySectionId::network, texts.network(), {HotAction::proxy, HotAction::tun, HotAction::copyEnv}},
        {HotKeySectionId::proxies, texts.proxies(), {HotAction::delayTest, HotAction::updateProfiles}},
    };
}

HotKeyRowContent hotKeyRowContent(cells::Ref &ref, HotAction action, const ShortcutLabels &labels)
{
    const HotKeyAction binding = ref.watch(getHotKeyActionProvider(action));
    // The selector reduces the failures to this action's message, or none, so the row's value does
    // not depend on the other actions' entries.
    const auto failures = ref.watch(hotKeyFailuresProvider.select(
        [action](const OrderedMap<HotAction, QString> &all) -> std::optional<QString> {
            if (const QString *message = all.find(action))
                return *message;
            return std::nullopt;
        }));
    HotKeyRowContent content{.action = action, .label = label(action), .failure = failures};
    if (binding.key) {
        content.caps = labels.parts(binding.modifiers, quint32(*binding.key));
        content.combination = ShortcutLabels(false).text(binding.modifiers, quint32(*binding.key));
    }
    return content;
}

HotKeyPageContent hotKeyPageContent(cells::Ref &ref)
{
    return {.bindings = ref.watch(hotKeyActionsProvider)};
}

HotKeyRecorderState::HotKeyRecorderState(HotKeyAction binding)
    : _binding(std::move(binding))
{
}

OrderedSet<KeyboardModifier> HotKeyRecorderState::heldModifiers(std::optional<quint32> except) const
{
    // The set is filled in this order, not in the order of pressing, so alt then control gives the
    // same result as control then alt.
    static constexpr KeyboardModifier order[] = {KeyboardModifier::alt,  KeyboardModifier::capsLock,
                                                 KeyboardModifier::control, KeyboardModifier::fn,
                                                 KeyboardModifier::meta, KeyboardModifier::shift};
    OrderedSet<KeyboardModifier> held;
    for (const KeyboardModifier modifier : order) {
        const QList<quint32> keys = physicalKeys(modifier);
        if (except && keys.contains(*except))
            continue;
        for (const quint32 key : keys) {
            if (_held.contains(key)) {
                held.insert(modifier);
                break;
            }
        }
    }
    return held;
}

HotKeyRecorderState::Outcome HotKeyRecorderState::keyDown(quint32 usage)
{
    _held.insert(usage);
    const auto before = std::pair(_modifiers, _key);
    // A modifier press drops a captured key and starts again from what is held. After Control and
    // H, pressing Shift with Control still down shows Control and Shift without a key.
    if (isModifierKey(usage)) {
        _key.reset();
        _modifiers = heldModifiers();
    } else {
        // The pressed key is excluded so that it cannot count as its own modifier. Escape closes
        // just when no modifier is held; with Control down it is captured like another key.
        const OrderedSet<KeyboardModifier> held = heldModifiers(usage);
        if (usage == escapeUsage && held.isEmpty())
            return Outcome::close;
        _modifiers = held;
        _key = usage;
    }
    // An auto-repeat of the captured key with the same modifiers gives an equal pair, so the
    // caller need not redraw.
    return before == std::pair(_modifiers, _key) ? Outcome::unchanged : Outcome::changed;
}

HotKeyRecorderState::Outcome HotKeyRecorderState::keyUp(quint32 usage)
{
    _held.remove(usage);
    // Releasing the keys of a combination keeps it shown.
    if (!isModifierKey(usage) || _key)
        return Outcome::unchanged;
    // With no key captured, the display follows the keys still down: releasing Alt from Control
    // and Alt leaves Control.
    const OrderedSet<KeyboardModifier> held = heldModifiers();
    if (held == _modifiers)
        return Outcome::unchanged;
    _modifiers = held;
    return Outcome::changed;
}

void HotKeyRecorderState::clearHeld()
{
    // _modifiers and _key stay, so what the box shows remains; the next key press derives its
    // modifiers from the emptied set.
    _held.clear();
}

bool HotKeyRecorderState::isValid() const
{
    return isValidHotKey(_modifiers, _key ? std::optional<qint64>(*_key) : std::nullopt);
}

HotKeyAction HotKeyRecorderState::pending() const
{
    return _binding.copyWith([this](HotKeyAction &b) {
        b.key = _key ? std::optional<qint64>(*_key) : std::nullopt;
        b.modifiers = _modifiers;
    });
}

HotKeyRecorderContent HotKeyRecorderState::content(const QList<HotKeyAction> &list,
                                                   const ShortcutLabels &labels) const
{
    const AppLocalizations &texts = currentAppLocalizations();
    const ShortcutLabels words(false);
    HotKeyRecorderContent content{.title = label(_binding.action)};
    for (const HotKeyAction &entry : list) {
        if (entry.action == _binding.action && entry.key)
            content.canRemove = true;
    }
    if (_key) {
        content.box = HotKeyBoxKind::captured;
        content.caps = labels.parts(_modifiers, *_key);
        content.boxText = words.text(_modifiers, *_key);
    } else if (!_modifiers.isEmpty()) {
        content.box = HotKeyBoxKind::held;
        content.caps = labels.modifierParts(_modifiers);
        content.boxText = words.modifierParts(_modifiers).join(u'+');
    } else {
        content.boxText = texts.pressKeyboard();
    }
    const bool valid = isValid();
    // Modifiers alone are not an error; the error look needs a captured key.
    content.invalid = _key && !valid;
    content.canSave = valid;
    if (content.invalid) {
        content.statusKind = HotKeyStatusKind::needsModifier;
        const QStringList needed = labels.modifierParts(
            {KeyboardModifier::control, KeyboardModifier::alt, KeyboardModifier::shift, KeyboardModifier::meta});
        content.status = texts.hotkeyNeedsModifier(needed.join(u' '));
    } else if (valid) {
        // A conflict adds a status but leaves canSave true, so the combination can still be saved.
        if (const std::optional<HotKeyAction> conflict = conflictOf(list, pending())) {
            content.statusKind = HotKeyStatusKind::conflict;
            content.status = texts.hotkeyConflictWith(label(conflict->action));
        }
    }
    return content;
}

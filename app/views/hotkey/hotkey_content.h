#pragma once

// What the hot keys page and its recorder show: the sections, one row per
// action, and the recorder's own state fed by physical key events (the
// list's rules are in hot_key_bindings.h).

#include "app/common/input/hot_key_bindings.h"
#include "app/common/input/shortcut_labels.h"
#include "app/enum/key_enums.h"
#include "app/models/hot_key_action.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace cells {
class Ref;
} // namespace cells

enum class HotKeySectionId { general, outboundMode, network, proxies };

struct HotKeySection
{
    HotKeySectionId id = HotKeySectionId::general;
    QString title;
    QList<HotAction> actions;

    friend bool operator==(const HotKeySection &, const HotKeySection &) = default;
};

// The four sections in page order, titled in the current language.
[[nodiscard]] QList<HotKeySection> hotKeySections();

// One action's row.
struct HotKeyRowContent
{
    HotAction action = HotAction::start;
    QString label;
    // The key caps of the binding; empty while unbound.
    QStringList caps;
    // The binding's combination in words ("Ctrl+Alt+H"), for the
    // accessibility tree; empty while unbound.
    QString combination;
    // The registration failure of the binding; none when it is registered.
    std::optional<QString> failure;

    [[nodiscard]] bool isBound() const { return !caps.isEmpty(); }
    friend bool operator==(const HotKeyRowContent &, const HotKeyRowContent &) = default;
};

[[nodiscard]] HotKeyRowContent hotKeyRowContent(cells::Ref &ref, HotAction action,
                                                const ShortcutLabels &labels = ShortcutLabels());

// What the page keeps for its recorder: the bindings now.
struct HotKeyPageContent
{
    QList<HotKeyAction> bindings;

    friend bool operator==(const HotKeyPageContent &, const HotKeyPageContent &) = default;
};

[[nodiscard]] HotKeyPageContent hotKeyPageContent(cells::Ref &ref);

// What the capture box shows.
enum class HotKeyBoxKind {
    // "Press a key combination".
    prompt,
    // The held modifiers' caps and the ghost cap.
    held,
    // The captured combination's caps.
    captured,
};

enum class HotKeyStatusKind { none, needsModifier, conflict };

struct HotKeyRecorderContent
{
    QString title;
    HotKeyBoxKind box = HotKeyBoxKind::prompt;
    QStringList caps;
    // The caps in words, or the prompt.
    QString boxText;
    // A key is captured and the combination is not valid: the error look.
    bool invalid = false;
    HotKeyStatusKind statusKind = HotKeyStatusKind::none;
    QString status;
    bool canSave = false;
    // The action is bound now.
    bool canRemove = false;

    friend bool operator==(const HotKeyRecorderContent &, const HotKeyRecorderContent &) = default;
};

// The recorder's state: the physical keys held now (kept here, the platform
// tells none), and the captured modifiers and key.
class HotKeyRecorderState
{
public:
    enum class Outcome {
        // Nothing the box shows changed.
        unchanged,
        changed,
        // A lone Escape: close without change.
        close,
    };

    explicit HotKeyRecorderState(HotKeyAction binding);

    // A key down, or its auto-repeat.
    Outcome keyDown(quint32 usage);
    Outcome keyUp(quint32 usage);
    // The window lost focus: no key counts as held any more.
    void clearHeld();

    // The modifiers whose physical keys are held, tested in the order alt,
    // caps lock, control, fn, meta, shift; a modifier one of whose keys is
    // `except` is left out.
    [[nodiscard]] OrderedSet<KeyboardModifier> heldModifiers(std::optional<quint32> except = std::nullopt) const;
    [[nodiscard]] const OrderedSet<KeyboardModifier> &modifiers() const { return _modifiers; }
    [[nodiscard]] std::optional<quint32> key() const { return _key; }
    [[nodiscard]] bool isValid() const;
    // The action's binding with the captured key and modifiers.
    [[nodiscard]] HotKeyAction pending() const;
    [[nodiscard]] const HotKeyAction &binding() const { return _binding; }

    // The dialog's content against the bindings now.
    [[nodiscard]] HotKeyRecorderContent content(const QList<HotKeyAction> &list,
                                                const ShortcutLabels &labels = ShortcutLabels()) const;

    // Escape, which closes the recorder when pressed alone.
    static constexpr quint32 escapeUsage = 458793;

private:
    HotKeyAction _binding;
    QSet<quint32> _held;
    OrderedSet<KeyboardModifier> _modifiers;
    std::optional<quint32> _key;
};

/*
 * Turns stored hot keys, a modifier set plus a HID usage, into display text, and maps usages to Qt
 * keys and back. Keys with a name of their own sit in flat tables, while letters, digits and
 * function keys are computed from ranges of consecutive usages. The label methods share one
 * switch, _macGlyphs, which picks symbols or words. Both directions of the Qt mapping read the
 * same two tables, so a key added there works both ways, but its label has to be added separately.
 */
#include "app/common/input/shortcut_labels.h"

#include <array>
#include <utility>

namespace {

constexpr quint32 hidKeyboard(quint16 usage)
{
    return hidUsage(0x07, usage);
}

// Media transport keys live on the HID consumer page, so their numbers may coincide with
// keyboard-page ones without clashing.
constexpr quint32 hidConsumer(quint16 usage)
{
    return hidUsage(0x0C, usage);
}

// Labels are UTF-8 literals, since some are arrows or symbols, and have to be decoded as UTF-8
// rather than Latin-1.
struct ShortcutKeyLabel
{
    quint32 usage;
    const char *label;
};

// Consulted first in the glyph form.
constexpr std::array<ShortcutKeyLabel, 11> _macKeyLabels{{
    {hidKeyboard(0x28), "↩"}, // Enter
    {hidKeyboard(0x58), "⌤"}, // Numpad Enter
    {hidKeyboard(0x29), "⎋"}, // Escape
    {hidKeyboard(0x2A), "⌫"}, // Backspace
    {hidKeyboard(0x4C), "⌦"}, // Delete (forward)
    {hidKeyboard(0x2B), "⇥"}, // Tab
    {hidKeyboard(0x39), "⇪"}, // Caps Lock
    {hidKeyboard(0x4A), "↖"}, // Home
    {hidKeyboard(0x4D), "↘"}, // End
    {hidKeyboard(0x4B), "⇞"}, // Page Up
    {hidKeyboard(0x4E), "⇟"}, // Page Down
}};

// Used by the word form, and by the glyph form for keys the glyph table lacks, such as the arrows.
// The two Enter keys read the same here, while the glyph form tells them apart.
constexpr std::array<ShortcutKeyLabel, 46> _keyLabels{{
    {hidKeyboard(0x28), "Enter"},
    {hidKeyboard(0x58), "Enter"},
    {hidKeyboard(0x29), "Esc"},
    {hidKeyboard(0x2A), "Backspace"},
    {hidKeyboard(0x4C), "Del"},
    {hidKeyboard(0x49), "Ins"},
    {hidKeyboard(0x2B), "Tab"},
    {hidKeyboard(0x2C), "Space"},
    {hidKeyboard(0x39), "Caps Lock"},
    {hidKeyboard(0x4A), "Home"},
    {hidKeyboard(0x4D), "End"},
    {hidKeyboard(0x4B), "PgUp"},
    {hidKeyboard(0x4E), "PgDn"},
    {hidKeyboard(0x46), "PrtSc"},
    {hidKeyboard(0x47), "ScrLk"},
    {hidKeyboard(0x48), "Pause"},
    {hidKeyboard(0x53), "NumLk"},
    {hidKeyboard(0x65), "Menu"},
    {hidKeyboard(0x52), "↑"},
    {hidKeyboard(0x51), "↓"},
    {hidKeyboard(0x50), "←"},
    {hidKeyboard(0x4F), "→"},
    {hidKeyboard(0x2D), "-"},
    {hidKeyboard(0x2E), "="},
    {hidKeyboard(0x2F), "["},
    {hidKeyboard(0x30), "]"},
    {hidKeyboard(0x31), "\\"},
    {hidKeyboard(0x33), ";"},
    {hidKeyboard(0x34), "'"},
    {hidKeyboard(0x35), "`"},
    {hidKeyboard(0x36), ","},
    {hidKeyboard(0x37), "."},
    {hidKeyboard(0x38), "/"},
    {hidKeyboard(0x54), "Num /"},
    {hidKeyboard(0x55), "Num *"},
    {hidKeyboard(0x56), "Num -"},
    {hidKeyboard(0x57), "Num +"},
    {hidKeyboard(0x63), "Num ."},
    {hidKeyboard(0x67), "Num ="},
    {hidConsumer(0xCD), "Play/Pause"},
    {hidConsumer(0xB7), "Stop"},
    {hidConsumer(0xB5), "Next Track"},
    {hidConsumer(0xB6), "Previous Track"},
    // The keyboard page's volume keys, which keyboards report for the
    // volume row.
    {hidKeyboard(0x7F), "Mute"},
    {hidKeyboard(0x80), "Volume Up"},
    {hidKeyboard(0x81), "Volume Down"},
}};

// One run of consecutive usages whose label is a prefix and a counted
// number or letter: the first usage shows `first`.
struct ShortcutKeyRange
{
    quint32 from;
    // Inclusive, so a run of one key has equal bounds.
    quint32 to;
    const char *prefix;
    int first;
    // When set, the label counts up from 'A', and both prefix and first are ignored.
    bool letter;
    // The Qt key of the first usage. Qt's codes have to rise in step with the usages over the
    // whole run, because the same offset is added to both.
    Qt::Key qtFirst;
    bool keypad;
};

// HID places 0 after 9, while Qt's codes and the printed numbers place it before 1, so each zero
// needs a run of its own. The function keys are split because their usages jump from 0x45 for F12
// to 0x68 for F13.
constexpr std::array<ShortcutKeyRange, 7> shortcutKeyRanges{{
    {hidKeyboard(0x04), hidKeyboard(0x1D), "", 0, true, Qt::Key_A, false},
    {hidKeyboard(0x1E), hidKeyboard(0x26), "", 1, false, Qt::Key_1, false},
    {hidKeyboard(0x27), hidKeyboard(0x27), "", 0, false, Qt::Key_0, false},
    {hidKeyboard(0x3A), hidKeyboard(0x45), "F", 1, false, Qt::Key_F1, false},
    {hidKeyboard(0x68), hidKeyboard(0x73), "F", 13, false, Qt::Key_F13, false},
    {hidKeyboard(0x59), hidKeyboard(0x61), "Num ", 1, false, Qt::Key_1, true},
    {hidKeyboard(0x62), hidKeyboard(0x62), "Num ", 0, false, Qt::Key_0, true},
}};

// The keypad flag separates keys that share a Qt code: Key_Slash without it is 0x38, with it 0x54.
struct ShortcutQtKey
{
    quint32 usage;
    Qt::Key key;
    bool keypad;
};

// Every key of the label tables (the glyph table names none of its own).
constexpr std::array<ShortcutQtKey, 46> shortcutQtKeys{{
    {hidKeyboard(0x28), Qt::Key_Return, false},
    {hidKeyboard(0x58), Qt::Key_Enter, true},
    {hidKeyboard(0x29), Qt::Key_Escape, false},
    {hidKeyboard(0x2A), Qt::Key_Backspace, false},
    {hidKeyboard(0x4C), Qt::Key_Delete, false},
    {hidKeyboard(0x49), Qt::Key_Insert, false},
    {hidKeyboard(0x2B), Qt::Key_Tab, false},
    {hidKeyboard(0x2C), Qt::Key_Space, false},
    {hidKeyboard(0x39), Qt::Key_CapsLock, false},
    {hidKeyboard(0x4A), Qt::Key_Home, false},
    {hidKeyboard(0x4D), Qt::Key_End, false},
    {hidKeyboard(0x4B), Qt::Key_PageUp, false},
    {hidKeyboard(0x4E), Qt::Key_PageDown, false},
    {hidKeyboard(0x46), Qt::Key_Print, false},
    {hidKeyboard(0x47), Qt::Key_ScrollLock, false},
    {hidKeyboard(0x48), Qt::Key_Pause, false},
    {hidKeyboard(0x53), Qt::Key_NumLock, false},
    {hidKeyboard(0x65), Qt::Key_Menu, false},
    {hidKeyboard(0x52), Qt::Key_Up, false},
    {hidKeyboard(0x51), Qt::Key_Down, false},
    {hidKeyboard(0x50), Qt::Key_Left, false},
    {hidKeyboard(0x4F), Qt::Key_Right, false},
    {hidKeyboard(0x2D), Qt::Key_Minus, false},
    {hidKeyboard(0x2E), Qt::Key_Equal, false},
    {hidKeyboard(0x2F), Qt::Key_BracketLeft, false},
    {hidKeyboard(0x30), Qt::Key_BracketRight, false},
    {hidKeyboard(0x31), Qt::Key_Backslash, false},
    {hidKeyboard(0x33), Qt::Key_Semicolon, false},
    {hidKeyboard(0x34), Qt::Key_Apostrophe, false},
    {hidKeyboard(0x35), Qt::Key_QuoteLeft, false},
    {hidKeyboard(0x36), Qt::Key_Comma, false},
    {hidKeyboard(0x37), Qt::Key_Period, false},
    {hidKeyboard(0x38), Qt::Key_Slash, false},
    {hidKeyboard(0x54), Qt::Key_Slash, true},
    {hidKeyboard(0x55), Qt::Key_Asterisk, true},
    {hidKeyboard(0x56), Qt::Key_Minus, true},
    {hidKeyboard(0x57), Qt::Key_Plus, true},
    {hidKeyboard(0x63), Qt::Key_Period, true},
    {hidKeyboard(0x67), Qt::Key_Equal, true},
    {hidConsumer(0xCD), Qt::Key_MediaTogglePlayPause, false},
    {hidConsumer(0xB7), Qt::Key_MediaStop, false},
    {hidConsumer(0xB5), Qt::Key_MediaNext, false},
    {hidConsumer(0xB6), Qt::Key_MediaPrevious, false},
    {hidKeyboard(0x7F), Qt::Key_VolumeMute, false},
    {hidKeyboard(0x80), Qt::Key_VolumeUp, false},
    {hidKeyboard(0x81), Qt::Key_VolumeDown, false},
}};

struct ShortcutModifierLabel
{
    KeyboardModifier modifier;
    const char *glyph;
    const char *word;
};

// The display order of both forms.
constexpr std::array<ShortcutModifierLabel, 6> shortcutModifierLabels{{
    {KeyboardModifier::fn, "fn", "Fn"},
    {KeyboardModifier::capsLock, "⇪", "Caps Lock"},
    {KeyboardModifier::control, "⌃", "Ctrl"},
    {KeyboardModifier::alt, "⌥", "Alt"},
    {KeyboardModifier::shift, "⇧", "Shift"},
    {KeyboardModifier::meta, "⌘", "Super"},
}};

// Null tells the caller to try its next source, so a table need not cover every usage.
template <std::size_t N>
const char *shortcutLabelIn(const std::array<ShortcutKeyLabel, N> &table, quint32 usage)
{
    for (const ShortcutKeyLabel &entry : table)
        if (entry.usage == usage)
            return entry.label;
    return nullptr;
}

Qt::KeyboardModifiers shortcutKeypadFlag(bool keypad)
{
    return keypad ? Qt::KeypadModifier : Qt::NoModifier;
}

} // namespace

// Control and Shift with the A key give "⌃⇧A" in the glyph form and "Ctrl+Shift+A" in the word
// form.
QString ShortcutLabels::text(const OrderedSet<KeyboardModifier> &modifiers, quint32 key) const
{
    return parts(modifiers, key).join(_macGlyphs ? QString() : QStringLiteral("+"));
}

QStringList ShortcutLabels::parts(const OrderedSet<KeyboardModifier> &modifiers, quint32 key) const
{
    QStringList out = modifierParts(modifiers);
    // The parameter hides the method of the same name, hence the explicit this.
    out.append(this->key(key));
    return out;
}

QStringList ShortcutLabels::modifierParts(const OrderedSet<KeyboardModifier> &modifiers) const
{
    QStringList out;
    // Walking the label table instead of the set gives a fixed order, whatever order the modifiers
    // were added in.
    for (const ShortcutModifierLabel &entry : shortcutModifierLabels)
        if (modifiers.contains(entry.modifier))
            out.append(QString::fromUtf8(_macGlyphs ? entry.glyph : entry.word));
    return out;
}

// Goes from the most specific source to the least: glyphs if enabled, then words, then the ranges,
// and last the raw number, so the result is never empty.
QString ShortcutLabels::key(quint32 usage) const
{
    if (_macGlyphs) {
        if (const char *label = shortcutLabelIn(_macKeyLabels, usage))
            return QString::fromUtf8(label);
    }
    if (const char *label = shortcutLabelIn(_keyLabels, usage))
        return QString::fromUtf8(label);
    for (const ShortcutKeyRange &range : shortcutKeyRanges) {
        if (usage < range.from || usage > range.to)
            continue;
        // For keyboard usage 0x3E the run starts at 0x3A, so the offset is 4 and the label is "F"
        // followed by 1 + 4, "F5". For 0x06 the offset from 0x04 is 2, which gives "C".
        const int offset = int(usage - range.from);
        if (range.letter)
            return QString(QChar(u'A' + offset));
        return QString::fromLatin1(range.prefix) + QString::number(range.first + offset);
    }
    // The full value is shown in hexadecimal, page included, so unlabelled keys of different pages
    // stay distinct.
    return QStringLiteral("0x") + QString::number(usage, 16);
}

bool isValidHotKey(const OrderedSet<KeyboardModifier> &modifiers, std::optional<qint64> key)
{
    if (!key)
        return false;
    // Fn and Caps Lock are left out on purpose of this list: a key held with only those is
    // refused, as is a key with no modifier.
    for (const KeyboardModifier modifier :
         {KeyboardModifier::control, KeyboardModifier::alt, KeyboardModifier::shift, KeyboardModifier::meta})
        if (modifiers.contains(modifier))
            return true;
    return false;
}

QKeySequence controlSingleActivator(Qt::Key key)
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier, key));
}

std::optional<QKeyCombination> qtKeyOfUsage(quint32 usage)
{
    for (const ShortcutQtKey &entry : shortcutQtKeys)
        if (entry.usage == usage)
            return QKeyCombination(shortcutKeypadFlag(entry.keypad), entry.key);
    // Keypad usage 0x5D lies 4 past 0x59, so it becomes Key_5 with the keypad flag.
    for (const ShortcutKeyRange &range : shortcutKeyRanges)
        if (usage >= range.from && usage <= range.to)
            return QKeyCombination(shortcutKeypadFlag(range.keypad), Qt::Key(range.qtFirst + int(usage - range.from)));
    return std::nullopt;
}

// Inverse of qtKeyOfUsage. Of the modifiers only the keypad flag is looked at, and it has to
// match: Key_5 gives 0x22 without it and 0x5D with it.
std::optional<quint32> usageOfQtKey(QKeyCombination key)
{
    const bool keypad = key.keyboardModifiers().testFlag(Qt::KeypadModifier);
    const Qt::Key code = key.key();
    for (const ShortcutQtKey &entry : shortcutQtKeys)
        if (entry.key == code && entry.keypad == keypad)
            return entry.usage;
    for (const ShortcutKeyRange &range : shortcutKeyRanges) {
        const int offset = int(code) - int(range.qtFirst);
        // The sign test has to come before the cast, since a negative offset would turn into a
        // huge unsigned number. Comparing with the run's length keeps the result within its
        // bounds.
        if (range.keypad == keypad && offset >= 0 && quint32(offset) <= range.to - range.from)
            return range.from + quint32(offset);
    }
    // Qt names only the numpad's Enter so, with or without the keypad flag.
    if (code == Qt::Key_Enter)
        return hidKeyboard(0x58);
    return std::nullopt;
}

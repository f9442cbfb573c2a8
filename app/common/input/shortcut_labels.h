#pragma once

// How a hot key reads on screen, which combinations may be bound, and the
// primary-modifier shortcut of in-window commands.
//
// Keys are USB HID usage codes (keyboard page 0x07, consumer page 0x0C for
// the media keys), as a hot-key binding stores them. The glyph form ("⇧⌘K")
// is the macOS convention; the word form ("Shift+Super+K") is how other
// desktops write their shortcuts. Both list the modifiers in one order: fn,
// caps lock, control, alt, shift, meta.

#include "app/enum/key_enums.h"
#include "app/foundation/records/collections.h"

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <optional>

class ShortcutLabels
{
public:
    // The form of the platform the program was built for: glyphs on macOS,
    // words elsewhere.
    static constexpr bool platformUsesGlyphs =
#ifdef Q_OS_MACOS
        true;
#else
        false;
#endif

    explicit ShortcutLabels(bool macGlyphs = platformUsesGlyphs)
        : _macGlyphs(macGlyphs)
    {
    }

    [[nodiscard]] bool usesGlyphs() const { return _macGlyphs; }

    // The parts joined: with nothing between them as glyphs, with "+" as
    // words.
    [[nodiscard]] QString text(const OrderedSet<KeyboardModifier> &modifiers, quint32 key) const;
    // The modifier parts followed by the key's label.
    [[nodiscard]] QStringList parts(const OrderedSet<KeyboardModifier> &modifiers, quint32 key) const;
    [[nodiscard]] QStringList modifierParts(const OrderedSet<KeyboardModifier> &modifiers) const;
    // The label of one key: its name or symbol, the letter, digit or
    // function-key number of the ranges, else "0x" and the code in hex.
    [[nodiscard]] QString key(quint32 usage) const;

private:
    bool _macGlyphs;
};

// A binding needs a key and at least one of control, alt, shift and meta;
// fn and caps lock alone do not make a hot key.
// `key` is the binding's key, none when no key is bound.
[[nodiscard]] bool isValidHotKey(const OrderedSet<KeyboardModifier> &modifiers, std::optional<qint64> key);

// The key with the platform's primary modifier only (Qt's control modifier
// is the Command key on macOS).
[[nodiscard]] QKeySequence controlSingleActivator(Qt::Key key);

// The Qt key of a usage that has a label of its own or lies in a labelled
// range; numpad keys carry the keypad modifier. None for any other usage.
[[nodiscard]] std::optional<QKeyCombination> qtKeyOfUsage(quint32 usage);
// The usage of such a Qt key (the keypad modifier tells numpad keys apart;
// other modifiers are ignored). None for a key outside those tables.
[[nodiscard]] std::optional<quint32> usageOfQtKey(QKeyCombination key);

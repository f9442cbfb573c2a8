#pragma once

// The physical key of an X11 key event as a USB HID usage (keyboard page
// 0x07), the form a hot-key binding stores.

#include <QtGlobal>

#include <optional>

// X11 key codes are the Linux input event codes plus 8. None for a code
// outside the keys a keyboard has (letters, digits, F1–F24, the keypad, the
// editing and arrow keys, the punctuation keys and the eight modifiers),
// and for 0, which the offscreen platform sends.
[[nodiscard]] std::optional<quint32> hidUsageOfScanCode(quint32 nativeScanCode);

// The left key of the modifier a Qt key names (Control, Alt, Shift, Meta or
// Super, Caps Lock); the right Super key where Qt tells it apart. None for
// any other key. Events without a scan code name their key only this way.
[[nodiscard]] std::optional<quint32> usageOfModifierQtKey(int qtKey);

#pragma once

// Physical keys: a USB HID usage code (usage page in the high 16 bits, usage
// in the low 16) to the Linux input key code of the same key. An X server
// over evdev numbers its keys as the input code plus 8.

#include <cstdint>
#include <optional>

namespace tenlowlib {

// The input key code of a key on the keyboard usage page (7), or nothing
// for a usage that has no key here.
[[nodiscard]] std::optional<uint32_t> inputKeyOfHidUsage(uint32_t keyCode);

// The X key code of an input key code on an evdev X server.
[[nodiscard]] constexpr uint32_t xKeyOfInputKey(uint32_t inputKey)
{
    return inputKey + 8;
}

} // namespace tenlowlib

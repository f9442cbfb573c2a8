#pragma once

// Global hot keys: the registered set, replaced whole by setHotKeys, and the
// stream of the ids of those pressed. The keys are grabbed on the X11
// display when there is one; elsewhere none can be registered.

#include "external/tenlow/x11_grabs.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tenlowlib {

// The modifiers as a set of bits, one per position of HotKeyModifier.
enum ModifierBit : uint32_t {
    altBit = 1u << 0,
    capsLockBit = 1u << 1,
    controlBit = 1u << 2,
    fnBit = 1u << 3,
    metaBit = 1u << 4,
    shiftBit = 1u << 5,
};

struct HotKey
{
    uint32_t id = 0;
    // A USB HID usage code.
    uint32_t keyCode = 0;
    uint32_t modifiers = 0;
};

struct HotKeyFailure
{
    uint32_t id = 0;
    std::string message;
};

class HotKeys
{
public:
    [[nodiscard]] static HotKeys &instance();

    // Unregisters every hot key, then registers these; one failure per hot
    // key that could not be registered.
    [[nodiscard]] std::vector<HotKeyFailure> replace(const std::vector<HotKey> &keys);
    // Ids of pressed hot keys go to this port from now on; an earlier port
    // gets the end of its stream.
    void subscribe(int64_t port);
    // A press of a registered hot key: its id goes to the stream.
    void pressed(uint32_t id);
    // Tests: presses the registered hot key with these keys as if the
    // display reported it. Its id, or -1 when none is registered so.
    int64_t press(uint32_t keyCode, uint32_t modifiers);

private:
    HotKeys() = default;

    // Calls of `replace` take turns.
    std::mutex _replacing;
    std::unique_ptr<X11Grabs> _grabs;

    std::mutex _mutex;
    std::vector<HotKey> _registered;
    std::optional<int64_t> _port;
};

} // namespace tenlowlib

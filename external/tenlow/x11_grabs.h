#pragma once

// Global key grabs on an X11 display, on a thread of their own that owns the
// connection: requests reach it through a queue, key presses leave it
// through a callback.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tenlowlib {

// One key with the modifiers that must be held, as X numbers them.
struct KeyGrab
{
    uint32_t id = 0;
    uint32_t xKey = 0;
    // ShiftMask, LockMask, ControlMask, Mod1Mask (Alt), Mod4Mask (Super).
    unsigned modifiers = 0;
};

class X11Grabs
{
public:
    using Pressed = std::function<void(uint32_t id)>;

    // The display named by DISPLAY, or null when there is no X11 display
    // (none named, a Wayland session, or one that does not answer).
    [[nodiscard]] static std::unique_ptr<X11Grabs> open(Pressed pressed);
    ~X11Grabs();
    X11Grabs(const X11Grabs &) = delete;
    X11Grabs &operator=(const X11Grabs &) = delete;

    // Releases every grab, then grabs these, each with and without Num Lock
    // and Caps Lock. A failure text per grab that could not be made, else
    // nothing, in the order given.
    [[nodiscard]] std::vector<std::optional<std::string>> replace(const std::vector<KeyGrab> &grabs);

    // False once the connection to the display is lost.
    [[nodiscard]] bool alive() const;

    struct State;

private:
    explicit X11Grabs(std::unique_ptr<State> state);

    std::unique_ptr<State> _state;
};

} // namespace tenlowlib

#pragma once

// X11 for the hot-key tests: a virtual display of their own and a second
// client on it. Kept out of the test files: Xlib's macros clash with Qt's
// headers.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>

namespace tenlowtest {

// An Xvfb on a display number it picks itself (-displayfd), so that tests
// never meet another display; stopped when this goes.
class VirtualXDisplay
{
public:
    VirtualXDisplay() = default;
    ~VirtualXDisplay() { stop(); }
    VirtualXDisplay(const VirtualXDisplay &) = delete;
    VirtualXDisplay &operator=(const VirtualXDisplay &) = delete;

    // Starts the program (Xvfb) and gives the display's name (":N"), or
    // nothing and why. The wait for it is bounded.
    [[nodiscard]] std::optional<std::string> start(const std::string &program, std::string &why);
    void stop();

private:
    pid_t _pid = 0;
};

class OtherXClient
{
public:
    enum Lock : unsigned { noLock = 0, capsLock = 1, numLock = 2 };

    OtherXClient();
    ~OtherXClient();
    OtherXClient(const OtherXClient &) = delete;
    OtherXClient &operator=(const OtherXClient &) = delete;

    [[nodiscard]] bool connected() const;
    // Grabs Control+Alt and the key of the key symbol (like "k") with those
    // locks on, until this client goes; false when the server says another
    // client holds the keys.
    [[nodiscard]] bool grabControlAlt(const char *keySymbol, unsigned locks = noLock);

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace tenlowtest

#pragma once

// The first pixels a program's window gets on an X display, as the server
// sees them: every window made on the root from `begin` on is watched
// through the DAMAGE extension, and the first drawing into each is noted
// with its time and the process that owns the window. The X side stays in
// the .cpp; its headers' macros clash with Qt's.

#include <chrono>
#include <memory>
#include <string>

class FirstDamage
{
public:
    FirstDamage();
    ~FirstDamage();
    FirstDamage(const FirstDamage &) = delete;
    FirstDamage &operator=(const FirstDamage &) = delete;

    // Connects to `display` (":N") and starts watching; false and why when
    // the server cannot be reached or has no DAMAGE extension.
    [[nodiscard]] bool open(const std::string &display, std::string &why);

    // Forgets what was noted; drawing from now on counts, as time since
    // `origin`.
    void begin(std::chrono::steady_clock::time_point origin);

    // Milliseconds from the origin to the first drawing into a window of
    // `pid` whose sides are at least `minSide`, waiting up to `timeoutMs`
    // for one; -1 when none came.
    [[nodiscard]] double wait(long pid, int minSide, int timeoutMs);

private:
    struct Watch;
    std::unique_ptr<Watch> _watch;
};

#pragma once

// Script evaluation on SpiderMonkey. The script defines `main(config)`; it is
// called with the configuration parsed from JSON, its result (a promise is
// awaited) must be an object and comes back through JSON.stringify.
//
// Scripts come from files and URLs, so each call runs in a context and a
// realm of its own holding the standard classes only (nothing to reach
// files, the network, processes or even a console), under a time limit, a
// memory cap and a cap on the size of its result.

#include <cstdint>
#include <functional>
#include <string>

namespace tenlowlib {

struct ScriptLimits
{
    int64_t timeMs = 10'000;
    int64_t heapBytes = int64_t(512) << 20;
    int64_t resultBytes = int64_t(64) << 20;
};

// The limits for calls from now on; a value of 0 or less keeps the default.
void setScriptLimits(ScriptLimits limits);

struct ScriptOutcome
{
    bool ok = false;
    // The result's JSON text, or why there is none.
    std::string text;
};

// Runs on the script thread only (see runOnScriptThread).
[[nodiscard]] ScriptOutcome evaluateScript(const std::string &script, const std::string &config);

// Runs work on the one thread that runs scripts, in order of arrival. It has
// a large stack, for deep recursion in scripts stops at a quota below it.
void runOnScriptThread(std::function<void()> work);

} // namespace tenlowlib

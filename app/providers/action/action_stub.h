#pragma once

// Placeholder bodies for action methods that are declared but not written
// yet: calling one fails loudly instead of doing nothing. Each action's own
// file replaces them as it is built.

#include <stdexcept>
#include <string>

[[noreturn]] inline void actionNotBuilt(const char *method)
{
    throw std::logic_error(std::string(method) + " is not built yet");
}

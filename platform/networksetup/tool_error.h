#pragma once

#include <stdexcept>
#include <string>

namespace networksetup {

// A failure the tool reports as one line on standard error before it exits
// with a non-zero code.
class ToolError : public std::runtime_error
{
public:
    explicit ToolError(const std::string &message)
        : std::runtime_error(message)
    {
    }
};

// `text` in double quotes with backslashes, quotes and control characters
// escaped, so that an argument from outside stays on one line.
[[nodiscard]] std::string quoted(const std::string &text);

// `text` with backslashes, tabs, line breaks and other control characters
// escaped (\\, \t, \n, \r, \xNN); other bytes, UTF-8 included, unchanged.
[[nodiscard]] std::string escaped(const std::string &text);

} // namespace networksetup

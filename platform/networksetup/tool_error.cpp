/*
 * Turns arbitrary text into one printable line for error messages: quoted() runs its input through
 * escaped() and wraps the result in double quotes.
 */
#include "platform/networksetup/tool_error.h"

#include <cstdio>

namespace networksetup {

std::string escaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up stay out of the control range; where char is
        // signed they would be negative and pass as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", byte);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : escaped(text)) {
        // Quotes are escaped after the backslashes, or the backslash added here would itself be
        // doubled.
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace networksetup

#pragma once

// The socket server's framing, for the benchmark's own socket code: a
// 4-byte big-endian length, then the bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace benchframes {

inline std::string framed(std::string_view payload)
{
    const auto size = uint32_t(payload.size());
    std::string out{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    out += payload;
    return out;
}

// Hands every whole frame at the front of `pending` to `onFrame` and
// removes it; a partial frame stays for the next read.
template <class F>
void takeFrames(std::string &pending, F &&onFrame)
{
    size_t at = 0;
    while (pending.size() - at >= 4) {
        const auto *p = reinterpret_cast<const uint8_t *>(pending.data() + at);
        const uint32_t size = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        if (pending.size() - at - 4 < size)
            break;
        onFrame(std::string_view(pending).substr(at + 4, size));
        at += 4 + size;
    }
    pending.erase(0, at);
}

} // namespace benchframes

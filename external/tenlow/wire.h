#pragma once

// The library's side of the byte format: arguments in, envelopes out.
// Integers are in native byte order; lengths and counts are 4 bytes, written
// unsigned and read signed.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tenlowlib {

using Bytes = std::vector<uint8_t>;

// Arguments that do not decode; the call answers with an abort envelope.
class WireError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Writer
{
public:
    void u8(uint8_t value);
    void i32(int32_t value);
    void u32(uint32_t value);
    void u64(uint64_t value);
    void boolean(bool value);
    // Fails when the value does not fit the signed 4-byte length.
    void length(size_t value);
    void text(std::string_view value);
    void bytes(const uint8_t *data, size_t size);
    void raw(const uint8_t *data, size_t size);

    [[nodiscard]] Bytes take() { return std::move(_out); }

private:
    Bytes _out;
};

class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : _data(data), _size(size) {}

    uint8_t u8();
    int32_t i32();
    uint32_t u32();
    uint64_t u64();
    bool boolean();
    // A length or count whose elements take at least `elementSize` bytes
    // each; negative or larger than what is left fails.
    size_t length(size_t elementSize = 1);
    // UTF-8 text; invalid UTF-8 fails.
    std::string text();
    Bytes bytes();
    // A byte list without copying it: where its bytes start, and how many.
    std::pair<const uint8_t *, size_t> byteSpan();
    // Trailing bytes fail.
    void end() const;

    [[nodiscard]] size_t left() const { return _size - _at; }

private:
    const uint8_t *take(size_t count);

    const uint8_t *_data;
    size_t _size;
    size_t _at = 0;
};

[[nodiscard]] bool isValidUtf8(std::string_view text);

// Result envelopes: a code byte, then its payload.
enum class Code : uint8_t { success = 0, failure = 1, end = 2, abort = 3 };

[[nodiscard]] Writer envelope(Code code);
[[nodiscard]] Bytes successEnvelope();
[[nodiscard]] Bytes failureEnvelope(std::string_view text);
[[nodiscard]] Bytes abortEnvelope(std::string_view text);
[[nodiscard]] Bytes endEnvelope();

} // namespace tenlowlib

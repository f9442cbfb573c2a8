/*
 * Encodes values into a growing byte vector and decodes them from a borrowed buffer, throwing
 * WireError on input that does not fit. Variable-size data is a length followed by its raw bytes.
 * Reads go through take, which checks the bounds and moves the cursor, so a Reader must be asked
 * for fields in the order they were written. The envelope helpers start a Writer with the code
 * byte and append a text where there is one.
 */
#include "external/tenlow/wire.h"

#include <climits>
#include <cstring>

namespace tenlowlib {

namespace {

template <class T>
void put(Bytes &out, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

} // namespace

void Writer::u8(uint8_t value)
{
    _out.push_back(value);
}

void Writer::i32(int32_t value)
{
    put(_out, value);
}

void Writer::u32(uint32_t value)
{
    put(_out, value);
}

void Writer::u64(uint64_t value)
{
    put(_out, value);
}

void Writer::boolean(bool value)
{
    _out.push_back(value ? 1 : 0);
}

void Writer::length(size_t value)
{
    if (value > size_t(INT32_MAX))
        throw WireError("a length of " + std::to_string(value) + " does not fit the wire format");
    put(_out, uint32_t(value));
}

void Writer::text(std::string_view value)
{
    bytes(reinterpret_cast<const uint8_t *>(value.data()), value.size());
}

void Writer::bytes(const uint8_t *data, size_t size)
{
    // A size that does not fit throws here, before anything of this field is appended.
    length(size);
    raw(data, size);
}

void Writer::raw(const uint8_t *data, size_t size)
{
    // An empty span may come with a null pointer, which must not reach the insert.
    if (size > 0)
        _out.insert(_out.end(), data, data + size);
}

const uint8_t *Reader::take(size_t count)
{
    // Compared with what is left, not as _at + count, since that sum could wrap around for a huge
    // count.
    if (count > left())
        throw WireError("the arguments end early at byte " + std::to_string(_at));
    const uint8_t *at = _data + _at;
    _at += count;
    return at;
}

uint8_t Reader::u8()
{
    return *take(1);
}

int32_t Reader::i32()
{
    int32_t value;
    // Fields follow each other without padding, so the cursor may be misaligned for an int32_t;
    // memcpy works at any address.
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}

uint32_t Reader::u32()
{
    uint32_t value;
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}

uint64_t Reader::u64()
{
    uint64_t value;
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
}

bool Reader::boolean()
{
    return u8() != 0;
}

size_t Reader::length(size_t elementSize)
{
    const size_t at = _at;
    const int32_t value = i32();
    if (value < 0)
        throw WireError("a negative length at byte " + std::to_string(at));
    // Dividing avoids the overflow that multiplying the count could cause. With 10 bytes left and
    // elements of 4, a count of 2 passes and 3 fails.
    if (size_t(value) > left() / (elementSize ? elementSize : 1))
        throw WireError("a length of " + std::to_string(value) + " at byte " + std::to_string(at)
                        + " runs past the end");
    return size_t(value);
}

std::string Reader::text()
{
    const size_t at = _at;
    const size_t size = length();
    const auto *data = reinterpret_cast<const char *>(take(size));
    std::string out(data, size);
    if (!isValidUtf8(out))
        throw WireError("the text at byte " + std::to_string(at) + " is not valid UTF-8");
    return out;
}

Bytes Reader::bytes()
{
    const auto [data, size] = byteSpan();
    return Bytes(data, data + size);
}

std::pair<const uint8_t *, size_t> Reader::byteSpan()
{
    const size_t size = length();
    // The pointer leads into the reader's own input, so it is valid only as long as that buffer.
    return {take(size), size};
}

void Reader::end() const
{
    if (left() != 0)
        throw WireError(std::to_string(left()) + " bytes are left over after the arguments");
}

bool isValidUtf8(std::string_view text)
{
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        // C0 and C1 could only begin overlong forms, so two-byte sequences need no minimum check
        // below.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // n - i counts the lead byte too: a three-byte form with 2 bytes left has extra 2 and
        // fails.
        if (n - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF)
            || cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

Writer envelope(Code code)
{
    Writer w;
    w.u8(uint8_t(code));
    return w;
}

Bytes successEnvelope()
{
    return envelope(Code::success).take();
}

Bytes failureEnvelope(std::string_view text)
{
    Writer w = envelope(Code::failure);
    w.text(text);
    return w.take();
}

Bytes abortEnvelope(std::string_view text)
{
    Writer w = envelope(Code::abort);
    w.text(text);
    return w.take();
}

Bytes endEnvelope()
{
    return envelope(Code::end).take();
}

} // namespace tenlowlib

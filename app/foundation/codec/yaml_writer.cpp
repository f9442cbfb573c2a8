/*
 * Turns a Json tree into block-style YAML by appending to one string. Writer walks the tree
 * recursively: a filled map or list goes to entries or items, which call each other for nested
 * values, and everything else goes to scalar. Keys and texts are first tested for a barer form,
 * plain or literal block, and fall back to double quotes, which can carry any byte string. The
 * tests and the quoting share one UTF-8 decoder, so they agree on what counts as a character. Each
 * call builds its own Writer, so no state passes from one document to the next.
 */
#include "app/foundation/codec/yaml_writer.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string_view>

namespace yaml_writer_detail {

// Stands for a byte that starts no valid UTF-8 sequence.
constexpr char32_t invalidByte = 0xFFFFFFFF;
constexpr std::string_view replacementChar = "\xEF\xBF\xBD";

// One decoding step. The length is at least 1 even for an invalid byte, so a loop that advances by
// it always ends.
struct Unit
{
    char32_t code;
    int length;
};

// The character at `p`. A surrogate encoded on its own (three bytes, as
// CESU-8 or WTF-8 text holds them) comes back as its code unit, so that the
// caller can pair or replace it.
Unit decodeAt(const unsigned char *p, const unsigned char *end)
{
    // Needs p < end, since the first byte is read unchecked.
    const unsigned lead = p[0];
    if (lead < 0x80)
        return {lead, 1};
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as invalid.
    const auto continues = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    // Leads 0xC0 and 0xC1 are left out because they could only spell ASCII in two bytes. Example:
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF && continues(1))
        return {char32_t(((lead & 0x1F) << 6) | (p[1] & 0x3F)), 2};
    if (lead >= 0xE0 && lead <= 0xEF && continues(1) && continues(2)) {
        const char32_t code = ((lead & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        // A smaller code would be an overlong form and falls through to invalidByte.
        if (code >= 0x800)
            return {code, 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continues(1) && continues(2) && continues(3)) {
        const char32_t code = ((lead & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        // The lower bound refuses overlong forms, the upper one codes past the end of Unicode,
        // which lead 0xF4 could still spell.
        if (code >= 0x10000 && code <= 0x10FFFF)
            return {code, 4};
    }
    // Only one byte is consumed, so decoding resumes at the very next one: E2 82 followed by "A"
    // gives two invalid units and then a normal "A".
    return {invalidByte, 1};
}

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

bool needsEscape(char32_t c)
{
    // Tab and line break are left out because a literal block may hold them; isPlainKey and
    // appendQuoted, which cannot take them raw, test for them separately.
    return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
        || isSurrogate(c) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF || c == invalidByte;
}

// White space as regular expressions know it.
bool isWhiteSpace(char32_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Calls `f(code, length)` for every character of `text`.
template <class F>
void forEachChar(std::string_view text, F &&f)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const Unit unit = *p < 0x80 ? Unit{*p, 1} : decodeAt(p, end);
        f(unit.code, unit.length);
        p += unit.length;
    }
}

bool anyNeedsEscape(std::string_view text)
{
    bool found = false;
    forEachChar(text, [&](char32_t c, int) { found = found || needsEscape(c); });
    return found;
}

// A key a reader would take for null, a bool, a number, infinity or NaN.
bool looksLikeNonText(std::string_view key)
{
    // Words such as "yes", "on" and "off" are bools to YAML 1.1 readers. The match is exact, so a
    // spelling like "nULL" is not caught here.
    static constexpr std::string_view words[] = {
        "~",     "null", "Null", "NULL", "y",  "Y",  "yes", "Yes", "YES", "n",     "N",     "no",    "No",
        "NO",    "true", "True", "TRUE", "false", "False", "FALSE", "on", "On",  "ON",  "off", "Off", "OFF", "=",
    };
    for (std::string_view word : words) {
        if (key == word)
            return true;
    }
    std::string_view rest = key;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+'))
        rest.remove_prefix(1);
    if (rest == ".inf" || rest == ".Inf" || rest == ".INF")
        return true;
    // Compared with the whole key, because NaN takes no sign: "+.nan" is text.
    if (key == ".nan" || key == ".NaN" || key == ".NAN")
        return true;
    if (!rest.empty() && rest.front() == '.')
        rest.remove_prefix(1);
    // Deliberately broad: after an optional sign and point, one leading digit is enough. "+.5"
    // matches, but so do "3rd" and "1.2.3"; a false match only costs a pair of quotes.
    return !rest.empty() && rest.front() >= '0' && rest.front() <= '9';
}

bool isPlainKey(std::string_view key)
{
    static constexpr std::string_view indicators = "-?:,[]{}#&*!|>'\"%@`";
    // The empty test must come first, as front() and back() need a character. A final ":" would
    // run into the one that entries appends.
    if (key.empty() || indicators.find(key.front()) != std::string_view::npos || key.back() == ':'
        || looksLikeNonText(key))
        return false;
    // "---" or "..." at the start of a line, alone or before a blank, marks a
    // document's start or end: a top-level key written so would end the
    // document and lose the rest.
    if ((key.starts_with("...") || key.starts_with("---"))
        && (key.size() == 3 || key[3] == ' ' || key[3] == '\t'))
        return false;
    bool plain = true;
    bool first = true;
    char32_t previous = 0;
    forEachChar(key, [&](char32_t c, int) {
        // "#" after white space would start a comment and ": " would end the key, so "a #b" and
        // "a: b" are refused while "a#b" and "a:b" stay plain.
        if (needsEscape(c) || c == '\t' || c == '\n' || (first && isWhiteSpace(c))
            || (c == '#' && isWhiteSpace(previous)) || (c == ' ' && previous == ':'))
            plain = false;
        first = false;
        previous = c;
    });
    // Here previous holds the last character; a reader would drop trailing white space from a
    // plain key.
    return plain && !isWhiteSpace(previous);
}

// A literal block reads back as the same text only when its first line sets
// the indentation (no leading blank, tab or line break), at most one final
// line break is kept, and nothing needs an escape.
bool fitsLiteralBlock(std::string_view text)
{
    // The search starts at 1, so a break is needed after the first character: "ls\n" can become a
    // block, "ls" is quoted.
    if (text.size() < 2 || text.find('\n', 1) == std::string_view::npos)
        return false;
    const char first = text.front();
    if (first == ' ' || first == '\t' || first == '\n' || text.ends_with("\n\n"))
        return false;
    return !anyNeedsEscape(text);
}

constexpr char hexDigits[] = "0123456789abcdef";

// Next line (U+0085) takes the hexadecimal form: a reader may hand "\N"
// back as the lone byte 0x85, which is not UTF-8.
void appendEscape(std::string &out, char32_t c)
{
    switch (c) {
    case 0: out += "\\0"; return;
    case 7: out += "\\a"; return;
    case 8: out += "\\b"; return;
    case 9: out += "\\t"; return;
    case 10: out += "\\n"; return;
    case 11: out += "\\v"; return;
    case 12: out += "\\f"; return;
    case 13: out += "\\r"; return;
    case 27: out += "\\e"; return;
    case 0x2028: out += "\\L"; return;
    case 0x2029: out += "\\P"; return;
    default: break;
    }
    if (c <= 0xFF) {
        out += "\\x";
        out += hexDigits[c >> 4];
        out += hexDigits[c & 0xF];
        return;
    }
    // Four digits suffice: the only code above 0xFFFF that needsEscape accepts is invalidByte, and
    // appendQuoted replaces that before coming here.
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigits[(c >> shift) & 0xF];
}

// Writes the four-byte form only, so the code must be 0x10000 or more, as a joined surrogate pair
// always is.
void appendUtf8(std::string &out, char32_t c)
{
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
}

void appendQuoted(std::string &out, std::string_view text)
{
    out += '"';
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = begin + text.size();
    const auto *p = begin;
    while (p < end) {
        // Runs of ordinary ASCII are copied in one go.
        const auto *run = p;
        while (p < end && *p >= 0x20 && *p < 0x7F && *p != '"' && *p != '\\')
            ++p;
        out.append(reinterpret_cast<const char *>(run), size_t(p - run));
        if (p == end)
            break;
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += char(*p++);
            continue;
        }
        const Unit unit = *p < 0x80 ? Unit{*p, 1} : decodeAt(p, end);
        // An encoded high surrogate takes three bytes, so its partner would start at p + 3; the
        // bound makes sure decodeAt has a byte to read there.
        if (unit.code >= 0xD800 && unit.code <= 0xDBFF && p + 3 < end) {
            const Unit low = decodeAt(p + 3, end);
            if (low.code >= 0xDC00 && low.code <= 0xDFFF) {
                // Example: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as
                // four bytes in place of six.
                appendUtf8(out, 0x10000 + ((unit.code - 0xD800) << 10) + (low.code - 0xDC00));
                p += 6;
                continue;
            }
        }
        // Must precede the needsEscape test, which is also true for these codes and would write
        // them as escapes.
        if (isSurrogate(unit.code) || unit.code == invalidByte)
            out += replacementChar;
        else if (needsEscape(unit.code) || unit.code == '\t' || unit.code == '\n')
            appendEscape(out, unit.code);
        else
            out.append(reinterpret_cast<const char *>(p), size_t(unit.length));
        p += unit.length;
    }
    out += '"';
}

// Shortest round-trip digits, laid out as ECMAScript lays out numbers, with
// ".0" after an integral value so that it reads back as a real number.
void appendReal(std::string &out, double value)
{
    if (std::isnan(value)) {
        out += ".nan";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? ".inf" : "-.inf";
        return;
    }
    // The sign bit, unlike a comparison with zero, also catches negative zero, which becomes
    // "-0.0".
    if (std::signbit(value))
        out += '-';
    if (value == 0) {
        out += "0.0";
        return;
    }
    char buffer[40];
    // The shortest form has at most 17 digits, a point and an exponent such as "e-308", so it fits
    // the buffer and the error code needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view scientific(buffer, size_t(result.ptr - buffer));
    const size_t e = scientific.find('e');
    std::string digits(1, scientific.front());
    // "1.25e+02" has its "e" at 4 and gives digits "125"; "5e-07" has it at 1, with no point to
    // skip, and gives "5".
    if (e > 1)
        digits.append(scientific.substr(2, e - 2));
    int exponent = 0;
    std::string_view exponentText = scientific.substr(e + 1);
    const bool negativeExponent = exponentText.front() == '-';
    // The sign is dropped because std::from_chars does not accept a leading "+".
    exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent)
        exponent = -exponent;

    // k counts the digits, and n is where the decimal point falls among them: 12.5 has digits
    // "125", k = 3 and n = 2.
    const int k = int(digits.size());
    const int n = exponent + 1;
    // Integral values: 1500 has digits "15" and n = 4, so two zeros are added, giving "1500.0".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(size_t(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, size_t(n));
        out += '.';
        out.append(digits, size_t(n));
    } else if (-6 < n && n <= 0) {
        // 0.00125 has digits "125" and n = -2, so two zeros follow the point.
        out += "0.";
        out.append(size_t(-n), '0');
        out += digits;
    } else {
        // Very large or small values keep an exponent: 1e21 has n = 22 and gives "1e+21", 1.5e-7
        // has n = -6 and gives "1.5e-7".
        out += digits.front();
        if (k > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += n - 1 >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(n - 1));
    }
}

template <class T>
void appendInteger(std::string &out, T value)
{
    // The longest 64-bit values, signed or unsigned, take 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, size_t(result.ptr - buffer));
}

// Texts come out with no quotes or escapes, so scalar handles strings and containers itself and
// passes on only the rest; those cases serve yamlPlainText.
void appendPlain(std::string &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: appendInteger(out, value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: appendInteger(out, value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: appendReal(out, value.get<double>()); return;
    case Json::value_t::string: out += value.get_ref<const std::string &>(); return;
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; return;
    default: out += value.dump(); return;
    }
}

constexpr size_t maxImplicitKeyBytes = 1024;

// Empty containers are excluded because a block with no entries would leave no text and read back
// as null; scalar writes them as "{}" or "[]".
bool isFilledMap(const Json &value) { return value.is_object() && !value.empty(); }
bool isFilledList(const Json &value) { return (value.is_array() || value.is_binary()) && !value.empty(); }

// In its methods n is the column where a node's lines start. Every node ends with a line break, so
// the next sibling can begin by indenting.
class Writer
{
public:
    std::string out;

    void document(const Json &value)
    {
        if (isFilledMap(value))
            entries(value, 0, false);
        else if (isFilledList(value))
            items(value, 0, false);
        else
            scalar(value, 2);
    }

private:
    void indent(int n) { out.append(size_t(n), ' '); }

    // With continuesLine the caller has already written "- " and the first key stands on that
    // line: {a: 1, b: 2} in a top-level list gives "- a: 1", then "b: 2" indented by two.
    void entries(const Json &map, int n, bool continuesLine)
    {
        bool first = true;
        for (const auto &[key, value] : map.get_ref<const Json::object_t &>()) {
            if (!(first && continuesLine))
                indent(n);
            first = false;
            const size_t keyStart = out.size();
            if (isPlainKey(key))
                out += key;
            else
                appendQuoted(out, key);
            // An implicit key may be at most 1,024 characters long as written
            // (some readers count bytes); a longer one becomes an explicit
            // "? " key with its ":" on the next line.
            if (out.size() - keyStart > maxImplicitKeyBytes) {
                // The written length, quotes and escapes included, is known only after the key is
                // out, so the marker is inserted in front of it afterwards.
                out.insert(keyStart, "? ");
                out += '\n';
                indent(n);
            }
            out += ':';
            if (isFilledMap(value)) {
                out += '\n';
                entries(value, n + 2, false);
            } else if (isFilledList(value)) {
                out += '\n';
                items(value, n + 2, false);
            } else {
                // The blank is written only before a scalar, so a key with a nested block leaves
                // none at the end of its line.
                out += ' ';
                scalar(value, n + 2);
            }
        }
    }

    void items(const Json &list, int n, bool continuesLine)
    {
        if (list.is_binary()) {
            // Binary data is written as a list of byte values; the recursion goes one level, as
            // the copy is an ordinary array.
            Json bytes = Json::array();
            for (const std::uint8_t byte : list.get_binary())
                bytes.push_back(byte);
            items(bytes, n, continuesLine);
            return;
        }
        bool first = true;
        for (const Json &item : list) {
            if (!(first && continuesLine))
                indent(n);
            first = false;
            out += "- ";
            // Nested nodes start right after the dash, two columns further in, so a list within a
            // list begins "- - ".
            if (isFilledMap(item))
                entries(item, n + 2, true);
            else if (isFilledList(item))
                items(item, n + 2, true);
            else
                scalar(item, n + 2);
        }
    }

    // The indentation n matters only to a literal block; the other forms stay on the current line.
    void scalar(const Json &value, int n)
    {
        if (value.is_string()) {
            const std::string &text = value.get_ref<const std::string &>();
            if (fitsLiteralBlock(text))
                literalBlock(text, n);
            else
                appendQuoted(out, text);
        } else if (value.is_object()) {
            out += "{}";
        } else if (value.is_array() || value.is_binary()) {
            out += "[]";
        } else {
            appendPlain(out, value);
        }
        // Also closes the last line of a literal block, which literalBlock leaves open.
        out += '\n';
    }

    void literalBlock(std::string_view text, int n)
    {
        // Needs text that passed fitsLiteralBlock, so it is not empty. "|" keeps one final break
        // and "|-" none: "a\nb\n" and "a\nb" write the same lines under different headers.
        const bool finalBreak = text.back() == '\n';
        if (finalBreak)
            text.remove_suffix(1);
        out += finalBreak ? "|" : "|-";
        for (;;) {
            const size_t lineEnd = text.find('\n');
            const std::string_view line = text.substr(0, lineEnd);
            out += '\n';
            // An empty line gets no indentation, which a reader still takes as a line break of the
            // block.
            if (!line.empty()) {
                indent(n);
                out += line;
            }
            // The last line has no break after it; leaving here keeps npos + 1 from being used as
            // a length.
            if (lineEnd == std::string_view::npos)
                break;
            text.remove_prefix(lineEnd + 1);
        }
    }
};

} // namespace yaml_writer_detail

using namespace yaml_writer_detail;

QByteArray writeYamlUtf8(const Json &value)
{
    Writer writer;
    writer.document(value);
    return QByteArray(writer.out.data(), qsizetype(writer.out.size()));
}

QString writeYaml(const Json &value)
{
    Writer writer;
    writer.document(value);
    // Keys and texts were checked or repaired on the way out, so this conversion finds no invalid
    // UTF-8 to replace.
    return QString::fromUtf8(writer.out.data(), qsizetype(writer.out.size()));
}

std::string yamlPlainText(const Json &scalar)
{
    std::string out;
    appendPlain(out, scalar);
    return out;
}

const Yaml &yaml()
{
    // Built once, on the first call, even when several threads make it together.
    static const Yaml instance;
    return instance;
}

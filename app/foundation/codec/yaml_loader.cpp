#include "app/foundation/codec/yaml_loader.h"

#include "app/foundation/codec/yaml_writer.h"

#include <libfyaml.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yaml_loader_detail {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isRealText(std::string_view s)
{
    size_t i = 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < s.size() && isDigit(s[i]))
            ++i;
        return i > start;
    };
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits())
            return false;
    } else {
        if (!digits())
            return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            digits();
        }
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            ++i;
        if (!digits())
            return false;
    }
    return i == s.size();
}

bool isDigitOf(char c, int base)
{
    if (base == 16)
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return c >= '0' && c < char('0' + base);
}

bool allDigitsOf(std::string_view digits, int base)
{
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [base](char c) { return isDigitOf(c, base); });
}

// The integer of `digits` (all of them valid in `base`), or none when it does
// not fit 64 bits: a signed integer where one holds it, else an unsigned one.
std::optional<Json> integerOf(std::string_view digits, bool negative, int base)
{
    std::uint64_t magnitude = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base).ec != std::errc())
        return std::nullopt;
    constexpr auto maxSigned = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude <= maxSigned ? Json(std::int64_t(magnitude)) : Json(magnitude);
    if (magnitude <= maxSigned + 1)
        return Json(magnitude == maxSigned + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude));
    return std::nullopt;
}

// Whether an unsigned real text (decimal, as `isRealText` takes it) is at
// least 1, so that a value beyond a double's range is an overflow rather than
// an underflow. The exponent saturates far beyond any text's length.
bool isAtLeastOne(std::string_view s)
{
    const size_t e = std::min(s.find_first_of("eE"), s.size());
    const std::string_view mantissa = s.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t lead = mantissa.find_first_not_of("0.");
    if (lead == std::string_view::npos)
        return false;
    // The power of ten of the leading significant digit.
    std::int64_t power = lead < point ? std::int64_t(point - lead) - 1 : -std::int64_t(lead - point);
    std::string_view exponent = s.substr(std::min(e + 1, s.size()));
    const bool negativeExponent = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
        exponent.remove_prefix(1);
    std::int64_t exponentValue = 0;
    for (const char c : exponent)
        exponentValue = std::min<std::int64_t>(exponentValue * 10 + (c - '0'), std::int64_t(1) << 40);
    power += negativeExponent ? -exponentValue : exponentValue;
    return power >= 0;
}

// The nearest double of `digits` (an unsigned decimal real text, or the
// digits of a hexadecimal integer); a value past the largest double is
// infinity and one below the smallest is zero, as the core schema reads them.
double realOf(std::string_view digits, std::chars_format format)
{
    double value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value, format).ec
        == std::errc::result_out_of_range) {
        const bool huge = format == std::chars_format::hex || isAtLeastOne(digits);
        value = huge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

// Octal digits as hexadecimal ones of the same value, three bits at a time.
std::string hexOfOctal(std::string_view octal)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(octal.size() * 3 / 4 + 1);
    unsigned nibble = 0;
    // Leading zero bits that make the bit count a multiple of four.
    size_t bits = (4 - octal.size() * 3 % 4) % 4;
    for (const char c : octal) {
        for (int shift = 2; shift >= 0; --shift) {
            nibble = (nibble << 1) | ((unsigned(c - '0') >> shift) & 1);
            if (++bits % 4 == 0) {
                hex += hexDigits[nibble];
                nibble = 0;
            }
        }
    }
    return hex;
}

// A plain scalar under YAML's core schema; none when it stays text.
std::optional<Json> plainValue(std::string_view s)
{
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
        return nullptr;
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    const bool negative = s.front() == '-';
    const std::string_view unsignedText = s.substr(negative || s.front() == '+' ? 1 : 0);
    // An integer too large for 64 bits reads as a real number, as the core
    // schema's integers are unbounded.
    if (allDigitsOf(unsignedText, 10)) {
        if (auto value = integerOf(unsignedText, negative, 10))
            return value;
        const double value = realOf(unsignedText, std::chars_format::general);
        return negative ? -value : value;
    }
    // Hexadecimal and octal integers have no sign, neither before the prefix
    // nor after it.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o')) {
        const std::string_view digits = s.substr(2);
        const int base = s[1] == 'x' ? 16 : 8;
        if (!allDigitsOf(digits, base))
            return std::nullopt;
        if (auto value = integerOf(digits, false, base))
            return value;
        return base == 16 ? realOf(digits, std::chars_format::hex) : realOf(hexOfOctal(digits), std::chars_format::hex);
    }
    if (isRealText(s)) {
        const double value = realOf(unsignedText, std::chars_format::general);
        return negative ? -value : value;
    }
    if (unsignedText == ".inf" || unsignedText == ".Inf" || unsignedText == ".INF")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

bool isCoreScalarTag(std::string_view tag)
{
    return tag == "tag:yaml.org,2002:null" || tag == "tag:yaml.org,2002:bool" || tag == "tag:yaml.org,2002:int"
        || tag == "tag:yaml.org,2002:float";
}

// The text of a scalar key.
std::string keyText(const Json &key)
{
    if (key.is_string())
        return key.get<std::string>();
    return yamlPlainText(key);
}

// Lines and columns count from 1; a column counts characters.
QString placeOf(int line, int column)
{
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

QString placeOf(const fy_mark *mark)
{
    return mark ? placeOf(mark->line + 1, mark->column + 1) : QStringLiteral("an unknown place");
}

QString placeOf(const fy_event *event) { return placeOf(fy_event_start_mark(const_cast<fy_event *>(event))); }

// The place of the byte at `offset` of `text`.
QString placeAt(std::string_view text, size_t offset)
{
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A line ends at a line feed, a carriage return or both, as the
        // parser counts lines.
        if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return placeOf(line, column);
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are not one (overlong forms, surrogates and code points past U+10FFFF
// included).
size_t utf8SequenceLength(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (size_t(end - at) < length || at[1] < low || at[1] > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((at[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Refuses bytes that are not UTF-8, and NUL, which the parser would take for
// the end of the text and silently drop what follows.
void checkEncoding(const QByteArray &utf8)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(utf8.constData());
    const auto *end = begin + utf8.size();
    const auto *at = begin;
    while (at != end) {
        // Eight ASCII bytes without a NUL at a time: the common case.
        if (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ULL;
            constexpr std::uint64_t highs = 0x8080808080808080ULL;
            if (((word | ((word - ones) & ~word)) & highs) == 0) {
                at += 8;
                continue;
            }
        }
        const size_t length = *at == 0 ? 0 : utf8SequenceLength(at, end);
        if (length == 0)
            break;
        at += length;
    }
    if (at == end)
        return;
    const QString place = placeAt(std::string_view(utf8.constData(), size_t(utf8.size())), size_t(at - begin));
    throw YamlException(*at == 0 ? QStringLiteral("The YAML text holds a NUL character at %1").arg(place)
                                 : QStringLiteral("The YAML text is not UTF-8 at %1").arg(place));
}

std::string_view textOf(fy_token *token)
{
    size_t length = 0;
    const char *text = token ? fy_token_get_text(token, &length) : nullptr;
    return text ? std::string_view(text, length) : std::string_view();
}

bool isWhite(char c) { return c == ' ' || c == '\t'; }

// The text of a single-quoted scalar from its source between the quotes:
// "''" is a quote; a line break folds to a space, and each empty line
// between two lines to a line break; blanks around line breaks go.
// libfyaml 0.7 loses a buffer of its own on every formatted text that holds
// runs of "''" (about 32 bytes per byte), so these scalars are read here.
void appendSingleQuoted(std::string_view source, std::string &out)
{
    out.reserve(out.size() + source.size());
    size_t emptyLines = 0;
    bool first = true;
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(source.find_first_of("\r\n", at), source.size());
        const bool last = end == source.size();
        std::string_view line = source.substr(at, end - at);
        if (!first) {
            while (!line.empty() && isWhite(line.front()))
                line.remove_prefix(1);
        }
        if (!last) {
            while (!line.empty() && isWhite(line.back()))
                line.remove_suffix(1);
        }
        if (!first && line.empty() && !last) {
            ++emptyLines;
        } else {
            if (!first)
                out.append(emptyLines == 0 ? size_t(1) : emptyLines, emptyLines == 0 ? ' ' : '\n');
            emptyLines = 0;
            for (size_t i = 0; i < line.size(); ++i) {
                out += line[i];
                if (line[i] == '\'' && i + 1 < line.size() && line[i + 1] == '\'')
                    ++i;
            }
        }
        if (last)
            return;
        at = end + (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n' ? 2 : 1);
        first = false;
    }
}

// The text of a scalar's value token. Single-quoted scalars with an escape
// or a line break are read from the source into `scratch`; the others come
// from the parser (a view of the source where no formatting is needed).
std::string_view scalarTextOf(fy_token *token, std::string_view source, std::string &scratch)
{
    if (token && fy_token_scalar_style(token) == FYSS_SINGLE_QUOTED) {
        const fy_mark *start = fy_token_start_mark(token);
        const fy_mark *end = fy_token_end_mark(token);
        if (start && end && start->input_pos <= end->input_pos && end->input_pos <= source.size()) {
            const std::string_view inside = source.substr(start->input_pos, end->input_pos - start->input_pos);
            if (inside.find_first_of("'\r\n") == std::string_view::npos)
                return inside;
            scratch.clear();
            appendSingleQuoted(inside, scratch);
            return scratch;
        }
    }
    return textOf(token);
}

// Maps past this size find their keys through a hash index.
constexpr size_t indexedMapSize = 16;

struct Frame
{
    Json value;
    // The anchor of this node and the definition it makes; empty without one.
    std::string anchor;
    std::uint64_t definition = 0;
    // Nodes in this subtree, itself included, and the bytes of their texts.
    qint64 nodes = 1;
    qint64 bytes = 0;
    // Where the node starts.
    fy_mark start{};
    // Maps only: the key waiting for its value, and the merge sources.
    bool hasKey = false;
    bool keyIsMerge = false;
    std::string key;
    std::vector<Json> mergeSources;
    std::unordered_map<std::string, size_t> index;

    Json::object_t &object() { return value.get_ref<Json::object_t &>(); }

    // The entry under `key`, or none.
    Json *find(const std::string &name)
    {
        Json::object_t &map = object();
        if (map.size() < indexedMapSize) {
            for (auto &entry : map) {
                if (entry.first == name)
                    return &entry.second;
            }
            return nullptr;
        }
        auto &entries = static_cast<Json::object_t::Container &>(map);
        if (index.empty()) {
            for (size_t i = 0; i < entries.size(); ++i)
                index.emplace(entries[i].first, i);
        }
        const auto it = index.find(name);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }

    void append(std::string name, Json item)
    {
        Json::object_t &map = object();
        if (!index.empty())
            index.emplace(name, map.size());
        // The vector beneath the ordered map: `find` has already ruled out
        // the key, so the map's own linear search is not needed.
        static_cast<Json::object_t::Container &>(map).emplace_back(std::move(name), std::move(item));
    }

    // A repeated key keeps its first place and takes the later value.
    void set(std::string name, Json item)
    {
        if (Json *existing = find(name))
            *existing = std::move(item);
        else
            append(std::move(name), std::move(item));
    }

    void applyMerges()
    {
        for (Json &source : mergeSources) {
            if (!source.is_object())
                continue;
            for (auto &[name, item] : source.get_ref<Json::object_t &>()) {
                if (!find(name))
                    append(name, std::move(item));
            }
        }
        mergeSources.clear();
    }
};

// The latest definition of an anchor name. An alias refers to the node whose
// anchor came last before it, so a node still open when a later definition
// of its name appears leaves that later one in place when it closes.
struct Anchored
{
    std::uint64_t definition = 0;
    bool done = false;
    Json value;
    qint64 nodes = 0;
    qint64 bytes = 0;
};

// Builds the plain value from the parser's events of one document.
class Builder
{
public:
    // `source` is the text the parser reads; it outlives the builder.
    explicit Builder(std::string_view source)
        : _source(source)
    {
    }

    std::optional<Json> result;

    void scalar(const fy_event *event)
    {
        const fy_event_scalar_data &data = event->scalar;
        const std::string_view tag = textOf(data.tag);
        const bool resolve = data.tag ? isCoreScalarTag(tag) : fy_token_scalar_style(data.value) == FYSS_PLAIN;
        const std::string_view text = scalarTextOf(data.value, _source, _scratch);
        // Most scalars are map keys that stay text: they go straight into
        // the key, without a JSON value in between.
        if (!data.anchor && !_stack.empty() && !_stack.back().hasKey && _stack.back().value.is_object()) {
            std::optional<Json> resolved = resolve ? plainValue(text) : std::nullopt;
            _stack.back().bytes += qint64(text.size());
            takeKey(resolved ? keyText(*resolved) : std::string(text));
            return;
        }
        std::optional<Json> resolved = resolve ? plainValue(text) : std::nullopt;
        Json value = resolved ? std::move(*resolved) : Json(std::string(text));
        const std::string anchor(textOf(data.anchor));
        deliver(std::move(value), 1, qint64(text.size()), anchor, anchor.empty() ? 0 : define(anchor), nullptr);
    }

    void alias(const fy_event *event)
    {
        const std::string name(textOf(event->alias.anchor));
        const auto it = _anchors.find(name);
        if (it == _anchors.end())
            throw YamlException(QStringLiteral("The YAML alias at %1 refers to an unknown anchor").arg(placeOf(event)));
        if (!it->second.done)
            throw YamlException(QStringLiteral("The YAML alias at %1 refers to a node that contains it").arg(placeOf(event)));
        const Anchored &target = it->second;
        _aliasNodes += target.nodes;
        if (_aliasNodes > yamlAliasNodeBudget)
            throw YamlException(QStringLiteral("The YAML aliases expand to more than %1 nodes (at %2)")
                                    .arg(yamlAliasNodeBudget)
                                    .arg(placeOf(event)));
        // Few nodes may still hold long texts: a long scalar aliased many
        // times copies its bytes each time.
        _aliasBytes += target.bytes;
        if (_aliasBytes > yamlAliasByteBudget)
            throw YamlException(QStringLiteral("The YAML aliases expand to more than %1 bytes of text (at %2)")
                                    .arg(yamlAliasByteBudget)
                                    .arg(placeOf(event)));
        deliver(target.value, target.nodes, target.bytes, {}, 0, fy_event_start_mark(const_cast<fy_event *>(event)));
    }

    void open(const fy_event *event, Json value, fy_token *anchorToken)
    {
        if (_stack.size() >= size_t(yamlMaxDepth))
            throw YamlException(QStringLiteral("The YAML document is nested deeper than %1 levels (at %2)")
                                    .arg(yamlMaxDepth)
                                    .arg(placeOf(event)));
        std::string anchor(textOf(anchorToken));
        const std::uint64_t definition = anchor.empty() ? 0 : define(anchor);
        const fy_mark *start = fy_event_start_mark(const_cast<fy_event *>(event));
        _stack.push_back(Frame{.value = std::move(value),
                               .anchor = std::move(anchor),
                               .definition = definition,
                               .start = start ? *start : fy_mark{}});
    }

    void close()
    {
        Frame frame = std::move(_stack.back());
        _stack.pop_back();
        if (frame.value.is_object())
            frame.applyMerges();
        deliver(std::move(frame.value), frame.nodes, frame.bytes, frame.anchor, frame.definition, &frame.start);
    }

private:
    std::string_view _source;
    std::string _scratch;
    std::vector<Frame> _stack;
    std::unordered_map<std::string, Anchored> _anchors;
    std::uint64_t _definitions = 0;
    qint64 _aliasNodes = 0;
    qint64 _aliasBytes = 0;
    qint64 _structuredKeyBytes = 0;

    // The text of a map or a list that is a key: its compact JSON form. The
    // text of a key holds the texts of the keys inside it, escaped once more
    // at every level, so nested keys could double it level by level; all of
    // them together may take a few times the source.
    std::string structuredKeyText(const Json &key, const fy_mark *start)
    {
        // The text is UTF-8, but an escape may still spell a character that
        // JSON cannot carry; it becomes U+FFFD rather than a failure.
        std::string text = key.dump(-1, ' ', false, Json::error_handler_t::replace);
        _structuredKeyBytes += qint64(text.size());
        if (_structuredKeyBytes > structuredKeyBudget())
            throw YamlException(QStringLiteral("The YAML keys that are maps or lists take more than %1 bytes of "
                                               "text (at %2)")
                                    .arg(structuredKeyBudget())
                                    .arg(placeOf(start)));
        return text;
    }

    [[nodiscard]] qint64 structuredKeyBudget() const { return 4 * qint64(_source.size()) + 4096; }

    // A new definition of `name`, not done until its node closes.
    std::uint64_t define(const std::string &name)
    {
        _anchors[name] = Anchored{.definition = ++_definitions};
        return _definitions;
    }

    void takeKey(std::string key)
    {
        Frame &parent = _stack.back();
        parent.key = std::move(key);
        parent.keyIsMerge = parent.key == "<<";
        parent.hasKey = true;
    }

    // `start` is where the value starts, for a failure; none for a scalar.
    void deliver(Json value, qint64 nodes, qint64 bytes, const std::string &anchor, std::uint64_t definition,
                 const fy_mark *start)
    {
        if (!anchor.empty()) {
            Anchored &anchored = _anchors[anchor];
            if (anchored.definition == definition)
                anchored = Anchored{
                    .definition = definition, .done = true, .value = value, .nodes = nodes, .bytes = bytes};
        }
        if (_stack.empty()) {
            result = std::move(value);
            return;
        }
        Frame &parent = _stack.back();
        if (parent.value.is_array()) {
            parent.value.push_back(std::move(value));
            parent.nodes += nodes;
            parent.bytes += bytes;
            return;
        }
        parent.bytes += bytes;
        if (!parent.hasKey) {
            takeKey(value.is_structured() ? structuredKeyText(value, start) : keyText(value));
            return;
        }
        parent.hasKey = false;
        parent.nodes += nodes;
        if (!parent.keyIsMerge) {
            parent.set(std::move(parent.key), std::move(value));
        } else if (value.is_array()) {
            for (Json &source : value)
                parent.mergeSources.push_back(std::move(source));
        } else {
            parent.mergeSources.push_back(std::move(value));
        }
    }
};

void ignoreOutput(fy_diag *, void *, const char *, size_t) {}

struct DiagDeleter
{
    // The collected errors are freed only when collecting is turned off.
    void operator()(fy_diag *diag) const
    {
        fy_diag_set_collect_errors(diag, false);
        fy_diag_unref(diag);
    }
};
struct ParserDeleter
{
    void operator()(fy_parser *parser) const { fy_parser_destroy(parser); }
};

// Frees what the parser handed out (an event, a token), also when the
// builder or a check throws.
template <typename T, void (*release)(fy_parser *, T *)>
class ParserHeld
{
public:
    ParserHeld(fy_parser *parser, T *held)
        : _parser(parser)
        , _held(held)
    {
    }
    ~ParserHeld() { release(_parser, _held); }
    ParserHeld(const ParserHeld &) = delete;
    ParserHeld &operator=(const ParserHeld &) = delete;

private:
    fy_parser *_parser;
    T *_held;
};
using EventHolder = ParserHeld<fy_event, fy_parser_event_free>;
using TokenHolder = ParserHeld<fy_token, fy_scan_token_free>;

// The parser's first error, with its place.
QString parserError(fy_diag *diag)
{
    void *iterator = nullptr;
    while (const fy_diag_error *error = fy_diag_errors_iterate(diag, &iterator)) {
        if (error->type < FYET_ERROR)
            continue;
        return QStringLiteral("The YAML text is malformed at %1: %2")
            .arg(placeOf(error->line, error->column), QString::fromUtf8(error->msg ? error->msg : "unknown error"));
    }
    return QStringLiteral("The YAML text is malformed");
}

using Diag = std::unique_ptr<fy_diag, DiagDeleter>;
using Parser = std::unique_ptr<fy_parser, ParserDeleter>;

// A diagnostics object that collects errors rather than printing them.
Diag collectingDiag()
{
    fy_diag_cfg diagConfig;
    fy_diag_cfg_default(&diagConfig);
    diagConfig.fp = nullptr;
    diagConfig.output_fn = ignoreOutput;
    diagConfig.colorize = false;
    Diag diag(fy_diag_create(&diagConfig));
    if (!diag)
        throw std::bad_alloc();
    fy_diag_set_collect_errors(diag.get(), true);
    return diag;
}

// A parser of `text` reporting to `diag`. The builder keeps its own depth
// limit and the last value of a repeated key.
Parser parserOf(std::string_view text, fy_diag *diag)
{
    const fy_parse_cfg config{
        .search_path = nullptr,
        .flags = fy_parse_cfg_flags(FYPCF_QUIET | FYPCF_COLLECT_DIAG | FYPCF_DISABLE_DEPTH_LIMIT
                                    | FYPCF_ALLOW_DUPLICATE_KEYS | FYPCF_DEFAULT_VERSION_1_2),
        .userdata = nullptr,
        .diag = diag,
    };
    Parser parser(fy_parser_create(&config));
    if (!parser || fy_parser_set_string(parser.get(), text.data(), text.size()) != 0)
        throw std::bad_alloc();
    return parser;
}

// Whether the text has a "?" that the scanner could take for an explicit
// key: one followed by a blank, a line break (also one beyond ASCII) or the
// end of the text.
bool mayHoldExplicitKey(std::string_view text)
{
    for (size_t at = text.find('?'); at != std::string_view::npos; at = text.find('?', at + 1)) {
        if (at + 1 == text.size())
            return true;
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next >= 0x80)
            return true;
    }
    return false;
}

// The offset of the first ":" followed by blanks with a tab among them and
// then an indicator that starts a block node ("?", ":", "|", ">" or "-"),
// wherever it stands; none without one.
std::optional<size_t> tabBeforeIndicator(std::string_view text)
{
    for (size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        size_t at = colon + 1;
        bool tab = false;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            tab = text[at++] == '\t' || tab;
        if (tab && at < text.size() && std::string_view("?:|>-").find(text[at]) != std::string_view::npos)
            return colon;
    }
    return std::nullopt;
}

// libfyaml 0.7.12 puts a simple-key record twice on its free list when the
// ":" of a key inside an explicit ("?") key in block context is followed by
// a tab and an indicator (a scan error); destroying the parser then frees
// the record twice. Where the text could hold both, its tokens are scanned
// first and such an explicit key is refused at its place. The scanner hands
// over the "?" before it reads anything after it, and stopping there leaves
// it in a state it cleans up. Scan errors before it are left to the parse,
// which reports them as usual.
void refuseExplicitKeysBesideTabs(std::string_view text)
{
    if (!mayHoldExplicitKey(text))
        return;
    const std::optional<size_t> tab = tabBeforeIndicator(text);
    if (!tab)
        return;
    const Diag diag = collectingDiag();
    const Parser parser = parserOf(text, diag.get());
    int flowDepth = 0;
    for (;;) {
        fy_token *token = fy_scan(parser.get());
        if (!token)
            return;
        const TokenHolder holder(parser.get(), token);
        switch (fy_token_get_type(token)) {
        case FYTT_STREAM_END:
            return;
        case FYTT_FLOW_SEQUENCE_START:
        case FYTT_FLOW_MAPPING_START:
            ++flowDepth;
            break;
        case FYTT_FLOW_SEQUENCE_END:
        case FYTT_FLOW_MAPPING_END:
            --flowDepth;
            break;
        case FYTT_KEY: {
            // A simple key's token is empty; an explicit key's is the "?".
            const fy_mark *start = fy_token_start_mark(token);
            const fy_mark *end = fy_token_end_mark(token);
            if (flowDepth == 0 && start && end && end->input_pos == start->input_pos + 1
                && start->input_pos < text.size() && text[start->input_pos] == '?')
                throw YamlException(QStringLiteral("The YAML explicit key (\"?\") at %1 cannot be read in a text with "
                                                   "a tab between a colon and an indicator (at %2)")
                                        .arg(placeOf(start->line + 1, start->column + 1), placeAt(text, *tab)));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace yaml_loader_detail

using namespace yaml_loader_detail;

Json loadPlainYamlUtf8(const QByteArray &utf8)
{
    checkEncoding(utf8);
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    refuseExplicitKeysBesideTabs(text);
    const Diag diag = collectingDiag();
    const Parser parser = parserOf(text, diag.get());

    // The first document builds the value.
    Builder builder(text);
    bool documentEnded = false;
    while (!documentEnded) {
        fy_event *event = fy_parser_parse(parser.get());
        if (!event)
            break;
        const EventHolder holder(parser.get(), event);
        switch (event->type) {
        case FYET_SCALAR:
            builder.scalar(event);
            break;
        case FYET_ALIAS:
            builder.alias(event);
            break;
        case FYET_SEQUENCE_START:
            builder.open(event, Json::array(), event->sequence_start.anchor);
            break;
        case FYET_MAPPING_START:
            builder.open(event, Json::object(), event->mapping_start.anchor);
            break;
        case FYET_SEQUENCE_END:
        case FYET_MAPPING_END:
            builder.close();
            break;
        case FYET_DOCUMENT_END:
            documentEnded = true;
            break;
        default:
            break;
        }
    }
    // The rest of the stream is read for its errors only: text that is not
    // YAML after the first document (a second root, say) still fails.
    while (fy_event *event = fy_parser_parse(parser.get()))
        fy_parser_event_free(parser.get(), event);
    if (fy_parser_get_stream_error(parser.get()))
        throw YamlException(parserError(diag.get()));
    // Moved out: the tree can be many times the size of the text.
    return builder.result ? std::move(*builder.result) : Json(nullptr);
}

Json loadPlainYaml(const QString &text)
{
    return loadPlainYamlUtf8(text.toUtf8());
}

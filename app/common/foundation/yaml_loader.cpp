#include "app/common/foundation/yaml_loader.h"

#include "app/common/foundation/yaml_writer.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <streambuf>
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

Json resolvePlain(const std::string &text)
{
    std::optional<Json> value = plainValue(text);
    return value ? std::move(*value) : Json(text);
}

bool isCoreScalarTag(const std::string &tag)
{
    return tag == "?" || tag == "tag:yaml.org,2002:null" || tag == "tag:yaml.org,2002:bool"
        || tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float";
}

std::string keyText(const Json &key)
{
    if (key.is_string())
        return key.get<std::string>();
    // A text inside the key may hold bytes that are not UTF-8 (the reader
    // passes them through); they become U+FFFD rather than a failure.
    if (key.is_structured())
        return key.dump(-1, ' ', false, Json::error_handler_t::replace);
    return yamlPlainText(key);
}

QString placeOf(const YAML::Mark &mark)
{
    return QStringLiteral("line %1, column %2").arg(mark.line + 1).arg(mark.column + 1);
}

// Maps past this size find their keys through a hash index.
constexpr size_t indexedMapSize = 16;

struct Frame
{
    Json value;
    YAML::anchor_t anchor = YAML::NullAnchor;
    // Nodes in this subtree, itself included.
    qint64 nodes = 1;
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

struct Anchored
{
    bool done = false;
    Json value;
    qint64 nodes = 0;
};

class Builder : public YAML::EventHandler
{
public:
    std::optional<Json> result;

    void OnDocumentStart(const YAML::Mark &) override {}
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark &, YAML::anchor_t anchor) override { deliver(nullptr, 1, anchor); }

    void OnScalar(const YAML::Mark &, const std::string &tag, YAML::anchor_t anchor, const std::string &value) override
    {
        const bool plain = isCoreScalarTag(tag);
        // Most scalars are map keys that stay text: they go straight into
        // the key, without a JSON value in between.
        if (anchor == YAML::NullAnchor && !_stack.empty() && !_stack.back().hasKey && _stack.back().value.is_object()) {
            std::optional<Json> resolved = plain ? plainValue(value) : std::nullopt;
            takeKey(resolved ? keyText(*resolved) : value);
            return;
        }
        deliver(plain ? resolvePlain(value) : Json(value), 1, anchor);
    }

    void OnAlias(const YAML::Mark &mark, YAML::anchor_t anchor) override
    {
        if (anchor >= _anchors.size() || !_anchors[anchor].done)
            throw YamlException(QStringLiteral("The YAML alias at %1 refers to a node that contains it").arg(placeOf(mark)));
        const Anchored &target = _anchors[anchor];
        _aliasNodes += target.nodes;
        if (_aliasNodes > yamlAliasNodeBudget)
            throw YamlException(QStringLiteral("The YAML aliases expand to more than %1 nodes (at %2)")
                                    .arg(yamlAliasNodeBudget)
                                    .arg(placeOf(mark)));
        deliver(target.value, target.nodes, YAML::NullAnchor);
    }

    void OnSequenceStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        open(mark, Json::array(), anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark &mark, const std::string &, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        open(mark, Json::object(), anchor);
    }
    void OnMapEnd() override
    {
        _stack.back().applyMerges();
        close();
    }

private:
    std::vector<Frame> _stack;
    std::vector<Anchored> _anchors;
    qint64 _aliasNodes = 0;

    void open(const YAML::Mark &mark, Json value, YAML::anchor_t anchor)
    {
        if (_stack.size() >= size_t(yamlMaxDepth))
            throw YamlException(QStringLiteral("The YAML document is nested deeper than %1 levels (at %2)")
                                    .arg(yamlMaxDepth)
                                    .arg(placeOf(mark)));
        if (anchor != YAML::NullAnchor && anchor >= _anchors.size())
            _anchors.resize(anchor + 1);
        _stack.push_back(Frame{.value = std::move(value), .anchor = anchor});
    }

    void close()
    {
        Frame frame = std::move(_stack.back());
        _stack.pop_back();
        deliver(std::move(frame.value), frame.nodes, frame.anchor);
    }

    void takeKey(std::string key)
    {
        Frame &parent = _stack.back();
        parent.key = std::move(key);
        parent.keyIsMerge = parent.key == "<<";
        parent.hasKey = true;
    }

    void deliver(Json value, qint64 nodes, YAML::anchor_t anchor)
    {
        if (anchor != YAML::NullAnchor) {
            if (anchor >= _anchors.size())
                _anchors.resize(anchor + 1);
            _anchors[anchor] = Anchored{.done = true, .value = value, .nodes = nodes};
        }
        if (_stack.empty()) {
            result = std::move(value);
            return;
        }
        Frame &parent = _stack.back();
        if (parent.value.is_array()) {
            parent.value.push_back(std::move(value));
            parent.nodes += nodes;
            return;
        }
        if (!parent.hasKey) {
            takeKey(keyText(value));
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

class ByteBuffer : public std::streambuf
{
public:
    explicit ByteBuffer(const QByteArray &bytes)
    {
        char *begin = const_cast<char *>(bytes.constData());
        setg(begin, begin, begin + bytes.size());
    }
};

} // namespace yaml_loader_detail

using namespace yaml_loader_detail;

Json loadPlainYamlUtf8(const QByteArray &utf8)
{
    ByteBuffer buffer(utf8);
    std::istream input(&buffer);
    Builder builder;
    try {
        YAML::Parser parser(input);
        parser.HandleNextDocument(builder);
    } catch (const YAML::Exception &error) {
        std::string_view message = error.what();
        if (message.starts_with("yaml-cpp: "))
            message.remove_prefix(10);
        throw YamlException(QString::fromUtf8(message.data(), qsizetype(message.size())));
    }
    // Moved out: the tree can be many times the size of the text.
    return builder.result ? std::move(*builder.result) : Json(nullptr);
}

Json loadPlainYaml(const QString &text)
{
    return loadPlainYamlUtf8(text.toUtf8());
}

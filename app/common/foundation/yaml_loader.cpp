#include "app/common/foundation/yaml_loader.h"

#include "app/common/foundation/yaml_writer.h"

#include <nlohmann/json.hpp>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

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

std::optional<Json> integerOf(std::string_view s, int base)
{
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.remove_prefix(1);
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    constexpr auto maxSigned = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude <= maxSigned ? Json(std::int64_t(magnitude)) : Json(magnitude);
    if (magnitude <= maxSigned + 1)
        return Json(magnitude == maxSigned + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude));
    return std::nullopt;
}

// A plain scalar under YAML's core schema.
Json resolvePlain(const std::string &text)
{
    const std::string_view s = text;
    if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL")
        return nullptr;
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    const bool decimal = s.find_first_not_of("0123456789", s.front() == '-' || s.front() == '+') == s.npos
        && s.size() > size_t(s.front() == '-' || s.front() == '+');
    if (decimal) {
        if (auto value = integerOf(s, 10))
            return *value;
    } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o')) {
        if (auto value = integerOf(s.substr(2), s[1] == 'x' ? 16 : 8))
            return *value;
        return text;
    }
    if (decimal || isRealText(s)) {
        std::string_view digits = s;
        if (digits.front() == '+')
            digits.remove_prefix(1);
        double value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return value;
    }
    std::string_view rest = s;
    const bool negative = rest.front() == '-';
    if (rest.front() == '-' || rest.front() == '+')
        rest.remove_prefix(1);
    if (rest == ".inf" || rest == ".Inf" || rest == ".INF")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (s == ".nan" || s == ".NaN" || s == ".NAN")
        return std::numeric_limits<double>::quiet_NaN();
    return text;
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
    if (key.is_structured())
        return key.dump();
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
        deliver(isCoreScalarTag(tag) ? resolvePlain(value) : Json(value), 1, anchor);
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
            parent.key = keyText(value);
            parent.keyIsMerge = parent.key == "<<";
            parent.hasKey = true;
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
    return builder.result.value_or(nullptr);
}

Json loadPlainYaml(const QString &text)
{
    return loadPlainYamlUtf8(text.toUtf8());
}

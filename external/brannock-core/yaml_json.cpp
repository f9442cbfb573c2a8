/*
 * Parses YAML with yaml-cpp and walks the node tree into JSON. parseYamlFile() reads the bytes and
 * hands them to parseYaml(), which loads the tree and starts one Converter for the document;
 * convert() then recurses through sequences and maps, and plain scalars end in resolvePlain(). The
 * value counter spans the whole walk, so a Converter serves one document. Exceptions from yaml-cpp
 * leave as YamlError, the type convertContent() in share_links.cpp catches.
 */
#include "external/brannock-core/yaml_json.h"

#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace brannock {

namespace {

constexpr int maxDepth = 128;
constexpr qint64 maxValues = 1'000'000;

bool isNullText(const std::string &s)
{
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// The tests run in order and the first match wins: "0x1F" gives 31, "010" the integer 10, "1e3"
// the float 1000, and "1.2.3" matches nothing and stays text. Null is settled first, so s[0] below
// is a real character.
Json resolvePlain(const std::string &s)
{
    if (isNullText(s))
        return nullptr;
    // Most scalars are words: only these first characters can start anything else.
    if (!std::strchr("0123456789+-.tTfF", s[0]))
        return s;
    if (s == "true" || s == "True" || s == "TRUE")
        return true;
    if (s == "false" || s == "False" || s == "FALSE")
        return false;
    static const QRegularExpression decimal(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression octal(QStringLiteral("^0o[0-7]+$"));
    static const QRegularExpression hex(QStringLiteral("^0x[0-9a-fA-F]+$"));
    static const QRegularExpression number(
        QStringLiteral("^[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?$"));
    static const QRegularExpression infinity(QStringLiteral("^[-+]?\\.(inf|Inf|INF)$"));
    const QString text = QString::fromStdString(s);
    bool ok = false;
    if (decimal.match(text).hasMatch()) {
        const qint64 v = text.toLongLong(&ok);
        if (ok)
            return v;
        // A decimal beyond the signed 64-bit range, such as 9223372036854775808, becomes a float
        // and may be rounded. An octal or hex value that is too large matches no later pattern and
        // stays text.
        return text.toDouble();
    }
    if (octal.match(text).hasMatch()) {
        const qint64 v = text.mid(2).toLongLong(&ok, 8);
        if (ok)
            return v;
    }
    if (hex.match(text).hasMatch()) {
        const qint64 v = text.mid(2).toLongLong(&ok, 16);
        if (ok)
            return v;
    }
    if (number.match(text).hasMatch())
        return text.toDouble();
    if (infinity.match(text).hasMatch())
        return text.startsWith(u'-') ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    return s;
}

// Marks count lines and columns from zero, hence the additions.
std::string where(const YAML::Mark &mark)
{
    if (mark.is_null())
        return "yaml: ";
    return "yaml: line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) + ": ";
}

class Converter
{
public:
    Json convert(const YAML::Node &node, int depth)
    {
        if (depth > maxDepth)
            throw YamlError(where(node.Mark()) + "nesting is deeper than " + std::to_string(maxDepth));
        // An alias is converted anew at each place it appears, so the count follows the size of
        // the result, not that of the source.
        if (++_values > maxValues)
            throw YamlError("yaml: the document has more than " + std::to_string(maxValues) + " values");
        switch (node.Type()) {
        case YAML::NodeType::Undefined:
        case YAML::NodeType::Null:
            return nullptr;
        case YAML::NodeType::Scalar:
            return scalar(node);
        case YAML::NodeType::Sequence: {
            Json out = Json::array();
            for (const YAML::Node &item : node)
                out.push_back(convert(item, depth + 1));
            return out;
        }
        case YAML::NodeType::Map:
            return map(node, depth);
        }
        return nullptr;
    }

private:
    Json scalar(const YAML::Node &node)
    {
        const std::string &tag = node.Tag();
        const std::string &value = node.Scalar();
        // yaml-cpp tags an untagged plain scalar "?" and a quoted one "!", so 12 becomes a number
        // while "12" stays text. An explicit int, float, bool or null tag sends even a quoted
        // scalar to resolvePlain.
        if (tag == "?")
            return resolvePlain(value);
        if (tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float" || tag == "tag:yaml.org,2002:bool"
            || tag == "tag:yaml.org,2002:null")
            return resolvePlain(value);
        return value;
    }

    Json map(const YAML::Node &node, int depth)
    {
        Json out = Json::object();
        // Merge entries are held apart until the loop ends, so their place in the mapping has no
        // effect: {b: 3, <<: {a: 1, b: 2}} gives a = 1 and b = 3.
        Json merged = Json::object();
        for (const auto &entry : node) {
            if (!entry.first.IsScalar())
                throw YamlError(where(entry.first.Mark()) + "a mapping key must be a scalar");
            const std::string &key = entry.first.Scalar();
            // A quoted "<<" is an ordinary key.
            if (key == "<<" && entry.first.Tag() == "?") {
                mergeInto(merged, entry.second, depth);
                continue;
            }
            out[key] = convert(entry.second, depth + 1);
        }
        // Merged entries never replace the mapping's own keys.
        for (auto &[key, value] : merged.items()) {
            if (!out.contains(key))
                out[key] = std::move(value);
        }
        return out;
    }

    // Earlier sources win: merging [{a: 1}, {a: 2, b: 3}] gives a = 1 and b = 3.
    void mergeInto(Json &merged, const YAML::Node &source, int depth)
    {
        auto mergeOne = [&](const YAML::Node &m) {
            if (!m.IsMap())
                throw YamlError(where(m.Mark()) + "a merge key takes a mapping or a list of mappings");
            Json value = map(m, depth + 1);
            for (auto &[key, v] : value.items()) {
                if (!merged.contains(key))
                    merged[key] = std::move(v);
            }
        };
        if (source.IsSequence()) {
            for (const YAML::Node &m : source)
                mergeOne(m);
        } else {
            mergeOne(source);
        }
    }

    qint64 _values = 0;
};

} // namespace

Json parseYaml(const QByteArray &text)
{
    if (text.size() > maxYamlSize)
        throw YamlError("yaml: the text is larger than " + std::to_string(maxYamlSize) + " bytes");
    YAML::Node root;
    try {
        root = YAML::Load(text.toStdString());
    } catch (const YAML::Exception &e) {
        throw YamlError(where(e.mark) + e.msg);
    }
    try {
        Converter converter;
        return converter.convert(root, 0);
    } catch (const YAML::Exception &e) {
        throw YamlError(where(e.mark) + e.msg);
    }
}

Json parseYamlFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw YamlError(("cannot read " + path + ": " + file.errorString()).toStdString());
    // Checked before readAll(), so a file known to be oversized is not loaded; parseYaml() checks
    // the bytes again.
    if (file.size() > maxYamlSize)
        throw YamlError(("the file " + path + " is too large").toStdString());
    return parseYaml(file.readAll());
}

} // namespace brannock

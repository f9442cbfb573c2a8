#pragma once

// The constant schema of the proxy core's YAML configuration: for every key its
// kind, the values it offers, its nested fields, the fields that depend on the
// sibling `type` key, the item of lists and free-name maps, and the role of a
// scalar that names something of the same document.

#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class YamlKind { scalar, map, list };

// What a scalar names: a rule line, a rule set's payload line, a group or proxy
// (with "GLOBAL" for `outbound`), a provider or a sub-rule.
enum class YamlScalar { plain, rule, rulePayload, outbound, policy, proxyProvider, ruleProvider, subRule };

class YamlSchema;
using YamlNode = std::shared_ptr<const YamlSchema>;

// An ordered map from key to node with a hash index for lookups.
class YamlFields
{
public:
    using Entry = std::pair<QString, YamlNode>;

    YamlFields() = default;
    YamlFields(std::initializer_list<Entry> entries);

    // A key added again keeps its first place and takes the new node.
    void insert(const QString &key, YamlNode node);

    [[nodiscard]] YamlNode value(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const { return _index.contains(key); }
    [[nodiscard]] const std::vector<Entry> &entries() const { return _entries; }
    [[nodiscard]] qsizetype size() const { return qsizetype(_entries.size()); }
    [[nodiscard]] bool empty() const { return _entries.empty(); }
    [[nodiscard]] QList<QString> keys() const;

    friend bool operator==(const YamlFields &a, const YamlFields &b) { return a._entries == b._entries; }

private:
    std::vector<Entry> _entries;
    QHash<QString, qsizetype> _index;
};

// One immutable node, shared through YamlNode. Equal nodes are one object.
class YamlSchema
{
public:
    using Variant = std::pair<QString, YamlFields>;

    YamlKind kind = YamlKind::scalar;
    YamlFields fields;
    std::vector<Variant> variants;
    YamlNode item;
    QList<QString> values;
    YamlScalar scalar = YamlScalar::plain;

    // The detail beside a key suggestion: "{…}", "[…]", up to three values
    // joined with " | " (and " | …" when there are more), or "".
    [[nodiscard]] QString hint() const;

    // The fields plus the named variant's, or every variant's in variant order
    // when `type` is none or names no variant.
    [[nodiscard]] YamlFields fieldsFor(const std::optional<QString> &type) const;

    [[nodiscard]] bool isScalarList() const { return kind == YamlKind::list && item && item->kind == YamlKind::scalar; }

    // Children are compared by identity: they are interned before their parent.
    friend bool operator==(const YamlSchema &a, const YamlSchema &b);
};

// The small builder the schema tree is written with. Every node it hands back
// is interned, so structurally equal nodes are one shared constant.
namespace yamlschema {

[[nodiscard]] YamlNode intern(YamlSchema node);
[[nodiscard]] YamlNode text();
[[nodiscard]] YamlNode flag();
[[nodiscard]] YamlNode oneOf(QList<QString> values);
[[nodiscard]] YamlNode list(const YamlNode &item = text());
[[nodiscard]] YamlNode names(const YamlNode &item);
[[nodiscard]] YamlNode map(YamlFields fields = {});
[[nodiscard]] YamlNode variants(YamlFields fields, std::vector<YamlSchema::Variant> variants);
[[nodiscard]] YamlNode role(YamlScalar scalar, const YamlNode &node = text());
// A list of maps with the given fields.
[[nodiscard]] YamlNode listOf(YamlFields fields);
// `base` with `extra` appended and `without` left out.
[[nodiscard]] YamlFields join(const YamlFields &base, const YamlFields &extra, const QList<QString> &without = {});

} // namespace yamlschema

/*
 * Holds the ordered field maps and the builder of the schema tree. Each builder function fills a
 * YamlSchema and passes it to intern, which returns the pooled node equal to it or adds a new one.
 * Hash and equality look at child pointers instead of descending, so children have to be interned
 * before their parent.
 */
#include "app/editor_schema/yaml_schema.h"

#include <QHashFunctions>

#include <mutex>

YamlFields::YamlFields(std::initializer_list<Entry> entries)
{
    for (const auto &[key, node] : entries)
        insert(key, node);
}

void YamlFields::insert(const QString &key, YamlNode node)
{
    if (const auto found = _index.constFind(key); found != _index.cend()) {
        // Replacing in place keeps the positions stored in the index valid.
        _entries[size_t(*found)].second = std::move(node);
        return;
    }
    _index.insert(key, qsizetype(_entries.size()));
    _entries.emplace_back(key, std::move(node));
}

// An unknown key gives a null node, which the caller has to test before use.
YamlNode YamlFields::value(const QString &key) const
{
    const auto found = _index.constFind(key);
    return found == _index.cend() ? YamlNode{} : _entries[size_t(*found)].second;
}

QList<QString> YamlFields::keys() const
{
    QList<QString> out;
    out.reserve(size());
    for (const auto &entry : _entries)
        out.append(entry.first);
    return out;
}

QString YamlSchema::hint() const
{
    switch (kind) {
    case YamlKind::map:
        return QStringLiteral("{…}");
    case YamlKind::list:
        return QStringLiteral("[…]");
    case YamlKind::scalar:
        break;
    }
    // No values give an empty hint; a, b, c, d give "a | b | c | …".
    if (values.size() <= 3)
        return values.join(QStringLiteral(" | "));
    return values.mid(0, 3).join(QStringLiteral(" | ")) + QStringLiteral(" | …");
}

YamlFields YamlSchema::fieldsFor(const std::optional<QString> &type) const
{
    if (variants.empty())
        return fields;
    YamlFields out = fields;
    const auto add = [&out](const YamlFields &more) {
        for (const auto &[key, node] : more.entries())
            out.insert(key, node);
    };
    if (type) {
        for (const auto &[name, more] : variants) {
            if (name == *type) {
                add(more);
                return out;
            }
        }
    }
    // If several variants define the same key, it keeps the place of its first appearance and
    // takes the node of the last variant.
    for (const auto &variant : variants)
        add(variant.second);
    return out;
}

bool operator==(const YamlSchema &a, const YamlSchema &b)
{
    // Field order counts, as entries are compared in sequence. A member added to YamlSchema must
    // be compared here, or intern would merge nodes that differ only in it.
    return a.kind == b.kind && a.scalar == b.scalar && a.item == b.item && a.values == b.values && a.fields == b.fields
        && a.variants == b.variants;
}

namespace yamlschema {
namespace {

size_t structuralHash(const YamlSchema &node)
{
    // Mixes in the same parts that equality compares, so equal nodes get equal hashes. A collision
    // only costs an extra comparison.
    size_t seed = qHashMulti(0, int(node.kind), int(node.scalar), quintptr(node.item.get()));
    for (const QString &value : node.values)
        seed = qHashMulti(seed, value);
    const auto mix = [&seed](const YamlFields &fields) {
        for (const auto &[key, child] : fields.entries())
            seed = qHashMulti(seed, key, quintptr(child.get()));
    };
    mix(node.fields);
    for (const auto &[name, fields] : node.variants) {
        seed = qHashMulti(seed, name);
        mix(fields);
    }
    return seed;
}

// Several different nodes may share a hash, hence the multi-hash. The pool holds a strong
// reference to each node and removes none, so a child's address is not reused while parents are
// compared by it.
struct Pool
{
    std::mutex lock;
    QMultiHash<size_t, YamlNode> byHash;
};

Pool &pool()
{
    static Pool instance;
    return instance;
}

} // namespace

YamlNode intern(YamlSchema node)
{
    Pool &p = pool();
    const size_t hash = structuralHash(node);
    // Search and insertion share one lock; otherwise two threads could each add an equal node and
    // break comparison by identity.
    const std::lock_guard guard(p.lock);
    for (auto it = p.byHash.constFind(hash); it != p.byHash.cend() && it.key() == hash; ++it) {
        if (**it == node)
            return *it;
    }
    auto shared = std::make_shared<const YamlSchema>(std::move(node));
    p.byHash.insert(hash, shared);
    return shared;
}

YamlNode text()
{
    return intern({});
}

YamlNode flag()
{
    return oneOf({QStringLiteral("true"), QStringLiteral("false")});
}

YamlNode oneOf(QList<QString> values)
{
    YamlSchema node;
    node.values = std::move(values);
    return intern(std::move(node));
}

YamlNode list(const YamlNode &item)
{
    YamlSchema node;
    node.kind = YamlKind::list;
    node.item = item;
    return intern(std::move(node));
}

YamlNode names(const YamlNode &item)
{
    // Sets an item but no fields: the keys are free and the item describes each value.
    YamlSchema node;
    node.kind = YamlKind::map;
    node.item = item;
    return intern(std::move(node));
}

YamlNode map(YamlFields fields)
{
    YamlSchema node;
    node.kind = YamlKind::map;
    node.fields = std::move(fields);
    return intern(std::move(node));
}

YamlNode variants(YamlFields fields, std::vector<YamlSchema::Variant> variants)
{
    YamlSchema node;
    node.kind = YamlKind::map;
    node.fields = std::move(fields);
    node.variants = std::move(variants);
    return intern(std::move(node));
}

YamlNode role(YamlScalar scalar, const YamlNode &base)
{
    // Works on a copy because the base is shared and constant; the base must not be null.
    YamlSchema node = *base;
    node.scalar = scalar;
    return intern(std::move(node));
}

YamlNode listOf(YamlFields fields)
{
    return list(map(std::move(fields)));
}

YamlFields join(const YamlFields &base, const YamlFields &extra, const QList<QString> &without)
{
    YamlFields out;
    for (const auto &[key, node] : base.entries()) {
        // The exclusion applies to the base only. A key named in both `without` and `extra`
        // therefore moves to the end, while one only in `extra` and the base keeps its base
        // position.
        if (!without.contains(key))
            out.insert(key, node);
    }
    for (const auto &[key, node] : extra.entries())
        out.insert(key, node);
    return out;
}

} // namespace yamlschema

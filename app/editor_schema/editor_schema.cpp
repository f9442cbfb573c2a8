/*
 * Maps an editing context to a subtree of the whole configuration's schema and to the key that
 * subtree sits under. Both functions switch over the same enum, so a new context needs a case in
 * each.
 */
#include "app/editor_schema/editor_schema.h"

#include "app/editor_schema/clash_schema.h"

using namespace Qt::Literals::StringLiterals;

YamlNode schemaRoot(EditorSchema schema)
{
    const YamlNode root = clashSchema();
    switch (schema) {
    case EditorSchema::config:
        return root;
    case EditorSchema::dns:
        return root->fields.value(u"dns"_s);
    case EditorSchema::ntp:
        return root->fields.value(u"ntp"_s);
    case EditorSchema::sniffer:
        return root->fields.value(u"sniffer"_s);
    case EditorSchema::proxyGroup:
        // A proxy group text holds one list entry, so the list's item node is returned. The key
        // must exist in the tree, as its node is dereferenced.
        return root->fields.value(u"proxy-groups"_s)->item;
    case EditorSchema::rules:
        return root->fields.value(u"rules"_s);
    case EditorSchema::shareLinks:
        return yamlschema::text();
    case EditorSchema::provider: {
        // Built on the first provider request and shared by later ones.
        static const YamlNode provider = yamlschema::map(
            {{u"proxies"_s, root->fields.value(u"proxies"_s)}, {u"payload"_s, rulePayloadSchema()}});
        return provider;
    }
    }
    return root;
}

std::optional<QString> headerKey(EditorSchema schema)
{
    switch (schema) {
    case EditorSchema::dns:
        return u"dns"_s;
    case EditorSchema::ntp:
        return u"ntp"_s;
    case EditorSchema::sniffer:
        return u"sniffer"_s;
    case EditorSchema::proxyGroup:
        return u"proxy-groups"_s;
    case EditorSchema::config:
    case EditorSchema::rules:
    case EditorSchema::shareLinks:
    case EditorSchema::provider:
        break;
    }
    return std::nullopt;
}

#include "app/editor_schema/editor_schema.h"

#include "app/foundation/codec/yaml_loader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

QString readCorpus(const QString &name)
{
    QFile file(QStringLiteral(LARKMOOR_CLASH_CONFIGS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Every key the schema does not know, with its path ("proxies[3].alterId").
void walk(const YamlNode &node, const Json &json, const QString &path, QList<QString> &unknown)
{
    if (!node)
        return;
    if (json.is_object()) {
        std::optional<QString> type;
        if (const auto found = json.find("type"); found != json.end() && found->is_string())
            type = QString::fromStdString(found->get<std::string>());
        const YamlFields fields = node->fieldsFor(type);
        for (const auto &[rawKey, value] : json.items()) {
            const QString key = QString::fromStdString(rawKey);
            const QString at = path.isEmpty() ? key : path + u'.' + key;
            YamlNode child = fields.value(key);
            if (!child)
                child = node->kind == YamlKind::map ? node->item : YamlNode{};
            if (!child)
                unknown.append(at);
            else
                walk(child, value, at, unknown);
        }
    } else if (json.is_array() && node->item) {
        for (size_t i = 0; i < json.size(); ++i)
            walk(node->item, json[i], path + u'[' + QString::number(i) + u']', unknown);
    }
}

std::string unknownKeys(const Json &json, EditorSchema schema)
{
    QList<QString> unknown;
    walk(schemaRoot(schema), json, {}, unknown);
    return unknown.join(u' ').toStdString();
}

TEST(SchemaCorpusTest, EveryKeyOfTheCorpusIsKnown)
{
    const struct
    {
        const char *file;
        EditorSchema schema;
    } corpus[] = {
        {"full-profile.yaml", EditorSchema::config},    {"proxy-provider.yaml", EditorSchema::provider},
        {"rule-provider.yaml", EditorSchema::provider}, {"dns.yaml", EditorSchema::dns},
        {"ntp.yaml", EditorSchema::ntp},                {"sniffer.yaml", EditorSchema::sniffer},
        {"proxy-group.yaml", EditorSchema::proxyGroup},
    };
    for (const auto &doc : corpus) {
        const QString text = readCorpus(QString::fromUtf8(doc.file));
        ASSERT_FALSE(text.isEmpty()) << doc.file;
        const Json json = loadPlainYaml(text);
        ASSERT_TRUE(json.is_object()) << doc.file;
        EXPECT_EQ(unknownKeys(json, doc.schema), "") << doc.file;
    }
}

TEST(SchemaCorpusTest, PlantedKeysAreReportedWithTheirPath)
{
    const Json profile = loadPlainYaml(readCorpus(u"full-profile.yaml"_s));
    ASSERT_EQ(profile["proxies"][3]["type"], "vless");
    ASSERT_EQ(profile["proxy-groups"][0]["type"], "select");
    ASSERT_EQ(profile["listeners"][0]["type"], "mixed");

    const struct
    {
        const char *name;
        void (*plant)(Json &);
        std::string path;
    } cases[] = {
        {"alterId in a vless proxy", [](Json &j) { j["proxies"][3]["alterId"] = 0; }, "proxies[3].alterId"},
        {"tolerance in a select group", [](Json &j) { j["proxy-groups"][0]["tolerance"] = 50; },
         "proxy-groups[0].tolerance"},
        {"uuid in a mixed listener", [](Json &j) { j["listeners"][0]["uuid"] = "x"; }, "listeners[0].uuid"},
        {"size at the root", [](Json &j) { j["size"] = 1; }, "size"},
    };
    for (const auto &c : cases) {
        Json planted = profile;
        c.plant(planted);
        EXPECT_EQ(unknownKeys(planted, EditorSchema::config), c.path) << c.name;
    }
}

} // namespace

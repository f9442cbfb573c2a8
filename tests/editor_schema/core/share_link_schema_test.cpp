#include "app/editor_schema/editor_schema.h"

#include "app/common/files/app_path.h"
#include "app/core/core_controller.h"
#include "app/foundation/records/json_map.h"
#include "tests/core/core_test_support.h"
#include "tests/support/await_task.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every key of a proxy entry that the schema does not know for its type.
QList<QString> unknownKeys(const YamlNode &node, const Json &json, const QString &path)
{
    QList<QString> unknown;
    if (json.is_object()) {
        std::optional<QString> type;
        if (const auto found = json.find("type"); found != json.end() && found->is_string())
            type = QString::fromStdString(found->get<std::string>());
        const YamlFields fields = node->fieldsFor(type);
        for (const auto &[rawKey, value] : json.items()) {
            const QString key = QString::fromStdString(rawKey);
            YamlNode child = fields.value(key);
            if (!child && node->kind == YamlKind::map)
                child = node->item;
            if (!child)
                unknown.append(path + u'.' + key);
            else
                unknown += unknownKeys(child, value, path + u'.' + key);
        }
    } else if (json.is_array() && node->item) {
        for (size_t i = 0; i < json.size(); ++i)
            unknown += unknownKeys(node->item, json[i], path + u'[' + QString::number(i) + u']');
    }
    return unknown;
}

// The proxies the stand-in core makes from one share link of each scheme it
// reads join the corpus: their keys must all be known.
TEST(ShareLinkSchemaTest, ProxiesDecodedByTheCoreUseKnownKeys)
{
    coretest::ensureTenlow();
    (void)awaitTask(appPath().homeDirPath());
    CoreController controller(coretest::standInCore(u"schema"_s));
    ASSERT_EQ(awaitTask(controller.start()).outcome, CoreLifecycleOutcome::applied);

    const QString vmess = QString::fromLatin1(
        QByteArray(R"({"v":"2","ps":"vm","add":"vm.example.com","port":"443","id":"00000000-0000-0000-0000-000000000001",)"
                   R"("aid":"0","net":"ws","path":"/ws","host":"vm.example.com","tls":"tls","sni":"vm.example.com"})")
            .toBase64());
    const QList<QString> links{
        u"ss://YWVzLTEyOC1nY206cGFzcw@1.2.3.4:8388#ss"_s,
        u"socks5://user:pass@127.0.0.1:1080#socks"_s,
        u"https://user:pass@proxy.example.com:443#http"_s,
        u"trojan://secret@trojan.example.com:443?sni=trojan.example.com&type=grpc&serviceName=svc#trojan"_s,
        u"vmess://"_s + vmess,
        u"vless://00000000-0000-0000-0000-000000000002@vl.example.com:443?security=tls&sni=vl.example.com"
        u"&type=ws&path=%2Fws&host=vl.example.com#vless"_s,
    };
    const QList<QList<JsonMap>> decoded = awaitTask(controller.decodeShareLinks(links));
    (void)awaitTask(controller.close());

    ASSERT_EQ(decoded.size(), links.size());
    const YamlNode proxy = schemaRoot(EditorSchema::config)->fields.value(u"proxies"_s)->item;
    for (qsizetype i = 0; i < links.size(); ++i) {
        ASSERT_EQ(decoded[i].size(), 1) << links[i].toStdString();
        const Json &entry = decoded[i].front().json();
        EXPECT_EQ(unknownKeys(proxy, entry, u"proxy"_s).join(u' ').toStdString(), "") << entry.dump();
    }
}

} // namespace

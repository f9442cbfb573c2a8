/*
 * Reads typed values out of a custom proxy's free-form definition. The named getters look up one
 * exact spelling, while the field and list lookups go through keyIn and accept any letter case. A
 * definition that has only "Server" therefore gives no server here, yet stringsOf("server") finds
 * its text.
 */
#include "app/models/clash_config/custom_proxy.h"

#include "app/enum/rule_enums.h"
#include "app/models/clash_config/proxy_field_schema.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(CustomProxy);

namespace custom_proxy_detail {

// The value under a key in exactly that spelling; null when missing.
const Json &exactValue(const Json &map, const char *key)
{
    // Static, because the function returns a reference that has to outlive the call.
    static const Json none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

} // namespace custom_proxy_detail

using namespace custom_proxy_detail;

REC_JSON_WRITERS(CustomProxy)

QString CustomProxy::name() const
{
    const Json &value = exactValue(definition.json(), "name");
    return value.is_null() ? QString() : rec::textOf(value);
}

QString CustomProxy::type() const
{
    const Json &value = exactValue(definition.json(), "type");
    return value.is_null() ? QString() : rec::textOf(value);
}

std::optional<QString> CustomProxy::server() const
{
    const Json &value = exactValue(definition.json(), "server");
    if (value.is_null())
        return std::nullopt;
    return rec::textOf(value);
}

std::optional<qint64> CustomProxy::port() const
{
    const Json &value = exactValue(definition.json(), "port");
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return value.get<qint64>();
    bool ok = false;
    // Anything that is no JSON integer is read through its text: "443" gives 443, while "443a"
    // fails the conversion and gives none.
    const qint64 port = rec::textOf(value).toLongLong(&ok, 10);
    return ok ? std::optional(port) : std::nullopt;
}

QList<ProxyField> CustomProxy::credentials() const
{
    QList<ProxyField> out;
    // The result follows the order of the type's main fields, not the order of the comparison
    // below.
    for (const ProxyField field : CustomProxyExt::fields(*this)) {
        if (field == ProxyField::username || field == ProxyField::password || field == ProxyField::uuid)
            out.append(field);
    }
    return out;
}

Json CustomProxy::valueOf(ProxyField field) const
{
    // A pointer walks down the nested maps, so that only the value at the end of the path is
    // copied.
    const Json *current = &definition.json();
    for (const QString &key : keyPath(field)) {
        if (!current->is_object())
            return nullptr;
        const auto found = keyIn(*current, key);
        if (!found)
            return nullptr;
        // The spelling that was found is used here, since it may differ from the key in the path
        // and at() throws on a missing key.
        current = &current->at(found->toStdString());
    }
    return *current;
}

QStringList CustomProxy::stringsOf(const QString &key) const
{
    const Json &map = definition.json();
    const auto found = keyIn(map, key);
    if (!found)
        return {};
    const Json &value = map.at(found->toStdString());
    QStringList out;
    if (value.is_array()) {
        // Empty items of a list are kept, unlike an empty text standing alone, which gives no
        // entry.
        for (const Json &item : value)
            out.append(rec::textOf(item));
    } else if (value.is_string() && !value.get_ref<const std::string &>().empty()) {
        out.append(rec::fromJsonText(value));
    }
    return out;
}

QStringList CustomProxy::searchFields() const
{
    QStringList out{name(), type()};
    if (const auto host = server())
        out.append(*host);
    return out;
}

std::optional<QString> CustomProxy::keyIn(const Json &map, const QString &key)
{
    if (!map.is_object())
        return std::nullopt;
    // The exact spelling is tried first, so with both "TLS" and "tls" present, asking for "tls"
    // gives "tls" whatever the order of the map.
    if (map.contains(key.toStdString()))
        return key;
    const QString wanted = key.toLower();
    for (auto it = map.begin(); it != map.end(); ++it) {
        QString candidate = QString::fromStdString(it.key());
        if (candidate.toLower() == wanted)
            return candidate;
    }
    return std::nullopt;
}

bool CustomProxy::isReservedName(const QString &name)
{
    return ruleTargets().contains(name);
}

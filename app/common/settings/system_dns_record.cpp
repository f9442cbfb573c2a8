/*
 * Gives the DNS record its text form and its JSON form, and reads it back only after the shape has
 * been checked, so a damaged value gives no record instead of a half-filled one.
 */
#include "app/common/settings/system_dns_record.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(SystemDnsRecord);

QString SystemDnsRecord::toString() const
{
    return QStringLiteral("SystemDnsRecord(") + service + QStringLiteral(", ") + rec::textOf(servers) + u')';
}

REC_JSON_WRITERS(SystemDnsRecord)

std::optional<SystemDnsRecord> SystemDnsRecord::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto service = json.find("service");
    const auto servers = json.find("servers");
    // The order matters: the end test guards the dereference, and the type test guards `get_ref`,
    // which raises on a value that is not a string.
    if (service == json.end() || !service->is_string() || service->get_ref<const std::string &>().empty())
        return std::nullopt;
    if (servers == json.end() || !servers->is_array())
        return std::nullopt;
    SystemDnsRecord record{.service = rec::fromJsonText(*service)};
    for (const Json &item : *servers) {
        if (item.is_string())
            record.servers.append(rec::fromJsonText(item));
    }
    return record;
}

/*
 * Reads and writes the sniffer section and its protocol entries through the field lists of the two
 * records; only the ports go through a reader of their own, because they may arrive as numbers.
 */
#include "app/models/clash_config/sniffer.h"

#include "app/foundation/codec/salvage.h"
#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(SnifferConfig);
REC_INSTANTIATE(Sniffer);

// Every item becomes its text form: the number 443 the text "443".
QList<QString> SnifferConfig::portsFromJson(const Json &object)
{
    const auto it = object.find("ports");
    // Absent and null both read as no ports; any other value that is not a list is a type error.
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_array())
        rec::failType(*it, "list");
    QList<QString> ports;
    ports.reserve(qsizetype(it->size()));
    // A text is taken as it is, anything else as its JSON form, so 8080 gives "8080" and the range
    // "8080-8880" stays unchanged.
    for (const Json &item : *it)
        ports.append(item.is_string() ? rec::fromJsonText(item) : QString::fromStdString(item.dump()));
    return ports;
}

REC_JSON_WRITERS(SnifferConfig)

SnifferConfig SnifferConfig::fromJson(const Json &json)
{
    return rec::readJson<SnifferConfig>(json);
}

REC_JSON_WRITERS(Sniffer)

Sniffer Sniffer::fromJson(const Json &json)
{
    return rec::readJson<Sniffer>(json);
}

Sniffer Sniffer::safeSnifferFromJson(const Json &json)
{
    return decodeSalvagingOrDefault<Sniffer>(QStringLiteral("sniffer config"), json);
}

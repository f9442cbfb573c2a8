/*
 * Reads and writes proxy records and supplies the texts that a search compares.
 */
#include "app/models/clash_config/proxy.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(Proxy);

REC_JSON_WRITERS(Proxy)

Proxy Proxy::fromJson(const Json &json)
{
    return rec::readJson<Proxy>(json);
}

QStringList Proxy::searchFields() const
{
    return {name, type};
}

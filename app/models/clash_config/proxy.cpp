#include "app/models/clash_config/proxy.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(Proxy);

Json Proxy::toJson() const
{
    return rec::writeJson(*this);
}

Proxy Proxy::fromJson(const Json &json)
{
    return rec::readJson<Proxy>(json);
}

QStringList Proxy::searchFields() const
{
    return {name, type};
}

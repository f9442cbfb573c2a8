#include "app/models/clash_config/proxy.h"

#include "app/models/record_kit/record_json.h"

auto Proxy::fields()
{
    using namespace rec;
    return std::tuple{
        field(&Proxy::name, "name").require(),
        field(&Proxy::type, "type").require(),
        field(&Proxy::now, "now"),
    };
}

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

#include "app/models/core_requests.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(InitParams);
REC_INSTANTIATE(SetupParams);
REC_INSTANTIATE(UpdateParams);
REC_INSTANTIATE(ChangeProxyParams);
REC_INSTANTIATE(OutboundIpParams);
REC_INSTANTIATE(ServiceCheckParams);

Json InitParams::toJson() const
{
    return rec::writeJson(*this);
}

Json SetupParams::toJson() const
{
    return rec::writeJson(*this);
}

Json UpdateParams::toJson() const
{
    return rec::writeJson(*this);
}

Json ChangeProxyParams::toJson() const
{
    return rec::writeJson(*this);
}

Json OutboundIpParams::toJson() const
{
    return rec::writeJson(*this);
}

Json ServiceCheckParams::toJson() const
{
    return rec::writeJson(*this);
}

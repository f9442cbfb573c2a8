#include "app/models/vpn_options.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(VpnOptions);

Json VpnOptions::toJson() const
{
    return rec::writeJson(*this);
}

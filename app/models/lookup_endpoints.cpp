#include "app/models/lookup_endpoints.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(IpQualityHosts);
REC_INSTANTIATE(OutboundIpUrls);
REC_INSTANTIATE(LookupEndpoints);

/*
 * Supplies the JSON writers of the request arguments from their field lists; no reader is defined,
 * since these records are only sent.
 */
#include "app/models/core_requests.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(InitParams);
REC_INSTANTIATE(SetupParams);
REC_INSTANTIATE(UpdateParams);
REC_INSTANTIATE(ChangeProxyParams);
REC_INSTANTIATE(OutboundIpParams);
REC_INSTANTIATE(ServiceCheckParams);

REC_JSON_WRITERS(InitParams)

REC_JSON_WRITERS(SetupParams)

REC_JSON_WRITERS(UpdateParams)

REC_JSON_WRITERS(ChangeProxyParams)

REC_JSON_WRITERS(OutboundIpParams)

REC_JSON_WRITERS(ServiceCheckParams)

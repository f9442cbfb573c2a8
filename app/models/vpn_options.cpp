#include "app/models/vpn_options.h"

#include "app/models/record_kit/record_json.h"

REC_INSTANTIATE(VpnOptions);

REC_JSON_WRITERS(VpnOptions)

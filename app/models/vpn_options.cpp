/*
 * Supplies the out-of-line record and JSON-writing code for the VPN options.
 */
#include "app/models/vpn_options.h"

#include "app/foundation/records/record_json.h"

REC_INSTANTIATE(VpnOptions);

REC_JSON_WRITERS(VpnOptions)

#include "app/models/vpn_options.h"

#include "app/models/record_kit/record_json.h"

auto VpnOptions::fields()
{
    using namespace rec;
    using V = VpnOptions;
    return std::tuple{
        field(&V::enable, "enable"),
        field(&V::port, "port"),
        field(&V::ipv6, "ipv6"),
        field(&V::dnsHijacking, "dnsHijacking"),
        field(&V::accessControlProps, "accessControlProps"),
        field(&V::allowBypass, "allowBypass"),
        field(&V::systemProxy, "systemProxy"),
        field(&V::bypassDomain, "bypassDomain"),
        field(&V::stack, "stack"),
        field(&V::routeAddress, "routeAddress"),
        field(&V::mtu, "mtu"),
        field(&V::congestionController, "congestionController"),
    };
}

REC_INSTANTIATE(VpnOptions);

REC_JSON_WRITERS(VpnOptions)

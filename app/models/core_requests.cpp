#include "app/models/core_requests.h"

#include "app/models/record_kit/record_json.h"

auto InitParams::fields()
{
    using namespace rec;
    return std::tuple{
        field(&InitParams::homeDir, "homeDir", "home-dir"),
        field(&InitParams::version, "version"),
    };
}

auto SetupParams::fields()
{
    using namespace rec;
    return std::tuple{
        field(&SetupParams::selectedMap, "selectedMap", "selected-map"),
        field(&SetupParams::testUrl, "testUrl", "test-url"),
        field(&SetupParams::skipCertVerify, "skipCertVerify", "skip-cert-verify"),
    };
}

auto UpdateParams::fields()
{
    using namespace rec;
    using U = UpdateParams;
    return std::tuple{
        field(&U::tun, "tun"),
        field(&U::mixedPort, "mixedPort", "mixed-port"),
        field(&U::allowLan, "allowLan", "allow-lan"),
        field(&U::findProcessMode, "findProcessMode", "find-process-mode"),
        field(&U::mode, "mode"),
        field(&U::logLevel, "logLevel", "log-level"),
        field(&U::ipv6, "ipv6"),
        field(&U::tcpConcurrent, "tcpConcurrent", "tcp-concurrent"),
        field(&U::externalController, "externalController", "external-controller"),
        field(&U::secret, "secret").hidden(),
        field(&U::unifiedDelay, "unifiedDelay", "unified-delay"),
        field(&U::authentication, "authentication").hidden(),
        field(&U::geoAutoUpdate, "geoAutoUpdate", "geo-auto-update"),
        field(&U::geoUpdateInterval, "geoUpdateInterval", "geo-update-interval"),
        field(&U::geoXUrl, "geoXUrl", "geox-url"),
        field(&U::skipCertVerify, "skipCertVerify", "skip-cert-verify"),
    };
}

auto ChangeProxyParams::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ChangeProxyParams::groupName, "groupName", "group-name"),
        field(&ChangeProxyParams::proxyName, "proxyName", "proxy-name"),
    };
}

auto OutboundIpParams::fields()
{
    using namespace rec;
    return std::tuple{
        field(&OutboundIpParams::proxyName, "proxyName", "proxy-name"),
        field(&OutboundIpParams::urls, "urls"),
        field(&OutboundIpParams::timeout, "timeout"),
    };
}

auto ServiceCheckParams::fields()
{
    using namespace rec;
    return std::tuple{
        field(&ServiceCheckParams::proxyName, "proxyName", "proxy-name"),
        field(&ServiceCheckParams::names, "names"),
        field(&ServiceCheckParams::timeout, "timeout"),
    };
}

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

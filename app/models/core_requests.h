#pragma once

// The arguments the application sends with the core's methods. They are a
// wire format: JSON writers only, every key always written, in the core's
// kebab-case keys. Text forms mask the controller secret and credentials.

#include "app/enum/core_enums.h"
#include "app/foundation/base/log_level.h"
#include "app/models/clash_config/tun.h"

// `initClash`.
struct InitParams : Record<InitParams>
{
    QString homeDir;
    // The operating system's major version.
    qint64 version = 0;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&InitParams::homeDir, "homeDir", "home-dir"),
            field(&InitParams::version, "version"),
        };
    }
    static constexpr std::string_view typeName = "InitParams";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(InitParams);

// `setupConfig`: the core then loads the configuration file written for it.
struct SetupParams : Record<SetupParams>
{
    // Proxy-group name to the chosen proxy.
    OrderedMap<QString, QString> selectedMap;
    QString testUrl;
    bool skipCertVerify = false;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&SetupParams::selectedMap, "selectedMap", "selected-map"),
            field(&SetupParams::testUrl, "testUrl", "test-url"),
            field(&SetupParams::skipCertVerify, "skipCertVerify", "skip-cert-verify"),
        };
    }
    static constexpr std::string_view typeName = "SetupParams";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(SetupParams);

// `updateConfig`: the live update of the general section, built by
// `PatchClashConfig::toUpdateParams`.
struct UpdateParams : Record<UpdateParams>
{
    Tun tun;
    qint64 mixedPort = 0;
    bool allowLan = false;
    FindProcessMode findProcessMode = FindProcessMode::off;
    Mode mode = Mode::rule;
    LogLevel logLevel = LogLevel::error;
    bool ipv6 = false;
    bool tcpConcurrent = false;
    ExternalControllerStatus externalController = ExternalControllerStatus::close;
    QString secret;
    bool unifiedDelay = false;
    // "user:password" entries of the proxy listener.
    QList<QString> authentication;
    bool geoAutoUpdate = false;
    qint64 geoUpdateInterval = 0;
    // Keyed by "mmdb", "asn", "geoip", "geosite".
    OrderedMap<QString, QString> geoXUrl;
    bool skipCertVerify = false;

    static auto fields()
    {
        using namespace rec;
        using U = UpdateParams;
        return rec::FieldList{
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
    static constexpr std::string_view typeName = "UpdateParams";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(UpdateParams);

// `changeProxy`.
struct ChangeProxyParams : Record<ChangeProxyParams>
{
    QString groupName;
    QString proxyName;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ChangeProxyParams::groupName, "groupName", "group-name"),
            field(&ChangeProxyParams::proxyName, "proxyName", "proxy-name"),
        };
    }
    static constexpr std::string_view typeName = "ChangeProxyParams";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(ChangeProxyParams);

// `outboundIp`: the lookup services asked through one proxy, in order.
struct OutboundIpParams : Record<OutboundIpParams>
{
    QString proxyName;
    QList<QString> urls;
    // Milliseconds per lookup.
    qint64 timeout = 0;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&OutboundIpParams::proxyName, "proxyName", "proxy-name"),
            field(&OutboundIpParams::urls, "urls"),
            field(&OutboundIpParams::timeout, "timeout"),
        };
    }
    static constexpr std::string_view typeName = "OutboundIpParams";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(OutboundIpParams);

// `serviceCheck`: the services checked through one proxy, in order.
struct ServiceCheckParams : Record<ServiceCheckParams>
{
    QString proxyName;
    QList<QString> names;
    // Milliseconds per check.
    qint64 timeout = 0;

    static auto fields()
    {
        using namespace rec;
        return rec::FieldList{
            field(&ServiceCheckParams::proxyName, "proxyName", "proxy-name"),
            field(&ServiceCheckParams::names, "names"),
            field(&ServiceCheckParams::timeout, "timeout"),
        };
    }
    static constexpr std::string_view typeName = "ServiceCheckParams";

    [[nodiscard]] Json toJson() const;
    void appendJson(std::string &out) const;
};
REC_EXTERN(ServiceCheckParams);

#pragma once

// The configuration the core runs: what it takes from a parsed config.yaml,
// checked for the mistakes that would make it unusable.

#include "external/brannock-core/json_types.h"
#include "external/brannock-core/rules.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace brannock {

class ConfigError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ProxyDef
{
    QString name;
    QString type; // as written in the configuration, lower case ("socks5")
    Json options; // the whole definition
};

struct GroupDef
{
    QString name;
    QString type; // "select", "url-test", "fallback", "load-balance", "relay"
    QStringList proxies;
    QStringList use; // proxy providers
    QString url;
    int intervalSeconds = 0;
    int toleranceMs = 0;
    int timeoutMs = 5000;
    QString filter;
    QString excludeFilter;
    QString strategy;
    bool includeAll = false;
    bool hidden = false;
    QString icon;
};

struct ProviderDef
{
    QString name;
    bool rules = false; // a rule provider; else a proxy provider
    QString vehicle;    // "http", "file" or "inline"
    QString url;
    QString path;       // absolute
    int intervalSeconds = 0;
    Json payload;       // inline content
    QString behavior;   // rule providers
    QString format;     // rule providers
    QString filter;     // proxy providers
};

struct ConfigModel
{
    int mixedPort = 0;
    bool allowLan = false;
    QString mode = QStringLiteral("rule");
    QString logLevel = QStringLiteral("info");
    bool ipv6 = false;
    QStringList authentication; // "user:password"
    QStringList skipAuthPrefixes;
    QMap<QString, QStringList> hosts;
    std::vector<ProxyDef> proxies;
    std::vector<GroupDef> groups;
    std::vector<Rule> rules;
    std::vector<ProviderDef> providers;
    QMap<QString, QString> geoxUrl; // "geoip", "geosite", "mmdb", "asn"
    QString globalUa;
};

// The built-in outbounds every configuration has.
[[nodiscard]] const QStringList &builtinOutbounds();

// The core's spelling of a proxy or group type ("socks5" -> "Socks5"); empty
// for a type this core does not know.
[[nodiscard]] QString coreTypeName(const QString &configType);
[[nodiscard]] bool isGroupType(const QString &configType);

// One proxy definition: the empty text when usable, else what is wrong.
[[nodiscard]] QString checkProxy(const Json &proxy);

// Reads a parsed configuration; relative provider paths are taken from
// `homeDir`. Raises ConfigError with a message that names the item.
[[nodiscard]] ConfigModel readConfig(const Json &document, const QString &homeDir);

} // namespace brannock

#pragma once

#include <string>
#include <vector>

namespace networksetup {

// The first line of both service listings.
inline constexpr const char *serviceListHeader = "An asterisk (*) denotes that a network service is disabled.";

// The three proxies a network service has.
enum class ProxyKind { web, secureWeb, socks };

// One invocation of the tool, read from its arguments.
struct Command
{
    enum class Action {
        listServices,     // -listallnetworkservices
        setProxy,         // -setwebproxy, -setsecurewebproxy, -setsocksfirewallproxy <service> <host> <port>
        setProxyState,    // -setwebproxystate, ... <service> on|off
        setBypass,         // -setproxybypassdomains <service> <domain>... | Empty
        setAutoProxyState, // -setautoproxystate <service> off
        listServiceOrder,  // -listnetworkserviceorder
        getDnsServers,     // -getdnsservers <service>
        setDnsServers      // -setdnsservers <service> <server>... | Empty
    };

    Action action = Action::listServices;
    ProxyKind kind = ProxyKind::web;
    std::string service;
    std::string host;
    int port = 0;
    bool on = false;
    // Empty for "Empty".
    std::vector<std::string> domains;
    std::vector<std::string> servers;
};

// Reads the arguments (without the program name). Raises ToolError with a
// one-line reason for an unknown command, a wrong number of arguments, a port
// outside 1 to 65535, a state other than on or off, or a host, domain or DNS
// server that is empty or holds white space or control characters.
[[nodiscard]] Command parseCommand(const std::vector<std::string> &arguments);

// The one command of the tool called as `route`: "-n get default". Raises
// ToolError for any other arguments.
void parseRouteCommand(const std::vector<std::string> &arguments);

} // namespace networksetup

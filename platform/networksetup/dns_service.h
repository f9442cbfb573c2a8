#pragma once

// The DNS commands of the tool and its `route` form. On Linux each network
// interface but the loopback is a network service of its own name; its DNS
// servers are those systemd-resolved holds for the link, read and set with
// `resolvectl` (the link given by its index). Without systemd-resolved the
// commands fail.

#include "platform/networksetup/command_line.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace networksetup {

struct NetworkInterface
{
    unsigned index = 0;
    std::string name;
};

// What a child process gave back.
struct ChildRun
{
    int exitCode = 0;
    std::string output;
    std::string errorOutput;
};

// The system the DNS commands act on; tests give one of their own.
struct DnsSystem
{
    std::vector<NetworkInterface> interfaces;
    bool resolvedRuns = false;
    // Runs resolvectl with the arguments. Raises ToolError when it cannot
    // be started.
    std::function<ChildRun(const std::vector<std::string> &arguments)> resolvectl;
};

// This machine: its interfaces (by index), whether systemd-resolved answers
// on its socket, and /usr/bin/resolvectl.
[[nodiscard]] DnsSystem localDnsSystem();

// The output of -listnetworkserviceorder, -getdnsservers or -setdnsservers
// (nothing). Raises ToolError for a service that is no interface, without
// systemd-resolved, or when resolvectl fails or answers what it should not.
[[nodiscard]] std::string runDnsCommand(const DnsSystem &system, const Command &command);

// The -listnetworkserviceorder listing: the header line, then for each
// interface "(<n>) <name>" and "(Hardware Port: <name>, Device: <name>)",
// blocks ended by an empty line.
[[nodiscard]] std::string serviceOrderListing(const std::vector<NetworkInterface> &interfaces);

// The servers of a `resolvectl dns <link>` answer ("Link 2 (eth0): 1.1.1.1
// 9.9.9.9"); none when it has no such line.
[[nodiscard]] std::optional<std::vector<std::string>> parseResolvectlDns(const std::string &output);

// The interface of the default route in a /proc/net/route table: the up
// route to 0.0.0.0/0 of the lowest metric; none without one.
[[nodiscard]] std::optional<std::string> defaultRouteInterface(const std::string &routeTable);

// The tool called as `route -n get default`: "interface: <name>" and a line
// break, from /proc/net/route. Raises ToolError without a default route.
[[nodiscard]] std::string routeGetDefault();

} // namespace networksetup

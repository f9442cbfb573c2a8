/*
 * Answers the DNS commands and the default-route query from the system's own tools and tables.
 * localDnsSystem gathers the interfaces, the presence of the resolver's socket and a callable that
 * starts resolvectl into one DnsSystem, and runDnsCommand works from that value, so it can run
 * against a made-up system. Service names become interface indexes before resolvectl is called,
 * and its answer to a query goes through a parser. The route query shares none of this state and
 * reads the kernel's table directly.
 */
#include "platform/networksetup/dns_service.h"

#include "platform/networksetup/tool_error.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <net/if.h>
#include <sstream>
#include <sys/stat.h>

namespace networksetup {
namespace {

constexpr const char *resolvectlPath = "/usr/bin/resolvectl";
constexpr const char *resolvedSocket = "/run/systemd/resolve/io.systemd.Resolve";

std::vector<NetworkInterface> interfacesOfThisMachine()
{
    std::vector<NetworkInterface> found;
    struct if_nameindex *names = if_nameindex();
    if (!names)
        throw ToolError(std::string("cannot list the network interfaces: ") + g_strerror(errno));
    // The array ends with an entry whose index is 0 and whose name is null, so the index is tested
    // before the name is made into a string.
    for (const struct if_nameindex *entry = names; entry->if_index != 0; ++entry)
        if (std::string(entry->if_name) != "lo")
            found.push_back({entry->if_index, entry->if_name});
    if_freenameindex(names);
    // The listing numbers services by position, so sorting keeps those numbers from depending on
    // the order the system call returns.
    std::sort(found.begin(), found.end(),
              [](const NetworkInterface &a, const NetworkInterface &b) { return a.index < b.index; });
    return found;
}

// Looks at the file type without connecting; a path that cannot be examined counts as no socket.
bool socketExists(const char *path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISSOCK(info.st_mode);
}

ChildRun runChild(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    g_autofree char *output = nullptr;
    g_autofree char *errorOutput = nullptr;
    int status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr, &output,
                      &errorOutput, &status, &error))
        throw ToolError("cannot run " + arguments[0] + ": " + escaped(error ? error->message : "unknown error"));
    ChildRun run;
    // A child ended by a signal has no exit code; -1 differs from 0, so resolvectl() reports that
    // as a failure too.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = output ? output : "";
    run.errorOutput = errorOutput ? errorOutput : "";
    return run;
}

// The reference points into system.interfaces, so it lasts no longer than `system` and its
// unchanged vector.
const NetworkInterface &interfaceOf(const DnsSystem &system, const std::string &service)
{
    const auto found = std::find_if(system.interfaces.begin(), system.interfaces.end(),
                                    [&](const NetworkInterface &i) { return i.name == service; });
    if (found == system.interfaces.end())
        throw ToolError(quoted(service) + " is not a network service");
    return *found;
}

std::string firstLine(const std::string &text)
{
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no reason given" : line;
}

// Runs resolvectl, which must exit with 0.
std::string resolvectl(const DnsSystem &system, const std::vector<std::string> &arguments)
{
    const ChildRun run = system.resolvectl(arguments);
    if (run.exitCode != 0)
        throw ToolError("resolvectl failed: " + escaped(firstLine(run.errorOutput)));
    return run.output;
}

std::vector<std::string> fields(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string field; in >> field;)
        out.push_back(field);
    return out;
}

} // namespace

DnsSystem localDnsSystem()
{
    DnsSystem system;
    system.interfaces = interfacesOfThisMachine();
    system.resolvedRuns = socketExists(resolvedSocket);
    system.resolvectl = [](const std::vector<std::string> &arguments) {
        std::vector<std::string> argv{resolvectlPath};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runChild(argv);
    };
    return system;
}

std::string serviceOrderListing(const std::vector<NetworkInterface> &interfaces)
{
    std::string out = std::string(serviceListHeader) + '\n';
    // Numbers are positions from 1, not interface indexes: indexes 2 and 5 are listed as (1) and
    // (2).
    int number = 0;
    for (const NetworkInterface &interface : interfaces) {
        const std::string &name = interface.name;
        out += '(' + std::to_string(++number) + ") " + name + '\n';
        out += "(Hardware Port: " + name + ", Device: " + name + ")\n\n";
    }
    return out;
}

std::optional<std::vector<std::string>> parseResolvectlDns(const std::string &output)
{
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const size_t close = line.find("):");
        if (line.rfind("Link ", 0) != 0 || close == std::string::npos)
            continue;
        return fields(line.substr(close + 2));
    }
    return std::nullopt;
}

std::string runDnsCommand(const DnsSystem &system, const Command &command)
{
    // Answered before the resolver check, so the listing works without systemd-resolved.
    if (command.action == Command::Action::listServiceOrder)
        return serviceOrderListing(system.interfaces);
    const NetworkInterface &interface = interfaceOf(system, command.service);
    if (!system.resolvedRuns)
        throw ToolError("the DNS servers of " + quoted(command.service)
                        + " are set through systemd-resolved, which is not running");
    const std::string link = std::to_string(interface.index);
    if (command.action == Command::Action::getDnsServers) {
        const auto servers = parseResolvectlDns(resolvectl(system, {"dns", link}));
        if (!servers)
            throw ToolError("resolvectl gave no DNS servers for " + quoted(command.service));
        if (servers->empty())
            return "There aren't any DNS Servers set on " + command.service + ".\n";
        std::string out;
        for (const std::string &server : *servers)
            out += server + '\n';
        return out;
    }
    // Whatever is not a listing or a query is treated as setDnsServers, so callers must pass DNS
    // commands only, as main does through isDnsCommand.
    std::vector<std::string> arguments{"dns", link};
    if (command.servers.empty())
        arguments.emplace_back(); // resolvectl clears the list for one empty argument
    arguments.insert(arguments.end(), command.servers.begin(), command.servers.end());
    resolvectl(system, arguments);
    return {};
}

std::optional<std::string> defaultRouteInterface(const std::string &routeTable)
{
    constexpr unsigned long routeUp = 0x1;
    std::istringstream in(routeTable);
    std::string line;
    std::getline(in, line); // the header
    std::optional<std::string> best;
    long bestMetric = LONG_MAX;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        // Columns 1 and 7 are destination and mask; both must be zero for a default route. The
        // size test comes first so that f[7] exists.
        if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000")
            continue;
        char *end = nullptr;
        const unsigned long flags = std::strtoul(f[3].c_str(), &end, 16);
        const long metric = std::strtol(f[6].c_str(), nullptr, 10);
        // Flags are hexadecimal: 0003 has the up bit, 0002 has not. On equal metrics the earlier
        // route stays, so up routes with metrics 600, 100 and 100 give the second.
        if (*end != '\0' || !(flags & routeUp) || metric >= bestMetric)
            continue;
        best = f[0];
        bestMetric = metric;
    }
    return best;
}

std::string routeGetDefault()
{
    std::ifstream file("/proc/net/route");
    if (!file)
        throw ToolError("cannot read /proc/net/route");
    std::ostringstream table;
    table << file.rdbuf();
    const std::optional<std::string> interface = defaultRouteInterface(table.str());
    if (!interface)
        throw ToolError("no default route");
    return "interface: " + *interface + '\n';
}

} // namespace networksetup

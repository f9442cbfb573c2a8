// larkmoor-networksetup: the subset of the macOS `networksetup` command line
// that the system-proxy setter and the system DNS use, for Linux desktops.
// The desktop's proxy settings (GSettings, org.gnome.system.proxy) are the
// one proxy service, "Desktop", listed when their schema is installed; each
// network interface is a DNS service. Called as larkmoor-route (a link to
// it) the tool answers `route -n get default`. See README.md.
//
// Exits 0 on success; otherwise prints one line on standard error and exits 1.

#include "platform/networksetup/command_line.h"
#include "platform/networksetup/desktop_proxy.h"
#include "platform/networksetup/dns_service.h"
#include "platform/networksetup/recording.h"
#include "platform/networksetup/service_state.h"
#include "platform/networksetup/tool_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace networksetup {
namespace {

bool isDnsCommand(const Command &command)
{
    switch (command.action) {
    case Command::Action::listServiceOrder:
    case Command::Action::getDnsServers:
    case Command::Action::setDnsServers:
        return true;
    default:
        return false;
    }
}

// The tool runs as `route` when it is called by that name or through the
// larkmoor-route link.
bool calledAsRoute(const char *program)
{
    const std::string name = std::strrchr(program, '/') ? std::strrchr(program, '/') + 1 : program;
    return name == "route" || name == "larkmoor-route";
}

void requireService(const std::vector<std::string> &known, const std::string &service)
{
    if (std::find(known.begin(), known.end(), service) == known.end())
        throw ToolError(quoted(service) + " is not a network service");
}

int runRecorded(const Recording &recording, const std::vector<std::string> &arguments)
{
    const long number = appendToLog(recording, arguments);
    if (recording.failAt && *recording.failAt == number)
        throw ToolError("command " + std::to_string(number) + " fails as asked");
    const Command command = parseCommand(arguments);
    if (command.action == Command::Action::listServices) {
        std::printf("%s\n", serviceListHeader);
        if (!recording.services.empty())
            std::printf("%s\n", recording.services.c_str());
        return 0;
    }
    const std::vector<std::string> names = recordedServiceNames(recording);
    if (command.action == Command::Action::listServiceOrder) {
        std::vector<NetworkInterface> services;
        for (const std::string &name : names)
            services.push_back({unsigned(services.size() + 1), name});
        std::fputs(serviceOrderListing(services).c_str(), stdout);
        return 0;
    }
    requireService(names, command.service);
    if (command.action == Command::Action::getDnsServers)
        std::printf("There aren't any DNS Servers set on %s.\n", command.service.c_str());
    return 0;
}

int runOnDesktop(const std::vector<std::string> &arguments)
{
    const Command command = parseCommand(arguments);
    if (isDnsCommand(command)) {
        std::fputs(runDnsCommand(localDnsSystem(), command).c_str(), stdout);
        return 0;
    }
    const bool desktop = desktopSchemaInstalled();
    if (command.action == Command::Action::listServices) {
        std::printf("%s\n", serviceListHeader);
        if (desktop)
            std::printf("%s\n", desktopService);
        return 0;
    }
    requireService(desktop ? std::vector<std::string>{desktopService} : std::vector<std::string>{}, command.service);
    // The desktop first: a setting that cannot be written leaves the state
    // file as it was.
    const StateFile file;
    ServiceState state = file.load(command.service);
    applyCommand(state, command);
    applyToDesktop(state, command);
    file.save(command.service, state);
    return 0;
}

} // namespace
} // namespace networksetup

int main(int argc, char **argv)
{
    using namespace networksetup;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool route = argc > 0 && calledAsRoute(argv[0]);
    try {
        if (route) {
            parseRouteCommand(arguments);
            std::fputs(routeGetDefault().c_str(), stdout);
            return 0;
        }
        if (const auto recording = recordingFromEnvironment())
            return runRecorded(*recording, arguments);
        return runOnDesktop(arguments);
    } catch (const ToolError &error) {
        std::fprintf(stderr, "%s: %s\n", route ? "larkmoor-route" : "larkmoor-networksetup", error.what());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s: %s\n", route ? "larkmoor-route" : "larkmoor-networksetup",
                     escaped(error.what()).c_str());
    }
    return 1;
}

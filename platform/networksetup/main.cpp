// larkmoor-networksetup: the subset of the macOS `networksetup` command line
// that the system-proxy setter uses, for Linux desktops. The desktop's proxy
// settings (GSettings, org.gnome.system.proxy) are the one network service,
// "Desktop", listed when their schema is installed. See README.md.
//
// Exits 0 on success; otherwise prints one line on standard error and exits 1.

#include "platform/networksetup/command_line.h"
#include "platform/networksetup/desktop_proxy.h"
#include "platform/networksetup/recording.h"
#include "platform/networksetup/service_state.h"
#include "platform/networksetup/tool_error.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace networksetup {
namespace {

constexpr const char *listHeader = "An asterisk (*) denotes that a network service is disabled.";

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
        std::printf("%s\n", listHeader);
        if (!recording.services.empty())
            std::printf("%s\n", recording.services.c_str());
        return 0;
    }
    requireService(recordedServiceNames(recording), command.service);
    return 0;
}

int runOnDesktop(const std::vector<std::string> &arguments)
{
    const Command command = parseCommand(arguments);
    const bool desktop = desktopSchemaInstalled();
    if (command.action == Command::Action::listServices) {
        std::printf("%s\n", listHeader);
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
    try {
        if (const auto recording = recordingFromEnvironment())
            return runRecorded(*recording, arguments);
        return runOnDesktop(arguments);
    } catch (const ToolError &error) {
        std::fprintf(stderr, "larkmoor-networksetup: %s\n", error.what());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "larkmoor-networksetup: %s\n", escaped(error.what()).c_str());
    }
    return 1;
}

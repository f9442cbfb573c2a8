#pragma once

#include "platform/networksetup/command_line.h"

#include <array>
#include <string>
#include <vector>

namespace networksetup {

struct ProxyValues
{
    std::string host;
    int port = 0;
    bool on = false;
};

// The last values the tool was given for one network service. Each command
// is its own process, so they live in a state file between runs.
struct ServiceState
{
    std::array<ProxyValues, 3> proxies; // indexed by ProxyKind
    std::vector<std::string> bypassDomains;

    [[nodiscard]] ProxyValues &proxy(ProxyKind kind) { return proxies[size_t(kind)]; }
    [[nodiscard]] const ProxyValues &proxy(ProxyKind kind) const { return proxies[size_t(kind)]; }
    [[nodiscard]] bool anyOn() const;
};

// `command` applied to `state`.
void applyCommand(ServiceState &state, const Command &command);

// The state file: one group per service. Written whole, owner-only, through
// a temporary file and a rename, so a failed write leaves the old file.
class StateFile
{
public:
    // `$XDG_STATE_HOME/larkmoor/networksetup.ini`.
    StateFile();
    explicit StateFile(std::string path);

    [[nodiscard]] const std::string &path() const { return _path; }

    // A service the file does not hold reads as all off. Raises ToolError
    // when the file exists but cannot be read or holds a value of the wrong
    // form; nothing is written then.
    [[nodiscard]] ServiceState load(const std::string &service) const;
    // Replaces the service's group and keeps the others.
    void save(const std::string &service, const ServiceState &state) const;

private:
    std::string _path;
};

} // namespace networksetup

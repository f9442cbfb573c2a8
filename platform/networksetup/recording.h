#pragma once

#include <optional>
#include <string>
#include <vector>

namespace networksetup {

// The recording mode, for tests of the programs that run the tool: instead
// of changing any settings the tool appends each invocation to a log file and
// answers from the environment.
//
//   LARKMOOR_NETWORKSETUP_LOG       the log file; setting it turns the mode on.
//                                   One line per invocation: the arguments,
//                                   each escaped (\\, \t, \n, \r, \xNN),
//                                   separated by tabs.
//   LARKMOOR_NETWORKSETUP_SERVICES  the service lines -listallnetworkservices
//                                   prints after its header, separated by
//                                   line breaks (a leading "*" marks a
//                                   disabled service). None when unset.
//   LARKMOOR_NETWORKSETUP_FAIL_AT   N: the Nth invocation recorded in the log
//                                   (counting from 1, the listing included)
//                                   exits with 1.
struct Recording
{
    std::string logPath;
    std::string services;
    std::optional<long> failAt;
};

// The recording mode of the environment, if it is on. Raises ToolError when
// LARKMOOR_NETWORKSETUP_FAIL_AT is not a positive whole number.
[[nodiscard]] std::optional<Recording> recordingFromEnvironment();

// Appends the invocation and answers its number in the log (from 1). The
// file is locked while it is counted and written, owner-only.
[[nodiscard]] long appendToLog(const Recording &recording, const std::vector<std::string> &arguments);

// The names of the listed services, disabled ones included: each line
// trimmed and without a leading "*".
[[nodiscard]] std::vector<std::string> recordedServiceNames(const Recording &recording);

} // namespace networksetup

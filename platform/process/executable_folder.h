#pragma once

#include <filesystem>
#include <system_error>

namespace process {

// The folder of the running executable, from /proc/self/exe: it serves
// before the application object exists and on any thread. Empty, with
// `error` set, when the system does not say.
[[nodiscard]] std::filesystem::path executableFolder(std::error_code &error);

} // namespace process

/*
 * Resolves the /proc/self/exe link and returns its parent folder, reporting failure through the
 * error code instead of throwing.
 */
#include "platform/process/executable_folder.h"

namespace process {

std::filesystem::path executableFolder(std::error_code &error)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

} // namespace process

/*
 * Follows the /proc/self/exe link to the program's folder, or gives "./" when it cannot be read.
 */
#include "ExecutableFolder.h"

#include <filesystem>

std::string ExecutableFolder()
{
    std::error_code ec;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    return executable.parent_path().string() + "/";
}

/*
 * Climbs from a folder to its nearest existing parent; a relative "a/b" with neither present
 * shrinks to empty and gives ".".
 */
#include "DiskSpaceParts.h"

#include "Utf8Path.h"

#include <filesystem>

std::string NearestExistingFolder(const std::string& folder)
{
    std::filesystem::path path = PathFromUtf8(folder);
    std::error_code ec;
    while (!path.empty() && !std::filesystem::is_directory(path, ec)) {
        const std::filesystem::path parent = path.parent_path();
        // A root is its own parent, so without this a missing root would loop forever.
        if (parent == path)
            break;
        path = parent;
    }
    return path.empty() ? std::string(".") : Utf8FromPath(path);
}

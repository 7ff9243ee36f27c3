/*
 * Asks for write and search permission together, as creating a file in a folder needs both.
 */
#include "WritableFolder.h"

#include <unistd.h>

bool IsWritableFolder(const std::string& folder)
{
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

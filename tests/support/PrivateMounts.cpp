/*
 * Unshares the mount namespace, then stops propagation, which could carry mounts back outside.
 */
#include "PrivateMounts.h"

#include <sched.h>
#include <sys/mount.h>

bool EnterPrivateMountNamespace()
{
    static const bool entered = unshare(CLONE_NEWNS) == 0
        && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

#pragma once

#include <string>
#include <system_error>

// An advisory lock on a folder, held for the object's life. The kernel drops
// it however the process ends, so a crashed run never leaves the folder locked.
class FolderLock {
public:
    // Locks `folder`, creating it first when it is missing.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Why the lock is not held: std::errc::device_or_resource_busy when another
    // process holds it (InUse), else the system's reason (the folder cannot
    // be opened or locked). Clear while it is held.
    const std::error_code& Failure() const { return m_failure; }
    bool Held() const { return !m_failure; }
    bool InUse() const { return m_failure == std::errc::device_or_resource_busy; }

private:
#ifdef _WIN32
    void* m_lock = nullptr; // the folder's named mutex
#else
    int m_fd = -1;
#endif
    std::error_code m_failure;
};

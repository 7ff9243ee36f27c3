#pragma once

#include <string>

// An advisory lock on a folder, held for the object's life. The kernel drops
// it however the process ends, so a crashed run never leaves the folder locked.
class FolderLock {
public:
    enum class LockState { Held, Busy, Unavailable };

    // Locks `folder`, creating it first when it is missing. Busy when another
    // process holds the lock; Unavailable when the folder cannot be opened.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    LockState State() const { return m_state; }

private:
#ifdef _WIN32
    void* m_lock = nullptr; // the folder's named mutex
#else
    int m_fd = -1;
#endif
    LockState m_state = LockState::Unavailable;
};

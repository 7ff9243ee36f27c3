/*
 * Builds the default rest and its wake-up on one flag under m_restMutex, and logs failed folder
 * openings.
 */
#include "EngineHost.h"

#include <ErrorText.h>

void EngineHost::Rest(std::chrono::milliseconds interval)
{
    std::unique_lock lock(m_restMutex);
    m_restEnds.wait_for(lock, interval, [this] { return m_woken; });
    // Cleared under the lock, so several wakes before a rest shorten only that one.
    m_woken = false;
}

void EngineHost::Wake()
{
    {
        const std::lock_guard lock(m_restMutex);
        m_woken = true;
    }
    m_restEnds.notify_one();
}

void EngineHost::OpenFolderOrLog(const std::string& folder)
{
    if (const std::error_code ec = OpenFolder(folder))
        AppendEngineLogA("the folder could not be opened: " + folder + ": " + ErrorText(ec));
}

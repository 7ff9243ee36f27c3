#pragma once

#include "ScriptedHost.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

// The user who reads a storage error on the status line and does what it
// asks: mends what is wrong, presses "暫停" and a moment later "繼續". Every
// error is answered, not only the first: write-backs still queued at the
// continue may fail again, and the status line then shows the next one.
class StorageErrorUser {
public:
    explicit StorageErrorUser(std::function<void()> mend) : m_mend(std::move(mend)) {}

    // Runs in the host's pump step.
    void Answer(ScriptedHost& host);

    // The first storage error the status line showed; empty when none came.
    const std::string& FirstError() const { return m_firstError; }
    // The progress the status line showed with it.
    float ProgressAtFirstError() const { return m_progressAtFirstError; }

private:
    std::function<void()> m_mend;
    std::string m_firstError;
    float m_progressAtFirstError = 0;
    bool m_paused = false;
    int m_pausedPumps = 0;
    std::size_t m_statusesBeforeContinue = 0; // a status older than the last continue is not answered again
};

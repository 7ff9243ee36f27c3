/*
 * Alternates between two phases, one pump step at a time: unpaused, it looks for an error in the
 * newest status; paused, it counts three pumps that see bt_pause, then continues.
 */
#include "StorageErrorUser.h"

void StorageErrorUser::Answer(ScriptedHost& host)
{
    if (m_paused) {
        if (host.m_state == bt_pause && ++m_pausedPumps == 3) {
            host.m_state.Continue();
            m_paused = false;
            m_statusesBeforeContinue = host.statuses.size();
        }
        return;
    }
    if (host.m_state != bt_running || host.statuses.size() <= m_statusesBeforeContinue)
        return;
    const StatusReport& status = host.statuses.back();
    if (!status.text.starts_with("存檔錯誤："))
        return;
    if (m_firstError.empty()) {
        m_firstError = status.text;
        m_progressAtFirstError = status.progress;
    }
    m_mend();
    host.m_state.Pause();
    m_paused = true;
    m_pausedPumps = 0;
}

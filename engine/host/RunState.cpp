/*
 * Each operation tests the current state before it assigns, so a request that comes in the wrong
 * state is silently ignored; Quit and Ended alone assign whatever the state was.
 */
#include "RunState.h"

void RunState::Pause()
{
    if (m_state == bt_running)
        m_state = bt_pause;
}

void RunState::Continue()
{
    if (m_state == bt_pause)
        m_state = bt_running;
}

void RunState::Quit()
{
    m_state = bt_quit;
}

void RunState::Begin()
{
    if (m_state == bt_default)
        m_state = bt_running;
}

void RunState::Finished()
{
    if (m_state != bt_quit)
        m_state = bt_finish;
}

void RunState::Seeding()
{
    if (m_state != bt_quit)
        m_state = bt_seeding;
}

void RunState::DownloadAgain()
{
    if (m_state == bt_finish || m_state == bt_seeding)
        m_state = bt_running;
}

void RunState::Ended()
{
    m_state = bt_finish;
}

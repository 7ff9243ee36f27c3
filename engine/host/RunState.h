#pragma once

#include "BtState.h"

// The engine state m_state, and every change it can take. The user's
// requests (the window's buttons and close box, the terminal's signals, the
// end of the user's session) and the engine's own steps are its named
// operations; nothing else changes it. Only the window's thread reads and
// changes it: a request made inside one of the engine's pump steps is seen at
// the engine's next read (the poll loop reads it at the top of each pass,
// after each alert and after the status line).
//
//   bt_default --Begin--> bt_running <--Pause/Continue--> bt_pause
//   bt_running, bt_pause --Finished--> bt_finish --Seeding--> bt_seeding
//   bt_finish, bt_seeding --DownloadAgain--> bt_running (a check found pieces missing)
//   any --Quit--> bt_quit;  any --Ended--> bt_finish (the run is over)
//
// A close while the engine starts or asks its question wins: Begin, Finished
// and Seeding leave bt_quit as it is.
class RunState {
public:
    operator BtState() const { return m_state; }

    // The user's requests.
    // Pauses a running download (the start button reads "繼續").
    void Pause();
    // Continues a paused one (the button reads "暫停" again).
    void Continue();
    // Ends the run: the engine leaves its loop and saves on the way out.
    void Quit();

    // The engine's steps.
    // The torrent is in the session and downloads.
    void Begin();
    // libtorrent calls it finished, or the completion's question was answered.
    void Finished();
    // libtorrent calls it seeding: the start button closes the program.
    void Seeding();
    // A check of the complete payload found pieces missing: it downloads again.
    void DownloadAgain();
    // The run is over, however it went: nothing starts again in this program run.
    void Ended();

private:
    BtState m_state = bt_default;
};

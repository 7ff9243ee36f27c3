#pragma once

#include <cstdint>

// The engine state's values. RunState holds the state and makes its every
// change; the driver reads it afresh at fixed points of every pass.
enum BtState : std::int32_t {
    bt_default = 0,    // idle: nothing started, or the last start failed before the torrent was added
    bt_init = 1,       // named only
    bt_setting_ok = 2, // named only
    bt_running = 3,    // downloading
    bt_pause = 4,      // paused by the user
    bt_finish = 5,     // the torrent finished; also the state left behind when the driver returns
    bt_quit = 6,       // the user closes the program
    bt_error = 7,      // saving resume data failed
    bt_seeding = 8,    // the torrent seeds; the start button now closes the program
};

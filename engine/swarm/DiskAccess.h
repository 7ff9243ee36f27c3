#pragma once

#include <libtorrent/session_params.hpp>

// Sets how the session reads and writes the payload: the build's choice
// (PACKFETCH_DISK_IO), so that benchmarks can compare the choices.
void ChooseDiskAccess(lt::session_params& params);

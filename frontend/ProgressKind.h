#pragma once

#include <host/BtState.h>
#include <status/StatusReport.h>

// How the download stands, for the progress the desktop shows beside the
// window (the taskbar button, the dock) and for keeping the computer awake:
// none before the start and once complete.
enum class ProgressKind { None, Normal, Paused, Error };

// `report` shown in `state`: a download under way is Normal, a paused one
// Paused, one stopped by a storage error Error.
inline ProgressKind KindOfProgress(BtState state, const StatusReport& report)
{
    if ((state != bt_running && state != bt_pause) || report.progress >= 100.0f)
        return ProgressKind::None;
    if (report.storageProblem)
        return ProgressKind::Error;
    return state == bt_pause ? ProgressKind::Paused : ProgressKind::Normal;
}

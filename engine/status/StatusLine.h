#pragma once

#include "EngineTexts.h"
#include "StatusReport.h"

#include <libtorrent/torrent_status.hpp>

#include <cstdint>
#include <string>
#include <string_view>

// The status line for the torrent's current state: a checking text, a
// downloading text with sizes, speed and time left, a seeding text with the
// upload figures, the completion text, or the storage error that stopped it
// (`lastFileError`: the system's message for the last failed file access),
// ending with how it is retried (`retryHint`). `totalSize` is the payload's
// size, used only while downloading. The torrent is named by download_filename.
StatusReport ComposeStatus(const lt::torrent_status& status, std::int64_t totalSize,
                           const std::string& lastFileError = {},
                           std::string_view retryHint = kRetryWithTheButtons);

// The checking text at `percent`, for a check the torrent's state does not
// show (the pieces a resume file claimed, checked while downloading).
StatusReport CheckingStatus(float percent);

// A progress in parts per million as a whole percent, truncated: 999,999 ppm
// is still 99 %.
float WholePercent(int progressPpm);

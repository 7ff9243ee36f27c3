/*
 * Turns a torrent's status into one line of text and a percentage. ComposeStatus looks for a
 * storage problem first and only then goes by the state, filling the matching pattern with figures
 * from the formatters. Checking states go through CheckingStatus, which callers can also use
 * directly. The torrent's name is read from the global download_filename at each call.
 */
#include "StatusLine.h"

#include "EngineTexts.h"
#include "Formatters.h"
#include "LibtorrentErrorText.h"
#include "TorrentName.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using State = lt::torrent_status::state_t;

std::string Speed(int bytesPerSecond)
{
    // A rate of 2,500,000 reads "2.50MB/s "; zero gets its own text because FormatSize has no unit
    // below kB.
    if (bytesPerSecond > 0)
        return FormatSize(static_cast<float>(bytesPerSecond)) + "/s ";
    return " 0 B/s";
}

std::int32_t SecondsLeft(std::int64_t totalSize, std::int64_t totalDone, int downloadRate)
{
    // Also keeps the division below from dividing by zero; the 0 is shown as "00".
    if (downloadRate <= 0)
        return 0;
    const std::int64_t seconds = (totalSize - totalDone) / downloadRate;
    // A slow rate can exceed 32 bits: 10 GB left at 1 B/s is 10,000,000,000 seconds, which is held
    // at 2,147,483,647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        seconds, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string PercentText(float percent)
{
    return std::to_string(static_cast<int>(percent));
}

// Why the torrent cannot write its files, if it cannot. libtorrent stops a
// torrent with an error, or, when a write fails (a full disk), lets it only
// upload until a later retry: either way the download stands still.
std::optional<std::string> StorageProblem(const lt::torrent_status& status, const std::string& lastFileError)
{
    if (status.errc)
        return ErrorText(status.errc);
    // A finished or seeding torrent has nothing left to write, so upload mode is no problem there.
    const bool done = status.state == State::seeding || status.state == State::finished;
    if ((status.flags & lt::torrent_flags::upload_mode) && !done)
        return lastFileError.empty() ? std::string("cannot write") : lastFileError;
    return std::nullopt;
}

} // namespace

StatusReport ComposeStatus(const lt::torrent_status& status, std::int64_t totalSize, const std::string& lastFileError,
                           std::string_view retryHint)
{
    // Comes before the state, since a torrent stopped by an error still reports one; the bar keeps
    // the progress reached.
    if (const std::optional<std::string> problem = StorageProblem(status, lastFileError)) {
        return {FillIn(kStorageErrorStatus, {*problem, retryHint}), WholePercent(status.progress_ppm), true};
    }
    switch (static_cast<int>(status.state)) {
    case State::finished:
        return {FillIn(kFinishedStatus, {download_filename}), 100.0f};
    case State::seeding:
        return {FillIn(kSeedingStatus,
                       {FormatSize(static_cast<float>(status.total_upload)), Speed(status.upload_rate), download_filename}),
                100.0f};
    case State::checking_files:
    case 0: // queued for checking, in the older numbering
        return CheckingStatus(WholePercent(status.progress_ppm));
    default: {
        const float percent = WholePercent(status.progress_ppm);
        const std::string timeLeft = FormatDuration(SecondsLeft(totalSize, status.total_done, status.download_rate));
        // The size texts are views into ring slots, valid here because one line uses far fewer
        // than 20 of them.
        return {FillIn(kDownloadingStatus,
                       {PercentText(percent), download_filename, FormatSize(static_cast<float>(status.total_done)),
                        FormatSize(static_cast<float>(totalSize)), Speed(status.download_rate), timeLeft}),
                percent};
    }
    }
}

float WholePercent(int progressPpm)
{
    return static_cast<float>(std::clamp(progressPpm / 10000, 0, 100));
}

StatusReport CheckingStatus(float percent)
{
    // The text drops any fraction while the bar keeps it: 41.7 shows "41" and reports 41.7.
    return {FillIn(kCheckingStatus, {download_filename, PercentText(percent)}), percent};
}

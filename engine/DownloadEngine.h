#pragma once

#include "EngineHost.h"

#include <libtorrent/fwd.hpp>
#include <libtorrent/torrent_handle.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class AlertQueue;

// Name of libtorrent's torrent state number, "" for numbers it does not have.
std::string TorrentStateName(int state);

// The download engine: one libtorrent session with the one torrent, driven on
// the host's thread by a poll loop and the host's m_state.
class DownloadEngine {
public:
    DownloadEngine(EngineHost& host, std::span<const char> torrentBytes)
        : m_host(host), m_torrentBytes(torrentBytes) {}

    // Runs the download from start-up to the way out. Does nothing unless
    // m_state is bt_default; leaves bt_default behind when the torrent could
    // not be added, bt_finish otherwise.
    void RunDownload();

    // True when the last run was ended by an error it could not handle (the
    // exception guard), which the engine log names.
    bool Failed() const { return m_failed; }

    // Logs one alert and acts on a finished torrent, saved resume data or a
    // failed resume save; storage failures and corrupt data reach the engine log.
    void HandleAlert(const lt::alert* alert);

    // How often resume data is saved while the torrent downloads (when it changed).
    void SetResumeSaveInterval(std::chrono::seconds interval) { m_resumeSaveInterval = interval; }

private:
    std::optional<lt::torrent_handle> AddEmbeddedTorrent(lt::session& session, const std::string& save_path_str);
    void PollLoop(lt::session& session, const lt::torrent_handle& handle, AlertQueue& alerts);
    void TakeAlerts(const lt::torrent_handle& handle, AlertQueue& alerts);
    // Shows the torrent's status; false when there is none to show yet.
    bool UpdateStatus(const lt::torrent_handle& handle);
    void CompleteDownload(const lt::torrent_handle& handle);
    void LogTrouble(const lt::alert* alert);
    void ShutDownEngine(lt::session& session, const lt::torrent_handle& handle, const std::string& SessionStatePath,
                        AlertQueue& alerts);
    void SaveResumeData(const lt::torrent_handle& handle, AlertQueue& alerts);
    void SaveResumeDataWhenDue(const lt::torrent_handle& handle);
    void WriteResumeFile(const lt::save_resume_data_alert& resume);
    void SaveStateFile(const std::string& path, const std::vector<char>& content);

    EngineHost& m_host;
    std::span<const char> m_torrentBytes;
    std::int64_t m_totalSize = 0;
    std::string m_lastFileError; // the system's message for the last failed file access
    std::chrono::seconds m_resumeSaveInterval{60};
    std::chrono::steady_clock::time_point m_lastResumeSave;
    std::chrono::steady_clock::time_point m_nextStatusUpdate;
    bool m_failed = false;
    std::int64_t m_piecesResumedWith = 0; // pieces the resume file given at start-up knew
};

#pragma once

#include "RunState.h"
#include "status/EngineTexts.h"
#include "status/StatusReport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

// Everything the engine needs of the window it runs in. The dialog implements
// it, and so do the headless host and the tests.
//
// The engine runs on the host's thread. Every sink ends with one pump step, in
// which the host may run the user's commands; those reach the engine only
// through m_state's requests (RunState.h), so the engine reads m_state again
// after each call.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    RunState m_state;

    virtual void ShowStatus(StatusReport report) = 0;
    virtual void AppendLogA(std::string text) = 0;       // alert log pane
    virtual void AppendEngineLogA(std::string text) = 0; // engine log pane

    // Lets the host handle one pending event (user input, a repaint, a signal).
    virtual void PumpMessage() = 0;

    // The engine's rest between two passes of its loop: `interval`, or less
    // once Wake is called. By default the thread sleeps; a window keeps
    // answering its events meanwhile (the user, the screen reader), which
    // reach the engine through m_state as in a pump step.
    virtual void Rest(std::chrono::milliseconds interval);

    // Ends the current rest, or else the next one, at once. Called on
    // libtorrent's thread when an alert is queued, so that the engine handles
    // it without waiting out the rest.
    virtual void Wake();

    // How the status line of a storage error tells the user to retry: by
    // default with the buttons; a host that retries by itself says so.
    virtual std::string_view StorageRetryHint() const { return kRetryWithTheButtons; }

    // The save folder the download uses (UTF-8): the one the front end
    // keeps, which the path box shows.
    virtual std::string SavePathText() = 0;

    // The torrent started seeding: the start button now reads "關閉" and the
    // path box takes the keyboard focus.
    virtual void ShowSeedingControls() = 0;
    // A check of a complete payload found pieces missing: the download goes
    // on, and the start button pauses it again ("暫停").
    virtual void ShowDownloadControls() = 0;

    // A modal yes/no question without icon; true when the answer is yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

    // Opens a folder in the desktop's file browser: the system's reason when
    // the browser could not be started. Call OpenFolderOrLog.
    virtual std::error_code OpenFolder(const std::string& folder) = 0;
    // Opens it, and tells the engine log when it cannot: the user asked for
    // the folder and sees none.
    void OpenFolderOrLog(const std::string& folder);

    // Removes the settings file. A failure is left alone: the file only
    // suggests the same folder at the next start, which the user may change.
    virtual void DeleteSettingsFile() = 0;

private:
    std::mutex m_restMutex;
    std::condition_variable m_restEnds;
    bool m_woken = false;
};

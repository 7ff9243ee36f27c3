#pragma once

#include "ProgressKind.h"

#include <status/StatusReport.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// What the download controller needs of a window: its controls, its event
// loop and its dialogs. The Qt window and the Win32 window each implement it
// and only draw and wire; what they do alike lives in DownloadController.
class DownloadWindow {
public:
    enum class LogPane { Engine, Alert };

    virtual ~DownloadWindow() = default;

    virtual void SetStartCaption(std::string_view caption) = 0;
    virtual void EnableFolderButton(bool enabled) = 0;
    virtual void FocusPathBox() = 0;
    // Shows the save folder in the path box, which only shows it.
    virtual void ShowSavePath(const std::string& savePath) = 0;
    // The desktop's folder chooser, opened at `current`; nothing when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& current) = 0;

    using ProgressKind = ::ProgressKind;

    // The status line on the bar, in the status box and in the title.
    virtual void ShowStatusLine(const StatusReport& report, ProgressKind kind) = 0;
    // Puts a stamped line at the top of a pane, which keeps its newest lines.
    virtual void PrependLogLine(LogPane pane, const std::string& line) = 0;
    // A modal yes/no question without icon; true when the answer is yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;

    // Handles one pending event; the user's commands run in here.
    virtual void PumpMessage() = 0;
    // Answers events for up to `interval`, or until Wake.
    virtual void Rest(std::chrono::milliseconds interval) = 0;
    // Called on libtorrent's thread: ends the current rest, or else the next.
    virtual void Wake() = 0;
    // Ends the dialog now.
    virtual void EndDialog() = 0;
    // Closes the window as its close box does, once the current event is done.
    virtual void CloseLater() = 0;
};

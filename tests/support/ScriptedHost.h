#pragma once

#include <host/EngineHost.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// An engine host for tests: it records everything the engine shows and runs
// the test's "user" inside each pump step, as the window runs its command
// handlers there. After `timeout` it closes the program itself and says so.
class ScriptedHost : public EngineHost {
public:
    explicit ScriptedHost(std::string savePath, std::chrono::seconds timeout = std::chrono::seconds(180));

    // The user's actions; runs inside every pump step.
    std::function<void(ScriptedHost&)> onPump;
    // Runs when the engine asks its question, i.e. calls the download complete.
    std::function<void(ScriptedHost&)> onQuestion;
    // Runs as each rest of the engine's loop begins, on the engine's thread.
    std::function<void(ScriptedHost&)> onRest;
    bool answerYes = false;

    std::vector<StatusReport> statuses;
    std::vector<std::string> alertLog;
    std::vector<std::string> engineLog;
    std::vector<BtState> states; // every value m_state took, as seen at the pump steps
    std::vector<std::string> openedFolders;
    int questions = 0;
    int settingsDeletions = 0;
    int seedingControlsShown = 0;
    int downloadControlsShown = 0;
    int pumps = 0;
    bool timedOut = false;

    void ShowStatus(StatusReport report) override;
    void AppendLogA(std::string text) override;
    void AppendEngineLogA(std::string text) override;
    void PumpMessage() override;
    void Rest(std::chrono::milliseconds interval) override
    {
        if (onRest)
            onRest(*this);
        EngineHost::Rest(interval);
    }
    std::string SavePathText() override { return m_savePath; }
    void ShowSeedingControls() override { ++seedingControlsShown; }
    void ShowDownloadControls() override { ++downloadControlsShown; }
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    std::error_code OpenFolder(const std::string& folder) override
    {
        openedFolders.push_back(folder);
        return {};
    }
    void DeleteSettingsFile() override { ++settingsDeletions; }

    bool EngineLogHas(const std::string& text) const;
    bool AlertLogHas(const std::string& text) const;
    bool SawState(BtState state) const;
    float LastProgress() const { return statuses.empty() ? -1.0f : statuses.back().progress; }
    // Everything logged, for a failing test's message.
    std::string Transcript() const;

    std::string lastCaption, lastQuestion;

private:
    void NoteState();

    std::string m_savePath;
    std::chrono::steady_clock::time_point m_deadline;
};

// What both windows do alike, tested once: the controller driven through a
// scripted window that records what it is asked to show.
#include "support/EngineRun.h"

#include <AppTexts.h>
#include <DownloadController.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The settings file, in memory; every value written is kept as
// "Section/Key=value".
class StoredSettings final : public SettingsStore {
public:
    mutable std::map<std::string, std::string> values; // by "Section/Key"
    mutable std::vector<std::string> written;

    void StoreFolder(const std::string& folder) { values["Downloader/SavePath"] = folder; }
    const std::string& Path() const override { return m_path; }

private:
    const std::string m_path = "download_save.ini";

    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const override
    {
        const auto value = values.find(std::string(section) + "/" + std::string(key));
        return value == values.end() ? std::nullopt : std::optional(value->second);
    }
    std::error_code WriteValue(std::string_view section, std::string_view key,
                               const std::string& value) const override
    {
        const std::string name = std::string(section) + "/" + std::string(key);
        written.push_back(name + "=" + value);
        values[name] = value;
        return {};
    }
    void RemoveFile() const override { values.clear(); }
};

// Records what the computer was asked: awake or not, at each status line.
class RecordedAwake final : public SystemAwake {
public:
    std::vector<bool> holds;
    void Hold(bool downloading) override { holds.push_back(downloading); }
};

// A window that records what it is asked to show; the test's "user" acts in
// its pump steps.
class ScriptedWindow final : public DownloadWindow {
public:
    std::function<void()> onPump;
    std::function<void()> onRest;
    std::optional<std::string> folderToChoose;

    std::vector<std::string> captions;
    std::vector<bool> folderButton;
    std::string pathBox;
    std::vector<std::string> engineLog;
    std::vector<ProgressKind> progressKinds;
    std::vector<float> progress;
    int focusOnPathBox = 0;
    int folderChoosers = 0;
    int dialogEnds = 0;
    int closesLater = 0;
    int pumps = 0;

    void SetStartCaption(std::string_view caption) override { captions.emplace_back(caption); }
    void EnableFolderButton(bool enabled) override { folderButton.push_back(enabled); }
    void FocusPathBox() override { ++focusOnPathBox; }
    void ShowSavePath(const std::string& savePath) override { pathBox = savePath; }
    std::optional<std::string> ChooseFolder(const std::string&) override
    {
        ++folderChoosers;
        return folderToChoose;
    }
    void ShowStatusLine(const StatusReport& report, ProgressKind kind) override
    {
        progressKinds.push_back(kind);
        progress.push_back(report.progress);
    }
    void PrependLogLine(LogPane pane, const std::string& line) override
    {
        if (pane == LogPane::Engine)
            engineLog.insert(engineLog.begin(), line);
    }
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
    void PumpMessage() override
    {
        ++pumps;
        if (onPump)
            onPump();
    }
    void Rest(std::chrono::milliseconds) override
    {
        if (onRest)
            onRest();
    }
    void Wake() override {}
    void EndDialog() override { ++dialogEnds; }
    void CloseLater() override { ++closesLater; }
};

class DownloadControllerTest : public EngineRun {
protected:
    void Open(std::span<const char> torrent = "not a torrent", const std::string& defaultFolder = "/default/folder")
    {
        m_controller.emplace(m_window, m_settings, m_awake, torrent);
        m_controller->OnInitDialog(defaultFolder, std::nullopt);
    }
    DownloadController& Controller() { return *m_controller; }

    // Takes the controller's run to `state` the way a run gets there.
    void Reach(BtState state)
    {
        RunState& run = Controller().m_state;
        if (state == bt_quit)
            run.Quit();
        if (state == bt_default || state == bt_quit)
            return;
        run.Begin();
        if (state == bt_pause)
            run.Pause();
        else if (state == bt_finish)
            run.Finished();
        else if (state == bt_seeding)
            run.Seeding();
    }

    StoredSettings m_settings;
    RecordedAwake m_awake;
    ScriptedWindow m_window;
    std::optional<DownloadController> m_controller;
};

using Captions = std::vector<std::string>;

// A start stores the folder, turns the button to "暫停" and locks the folder;
// a second click while the engine starts is ignored; when the engine gives up
// (here on a torrent it cannot read) the window is ready to start again.
TEST_F(DownloadControllerTest, StartIsOneEngineAndAFailedStartLeavesTheWindowReady)
{
    Open();
    int clicksDuringStart = 0;
    m_window.onPump = [&] {
        if (Controller().EngineRunning() && clicksDuringStart++ == 0)
            Controller().OnBnClickedStart();
    };
    Controller().OnBnClickedStart();

    EXPECT_EQ(m_settings.written, std::vector<std::string>{"Downloader/SavePath=/default/folder"});
    EXPECT_EQ(m_window.captions, (Captions{"暫停", "開始"}));
    EXPECT_EQ(m_window.folderButton, (std::vector<bool>{false, true}));
    EXPECT_GE(clicksDuringStart, 1);
    EXPECT_EQ(Controller().m_state, bt_default);
    EXPECT_FALSE(Controller().EngineRunning());
}

// The same button pauses, continues, and closes once seeding.
TEST_F(DownloadControllerTest, TheStartButtonPausesContinuesAndClosesWhenSeeding)
{
    Open();
    const struct {
        BtState before;
        BtState after;
        std::vector<std::string> captions;
        int closesLater;
    } cases[] = {
        {bt_running, bt_pause, {"繼續"}, 0},
        {bt_pause, bt_running, {"暫停"}, 0},
        {bt_seeding, bt_quit, {}, 1},
        {bt_finish, bt_finish, {}, 0},
    };
    for (const auto& c : cases) {
        m_window = ScriptedWindow();
        Open();
        Reach(c.before);
        Controller().OnBnClickedStart();
        EXPECT_EQ(Controller().m_state, c.after) << c.before;
        EXPECT_EQ(m_window.captions, c.captions) << c.before;
        EXPECT_EQ(m_window.closesLater, c.closesLater) << c.before;
    }
}

// The folder can be chosen only before the start; a cancelled chooser changes nothing.
TEST_F(DownloadControllerTest, TheFolderIsChosenOnlyBeforeTheStart)
{
    Open();
    Reach(bt_running);
    m_window.folderToChoose = "/games";
    Controller().OnBnClickedSaveFolder();
    EXPECT_EQ(m_window.folderChoosers, 0);

    Open();
    m_window.folderToChoose = std::nullopt;
    Controller().OnBnClickedSaveFolder();
    EXPECT_EQ(m_window.pathBox, "/default/folder");

    m_window.folderToChoose = "/games";
    Controller().OnBnClickedSaveFolder();
    EXPECT_EQ(m_window.pathBox, "/games");
    EXPECT_EQ(Controller().SavePath(), "/games");
    EXPECT_EQ(m_window.folderChoosers, 2);
}

TEST_F(DownloadControllerTest, CloseTellsTheEngineAndEndsTheDialog)
{
    Open();
    Reach(bt_running);
    Controller().OnClose();
    EXPECT_EQ(Controller().m_state, bt_quit);
    EXPECT_EQ(m_window.dialogEnds, 1);
}

// The end of the user's session mid-download saves, inside the event that
// tells of it and without answering other events, what the close box saves:
// the next start goes on from the pieces the resume file holds.
TEST_F(DownloadControllerTest, TheSessionsEndSavesTheProgressAtOnce)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    Open(swarm.TorrentBytes(), SavePath());
    EXPECT_FALSE(Controller().OnSessionEnd()) << "nothing runs yet";

    bool saved = false;
    int pumpsDuringSave = -1;
    std::int64_t resumedPieces = -1;
    bool stateSaved = false;
    m_window.onRest = [&] {
        if (saved || Controller().m_state != bt_running || m_window.progress.empty() || m_window.progress.back() < 50)
            return;
        const int pumpsBefore = m_window.pumps;
        saved = Controller().OnSessionEnd();
        pumpsDuringSave = m_window.pumps - pumpsBefore;
        resumedPieces = ResumedPieces(File(swarm.Name() + ".resume"));
        std::error_code missing;
        stateSaved = std::filesystem::file_size(File("download.ses_state"), missing) > 0 && !missing;
    };
    Controller().OnBnClickedStart();

    ASSERT_TRUE(saved);
    EXPECT_EQ(pumpsDuringSave, 0);
    // The progress counts blocks of pieces still arriving or being hashed (slow
    // on a loaded machine), which the resume data leaves out: half of the
    // bytes hold at least a sixth of the pieces.
    EXPECT_GE(resumedPieces, 24 / 6) << "the 24 one-MiB pieces were at least half done";
    EXPECT_TRUE(stateSaved);
}

// What the taskbar or dock shows beside the window: the download's progress
// while it runs (yellow paused, red on a storage error), nothing otherwise.
TEST_F(DownloadControllerTest, TheProgressBesideTheWindowFollowsTheDownload)
{
    using Kind = DownloadWindow::ProgressKind;
    Open();
    const struct {
        BtState state;
        StatusReport report;
        Kind kind;
    } cases[] = {
        {bt_default, {"啟動下載程式中......", 0.0f}, Kind::None},
        {bt_running, {"進度:12.3% ...", 12.3f}, Kind::Normal},
        {bt_pause, {"進度:12.3% ...", 12.3f}, Kind::Paused},
        {bt_running, {"存檔錯誤：...", 12.3f, true}, Kind::Error},
        {bt_running, {" [x] , 已經下載完成！！", 100.0f}, Kind::None},
        {bt_seeding, {" 上傳:...", 100.0f}, Kind::None},
    };
    for (const auto& c : cases) {
        Open();
        Reach(c.state);
        Controller().ShowStatus(c.report);
    }
    std::vector<Kind> expected;
    std::vector<bool> awake;
    for (const auto& c : cases) {
        expected.push_back(c.kind);
        awake.push_back(c.kind == Kind::Normal);
    }
    EXPECT_EQ(m_window.progressKinds, expected);
    EXPECT_EQ(m_awake.holds, awake) << "the computer is kept awake only while the download runs";

    // The engine shows nothing while paused: the pause itself tells.
    Open();
    Reach(bt_running);
    Controller().ShowStatus({"進度:12.3% ...", 12.3f});
    Controller().OnBnClickedStart();
    EXPECT_EQ(m_window.progressKinds.back(), Kind::Paused);
    EXPECT_FALSE(m_awake.holds.back());
}

// The command of the menu item shown as `text` in the submenu `menu`.
int CommandOf(const std::vector<MenuItem>& items, const std::string& menu, const std::string& text)
{
    for (const MenuItem& item : items)
        for (const MenuItem& choice : item.submenu)
            if (item.text == menu && choice.text == text)
                return choice.command;
    return 0;
}

bool Checked(const std::vector<MenuItem>& items, const std::string& menu, const std::string& text)
{
    for (const MenuItem& item : items)
        for (const MenuItem& choice : item.submenu)
            if (item.text == menu && choice.text == text)
                return choice.checked.value_or(false);
    return false;
}

// A limit chosen in the menu is checked there from then on, stored in the
// settings file for later starts, and outlives the completion, which forgets
// the folder. The check of the installer needs a download to check.
TEST_F(DownloadControllerTest, ALimitChosenFromTheMenuIsCheckedAndKeptForLaterStarts)
{
    Open();
    EXPECT_TRUE(Checked(Controller().Menu(), "下載速度限制", "不限制"));
    EXPECT_FALSE(Controller().Menu().back().enabled) << "nothing to check before the start";

    Controller().OnMenuCommand(CommandOf(Controller().Menu(), "下載速度限制", "200 kB/s"));
    EXPECT_TRUE(Checked(Controller().Menu(), "下載速度限制", "200 kB/s"));
    EXPECT_TRUE(Checked(Controller().Menu(), "上傳速度限制", "不限制"));
    EXPECT_EQ(m_settings.written, (std::vector<std::string>{"SpeedLimits/Upload=0", "SpeedLimits/Download=200"}));

    Open();
    EXPECT_TRUE(Checked(Controller().Menu(), "下載速度限制", "200 kB/s")) << "a later start";
    Controller().OnMenuCommand(CommandOf(Controller().Menu(), "上傳速度限制", "50 kB/s"));
    m_settings.StoreFolder("/games");
    Controller().DeleteSettingsFile();
    EXPECT_EQ(m_settings.values, (std::map<std::string, std::string>{{"SpeedLimits/Download", "200"},
                                                                      {"SpeedLimits/Upload", "50"}}));
}

// The folder shown first: the one given, else a usable stored one, else the
// default, with the engine log saying why a stored one was passed over.
TEST_F(DownloadControllerTest, TheFirstFolderIsTheGivenTheStoredOrTheDefault)
{
    m_settings.StoreFolder("relative/folder");
    Open();
    EXPECT_EQ(m_window.pathBox, "/default/folder");
    ASSERT_EQ(m_window.engineLog.size(), 1u);
    EXPECT_TRUE(m_window.engineLog[0].ends_with(
        "the save folder \"relative/folder\" of the settings file is not an absolute path: saving into /default/folder"))
        << m_window.engineLog[0];

    m_settings.StoreFolder("/stored");
    m_window = ScriptedWindow();
    Open();
    EXPECT_EQ(m_window.pathBox, "/stored");
    Controller().OnInitDialog("/default/folder", "/given");
    EXPECT_EQ(m_window.pathBox, "/given");
    EXPECT_TRUE(m_window.engineLog.empty());
}

} // namespace

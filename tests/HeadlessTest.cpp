#include "support/LocalSwarm.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs a copy of the real program from a folder of its own, so the settings
// file it keeps beside itself belongs to the test.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(PACKFETCH_BINARY, m_program);
        fs::create_directory(m_saveFolder);
    }

    int Run(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{m_program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        Process program(argv, m_output);
        return program.Wait(60);
    }

    // True once the process has its own handler for `signal`.
    static bool Handles(pid_t pid, int signal)
    {
        const std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
        const auto at = status.find("SigCgt:");
        return at != std::string::npos && (std::stoull(status.substr(at + 7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }

    // Waits up to a minute for `text` to appear in the output file `file`.
    static bool WaitForOutput(const std::string& file, const std::string& text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadFile(file).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    bool OutputHas(const std::string& text) const { return ReadFile(m_output).find(text) != std::string::npos; }

    TempDir m_dir;
    const std::string m_program = m_dir / "packfetch";
    const std::string m_saveFolder = m_dir / "save here";
    const std::string m_output = m_dir / "output";
};

TEST_F(Program, AnswersHelpVersionAndBadArguments)
{
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_TRUE(OutputHas("packfetch 12.0.0.1"));
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_TRUE(OutputHas("--save-path DIR"));
    EXPECT_EQ(Run({"--no-such-option"}), 2);
    EXPECT_TRUE(OutputHas("unknown option '--no-such-option'"));
    EXPECT_EQ(Run({"--headless", "--save-path"}), 2);
}

// Ctrl-C, a stop (SIGTERM, as at a logout) and a closed terminal (SIGHUP)
// all end the program the way the user closes it.
TEST_F(Program, StopSignalsSaveProgressAndExitCleanly)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string saveFolder = m_dir / ("save-" + std::to_string(signal));
        const std::string output = m_dir / ("output-" + std::to_string(signal));
        Process program({m_program, "--headless", "--verbose", "--save-path", saveFolder}, output);
        // Once the torrent runs: a stop while it still checks its resume data
        // keeps whatever resume file there is and writes none.
        ASSERT_TRUE(WaitForOutput(output, "now state:downloading")) << ReadFile(output);
        program.Signal(signal);

        EXPECT_EQ(program.Wait(60), 0) << ReadFile(output);
        EXPECT_NE(ReadFile(output).find("closing session.................(540)"), std::string::npos);
        EXPECT_TRUE(fs::exists(saveFolder + "/download.ses_state"));
        EXPECT_TRUE(fs::exists(saveFolder + "/Lumo_Demo_Installer.zip.resume"));
        EXPECT_NE(ReadFile(m_dir / "download_save.ini").find("SavePath=" + saveFolder), std::string::npos)
            << "the start remembers the save folder";
    }
}

// A restart writes nothing to the disk before it downloads: a flush right
// after a large download would wait for the file system to write back what
// that download left in the page cache (gigabytes, many seconds).
TEST_F(Program, ARestartFlushesNothingBeforeItDownloads)
{
    for (int run = 0; run < 2; ++run) {
        // The trace holds the flushes and the program's writes, in the order they came.
        const std::string trace = m_dir / ("trace-" + std::to_string(run));
        const std::string output = m_dir / ("output-" + std::to_string(run));
        // LeakSanitizer cannot run under a tracer: a checked build leaves leaks to the other tests.
        const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
        const std::string untracedLeaks =
            "ASAN_OPTIONS=" + std::string(sanitizerOptions ? sanitizerOptions : "") + ":detect_leaks=0";
        Process program({"/usr/bin/strace", "-f", "-s", "400", "-o", trace, "-E", untracedLeaks, "-e", "signal=none",
                         "-e", "trace=fsync,fdatasync,syncfs,sync,sync_file_range,write", m_program, "--headless",
                         "--verbose", "--save-path", m_saveFolder},
                        output);
        ASSERT_TRUE(WaitForOutput(output, "now state:downloading")) << ReadFile(output);
        // The program is strace's child: the stop goes to it, and strace ends with it.
        const std::string pid = std::to_string(program.Pid());
        const pid_t tracedProgram = std::stoi(ReadFile("/proc/" + pid + "/task/" + pid + "/children"));
        kill(tracedProgram, SIGINT);
        ASSERT_EQ(program.Wait(60), 0) << ReadFile(output);
        const std::string traced = ReadFile(trace);
        const auto downloading = traced.find("now state:downloading");
        ASSERT_NE(downloading, std::string::npos) << traced;
        const std::string start = traced.substr(0, downloading);
        if (run == 0)
            continue; // the first start remembers the folder
        for (const char* flush : {"fsync(", "fdatasync(", "syncfs(", "sync(", "sync_file_range("})
            EXPECT_EQ(start.find(flush), std::string::npos) << start;
    }
}

// A second copy on the same save folder starts nothing and says why; the lock
// goes with the first copy however it ends, SIGKILL included.
TEST_F(Program, SecondCopyOnTheSameFolderStartsNothing)
{
    const std::string firstOutput = m_dir / "first-output";
    Process first({m_program, "--headless", "--verbose", "--save-path", m_saveFolder}, firstOutput);
    ASSERT_TRUE(WaitForOutput(firstOutput, "(402)")) << ReadFile(firstOutput);

    EXPECT_EQ(Run({"--headless", "--save-path", m_saveFolder}), 1);
    EXPECT_TRUE(OutputHas("存檔目錄正由另一個下載程式使用中，無法開始下載")) << ReadFile(m_output);
    EXPECT_TRUE(OutputHas("packfetch: 存檔目錄正由另一個下載程式使用中，無法開始下載")) << ReadFile(m_output);

    first.Signal(SIGKILL);
    first.Wait(60);
    Process third({m_program, "--headless", "--verbose", "--save-path", m_saveFolder}, m_output);
    EXPECT_TRUE(WaitForOutput(m_output, "(402)")) << ReadFile(m_output);
    third.Signal(SIGINT);
    EXPECT_EQ(third.Wait(60), 0);
}

// With a display (here Qt's offscreen platform) the program opens its window
// and waits for the start command; a second start hands over to that window
// and ends; SIGTERM closes it like the close box.
TEST_F(Program, OpensOneWindowWithADisplayAndClosesOnSigterm)
{
    const std::string runtime = m_dir / "runtime";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own options are the window's.
    Process program({m_program, "-style", "Fusion", "--save-path=" + m_saveFolder}, m_output);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Handles(program.Pid(), SIGTERM) && program.Running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Handles(program.Pid(), SIGTERM)) << ReadFile(m_output);
    EXPECT_EQ(Run({"--save-path", m_saveFolder}), 0);
    EXPECT_TRUE(program.Running());
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("XDG_RUNTIME_DIR");
    program.Signal(SIGTERM);

    EXPECT_EQ(program.Wait(60), 0) << ReadFile(m_output);
    EXPECT_FALSE(fs::exists(m_dir / "download_save.ini")) << "only the start command stores the folder";
}

} // namespace

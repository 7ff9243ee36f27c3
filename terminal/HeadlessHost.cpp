#include "HeadlessHost.h"

#include "AppTexts.h"
#include "LogStamp.h"
#include "ProgressKind.h"

#include <OpenFolder.h>
#include <QuitSignals.h>
#include <Terminal.h>

#include <cstdio>
#include <string_view>

namespace {

constexpr auto kPrintInterval = std::chrono::seconds(1);
constexpr auto kStorageRetryInterval = std::chrono::seconds(30);
constexpr auto kRetryPause = std::chrono::seconds(1);
constexpr const char* kClearLine = "\r\033[K";

} // namespace

HeadlessHost::HeadlessHost(const CommandLine& options, const SettingsStore& settings, SystemAwake* awake)
    : m_options(options), m_settings(settings), m_awake(awake), m_terminal(OutputIsTerminal())
{
}

HeadlessHost::~HeadlessHost()
{
    if (!m_statusPrinted && !m_terminal)
        std::printf("%s\n", m_status.c_str());
    if (m_terminal && !m_status.empty())
        std::printf("\n");
    std::fflush(stdout);
}

void HeadlessHost::ShowStatus(StatusReport report)
{
    if (m_awake != nullptr)
        m_awake->Hold(KindOfProgress(m_state, report) == ProgressKind::Normal);
    if (!report.storageProblem) {
        m_retryAt.reset();
    } else {
        if (!m_retryAt)
            m_retryAt = std::chrono::steady_clock::now() + kStorageRetryInterval;
    }
    if (report.text != m_status) {
        m_status = std::move(report.text);
        m_statusPrinted = false;
    }
    // A line that came too soon after the last is printed once its second is
    // up, even if nothing changes after it (a storage error stands still).
    if (!m_statusPrinted && (m_terminal || std::chrono::steady_clock::now() - m_lastPrint >= kPrintInterval))
        PrintStatus();
}

void HeadlessHost::PrintStatus()
{
    if (m_terminal)
        std::printf("%s%s", kClearLine, m_status.c_str());
    else
        std::printf("%s\n", m_status.c_str());
    std::fflush(stdout);
    m_statusPrinted = true;
    m_lastPrint = std::chrono::steady_clock::now();
}

void HeadlessHost::AppendLogA(std::string text)
{
    WriteLogLine(text);
}

void HeadlessHost::AppendEngineLogA(std::string text)
{
    WriteLogLine(text);
}

void HeadlessHost::WriteLogLine(const std::string& text)
{
    if (!m_options.verbose)
        return;
    // On a terminal the log line goes above the status line, which is redrawn.
    if (m_terminal)
        std::printf("%s", kClearLine);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", StampedLine(text).c_str());
    if (m_terminal && !m_status.empty())
        PrintStatus();
}

void HeadlessHost::PumpMessage()
{
    if (TakeQuitRequest()) {
        m_state.Quit();
        return;
    }
    // A retry is a pause and a continue a second apart, as a user of the window
    // would press them (a pause undone at the next pass did not bring the
    // stopped torrent back).
    if (m_retrying && m_state == bt_pause && std::chrono::steady_clock::now() >= m_continueAt) {
        m_retrying = false;
        m_state.Continue();
    } else if (m_retryAt && m_state == bt_running && std::chrono::steady_clock::now() >= *m_retryAt) {
        m_retryAt.reset();
        m_retrying = true;
        m_continueAt = std::chrono::steady_clock::now() + kRetryPause;
        m_state.Pause();
    }
}

// The torrent's live state can reach seeding while libtorrent's "finished"
// alert, which brings the completion (the question, the settings file's
// removal), still waits in the queue: quitting then would skip it. So the
// program quits once both have happened; the engine shows the seeding
// controls again after the completion.
void HeadlessHost::ShowSeedingControls()
{
    m_completed = true;
    if (m_options.quitWhenDone && m_asked)
        m_state.Quit();
}

bool HeadlessHost::AskYesNo(const std::string& caption, const std::string& text)
{
    m_asked = true;
    if (m_terminal)
        std::printf("%s", kClearLine);
    std::printf("%s: %s %s\n", caption.c_str(), text.c_str(), (m_options.openFolder ? kYes : kNo).data());
    std::fflush(stdout);
    return m_options.openFolder;
}

std::error_code HeadlessHost::OpenFolder(const std::string& folder)
{
    return OpenFolderInFileBrowser(folder);
}

/*
 * Serves the download engine in a terminal: status goes to standard output, log lines to standard
 * error, and questions are answered from the options without waiting for input. On a terminal the
 * status is a single line redrawn in place; in a pipe or file it becomes separate lines, limited
 * in rate. Stop requests travel the other way, through m_state.
 */
#include "HeadlessHost.h"

#include "LogStamp.h"

#include <OpenFolder.h>
#include <QuitSignals.h>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr auto kPrintInterval = std::chrono::seconds(1);
// Returns to the first column and erases to the end of the line, so a shorter status leaves no
// remains of a longer one.
constexpr const char* kClearLine = "\r\033[K";

} // namespace

HeadlessHost::HeadlessHost(const CommandLine& options, std::string savePath, const SettingsFile& settings)
    : m_options(options), m_savePath(std::move(savePath)), m_settings(settings), m_terminal(isatty(STDOUT_FILENO) != 0)
{
}

HeadlessHost::~HeadlessHost()
{
    // Prints the last status if the rate limit held it back, so that redirected output ends with
    // the latest one.
    if (!m_statusPrinted && !m_terminal)
        std::printf("%s\n", m_status.c_str());
    // The status line on a terminal has no line end, and the shell's prompt would otherwise follow
    // it on the same line.
    if (m_terminal && !m_status.empty())
        std::printf("\n");
    std::fflush(stdout);
}

void HeadlessHost::ShowStatus(StatusReport report)
{
    if (report.text == m_status)
        return;
    m_status = std::move(report.text);
    m_statusPrinted = false;
    // Off a terminal, changes at 0.0, 0.4 and 1.1 seconds print the first and the third; the
    // second is just remembered.
    if (m_terminal || std::chrono::steady_clock::now() - m_lastPrint >= kPrintInterval)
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
    // Kept even without --verbose, because main quotes the last engine line when a run fails.
    m_lastEngineLogLine = text;
    WriteLogLine(text);
}

void HeadlessHost::WriteLogLine(const std::string& text)
{
    if (!m_options.verbose)
        return;
    // On a terminal the log line goes above the status line, which is redrawn.
    if (m_terminal)
        std::printf("%s", kClearLine);
    // The two streams are buffered separately: the erase sequence must reach the terminal before
    // the log line does.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", StampedLine(text).c_str());
    if (m_terminal && !m_status.empty())
        PrintStatus();
}

void HeadlessHost::PumpMessage()
{
    // A signal is noticed when the engine pumps, not at the moment it arrives.
    if (TakeQuitRequest())
        m_state = bt_quit;
}

void HeadlessHost::ShowSeedingControls()
{
    if (m_options.quitWhenDone)
        m_state = bt_quit;
}

bool HeadlessHost::AskYesNo(const std::string& caption, const std::string& text)
{
    if (m_terminal)
        std::printf("%s", kClearLine);
    std::printf("%s: %s %s\n", caption.c_str(), text.c_str(), m_options.openFolder ? "是" : "否");
    std::fflush(stdout);
    return m_options.openFolder;
}

void HeadlessHost::OpenFolder(const std::string& folder)
{
    OpenFolderInFileBrowser(folder);
}

/*
 * Records what the engine reports and turns each report into a pump step, so the test's onPump
 * runs on the engine's calling thread. A step notes m_state before and after the callback, which
 * catches changes made by either side. Past the deadline it quits m_state instead of calling
 * onPump.
 */
#include "ScriptedHost.h"

#include <algorithm>

ScriptedHost::ScriptedHost(std::string savePath, std::chrono::seconds timeout)
    : m_savePath(std::move(savePath)), m_deadline(std::chrono::steady_clock::now() + timeout)
{
}

void ScriptedHost::ShowStatus(StatusReport report)
{
    // Recorded before the pump, so onPump already finds this report in statuses.back().
    statuses.push_back(std::move(report));
    PumpMessage();
}

void ScriptedHost::AppendLogA(std::string text)
{
    alertLog.push_back(std::move(text));
    PumpMessage();
}

void ScriptedHost::AppendEngineLogA(std::string text)
{
    engineLog.push_back(std::move(text));
    PumpMessage();
}

void ScriptedHost::NoteState()
{
    // Repeats collapse: running, running, pause, running is kept as three entries.
    if (states.empty() || states.back() != m_state)
        states.push_back(m_state);
}

void ScriptedHost::PumpMessage()
{
    ++pumps;
    NoteState();
    if (std::chrono::steady_clock::now() > m_deadline) {
        timedOut = true;
        m_state.Quit();
    } else if (onPump) {
        onPump(*this);
    }
    NoteState();
}

bool ScriptedHost::AskYesNo(const std::string& caption, const std::string& text)
{
    ++questions;
    lastCaption = caption;
    lastQuestion = text;
    // Runs before answerYes is read, so the callback can still choose the answer.
    if (onQuestion)
        onQuestion(*this);
    return answerYes;
}

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

} // namespace

bool ScriptedHost::EngineLogHas(const std::string& text) const
{
    return Contains(engineLog, text);
}

bool ScriptedHost::AlertLogHas(const std::string& text) const
{
    return Contains(alertLog, text);
}

bool ScriptedHost::SawState(BtState state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

std::string ScriptedHost::Transcript() const
{
    std::string text = "engine log:\n";
    for (const auto& line : engineLog)
        text += "  " + line + "\n";
    text += "alert log:\n";
    for (const auto& line : alertLog)
        text += "  " + line + "\n";
    if (!statuses.empty())
        text += "last status: " + statuses.back().text + "\n";
    return text;
}

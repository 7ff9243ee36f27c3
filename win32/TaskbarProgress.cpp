/*
 * Turns a progress kind and a percentage into calls on the shell's taskbar object. Show obtains
 * that object once, sends the state before the value, and remembers both to drop repeats. The
 * destructor releases it.
 */
#include "TaskbarProgress.h"

namespace {

constexpr ULONGLONG kScale = 1000; // tenths of a percent

TBPFLAG StateOf(DownloadWindow::ProgressKind kind)
{
    switch (kind) {
    case DownloadWindow::ProgressKind::Normal: return TBPF_NORMAL;
    case DownloadWindow::ProgressKind::Paused: return TBPF_PAUSED;
    case DownloadWindow::ProgressKind::Error: return TBPF_ERROR;
    case DownloadWindow::ProgressKind::None: break;
    }
    return TBPF_NOPROGRESS;
}

} // namespace

TaskbarProgress::~TaskbarProgress()
{
    if (m_taskbar != nullptr)
        m_taskbar->Release();
}

void TaskbarProgress::Show(HWND window, DownloadWindow::ProgressKind kind, float percent)
{
    if (!m_asked) {
        m_asked = true;
        if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                    reinterpret_cast<void**>(&m_taskbar)))
            || FAILED(m_taskbar->HrInit())) {
            if (m_taskbar != nullptr)
                m_taskbar->Release();
            // m_asked stays true, so after a failure later calls return below without another try.
            m_taskbar = nullptr;
        }
    }
    if (m_taskbar == nullptr)
        return;
    const TBPFLAG state = StateOf(kind);
    if (state != m_shownState) {
        m_taskbar->SetProgressState(window, state);
        m_shownState = state;
        m_shownPerMille = kScale + 1; // a new state shows its value afresh
    }
    // Cut to whole tenths: 42.57 gives 425, and 42.59 after it makes no call.
    const auto perMille = static_cast<ULONGLONG>(percent * kScale / 100.0f);
    // SetProgressValue would itself turn a hidden bar to the normal state.
    if (state != TBPF_NOPROGRESS && perMille != m_shownPerMille) {
        m_taskbar->SetProgressValue(window, perMille, kScale);
        m_shownPerMille = perMille;
    }
}

#pragma once

#include <DownloadWindow.h>

#include <windows.h>
#include <shobjidl.h>

// The progress on the window's taskbar button: green while downloading,
// yellow while paused, red on a storage error, none before the start and once
// complete. Through the shell's ITaskbarList3; where the shell has none,
// nothing is shown.
class TaskbarProgress {
public:
    // The shell's taskbar, asked for at the first Show.
    TaskbarProgress() = default;
    // `taskbar` instead of the shell's (a test's); the reference is taken over.
    explicit TaskbarProgress(ITaskbarList3* taskbar) : m_taskbar(taskbar), m_asked(true) {}
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // Shows `kind` and `percent` on `window`'s button; calls the taskbar only
    // when what it shows changes.
    void Show(HWND window, DownloadWindow::ProgressKind kind, float percent);

private:
    ITaskbarList3* m_taskbar = nullptr;
    bool m_asked = false;
    TBPFLAG m_shownState = TBPF_NOPROGRESS;
    ULONGLONG m_shownPerMille = 0;
};

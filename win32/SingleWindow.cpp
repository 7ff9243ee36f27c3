#include "SingleWindow.h"

#include <ProgramIdentity.h>
#include <WideText.h>

#include <chrono>
#include <string>

namespace {

// How long a later copy waits for the first copy's window to appear (it may
// be starting) or for a closing copy to end.
constexpr auto kPatience = std::chrono::seconds(30);
constexpr DWORD kLookEveryMs = 100;

const std::wstring& MarkName()
{
    static const std::wstring name = Widen(kDesktopId);
    return name;
}

// The first copy's dialog, while it is shown.
HWND ShownWindow()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            if (GetPropW(window, MarkName().c_str()) == nullptr || !IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND*>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace

SingleWindow::SingleWindow()
{
    // "Local\" is the user's logon session: other users keep windows of their own.
    m_mutex = CreateMutexW(nullptr, TRUE, (L"Local\\" + MarkName()).c_str());
    if (m_mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const HWND window = ShownWindow()) {
            // Started by the user just now, this copy may give the foreground away.
            if (IsIconic(window))
                ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            m_handedOver = true;
            return;
        }
        const DWORD waited = WaitForSingleObject(m_mutex, kLookEveryMs);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            return; // the first copy has ended: this one holds the window now
    }
}

SingleWindow::~SingleWindow()
{
    if (m_mutex == nullptr)
        return;
    if (!m_handedOver)
        ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
}

void SingleWindow::Mark(HWND dialog)
{
    SetPropW(dialog, MarkName().c_str(), reinterpret_cast<HANDLE>(1));
}

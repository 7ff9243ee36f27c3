#include "SingleWindow.h"

#include <ProgramIdentity.h>
#include <WideText.h>

#include <chrono>
#include <string>

namespace {

// How long a later copy waits for the first copy's window to appear (it may
// be starting) or for a closing copy to end.
constexpr auto kPatience = std::chrono::seconds(60);
constexpr DWORD kLookEveryMs = 100;

const std::wstring& MarkName()
{
    static const std::wstring name = Widen(kDesktopId);
    return name;
}

// "Local\" is the user's logon session: other users keep windows of their own.
const std::wstring& MutexName()
{
    static const std::wstring name = L"Local\\" + MarkName();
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
    m_mutex = CreateMutexW(nullptr, TRUE, MutexName().c_str());
    const DWORD error = GetLastError();
    m_owned = m_mutex != nullptr && error != ERROR_ALREADY_EXISTS;
    // Access is denied to the mutex of a copy run as administrator: it holds
    // the window all the same. Any other failure leaves this copy unguarded,
    // as a system without named mutexes would.
    if (m_owned || (m_mutex == nullptr && error != ERROR_ACCESS_DENIED))
        return;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (const HWND window = ShownWindow()) {
            // Started by the user just now, this copy may give the foreground away.
            if (IsIconic(window))
                ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            m_outcome = Outcome::HandedOver;
            return;
        }
        if (TakeMutexWithin(kLookEveryMs))
            return; // the first copy has ended: this one holds the window now
    }
    m_outcome = Outcome::StillClosing;
}

// Waits for the mutex; where this copy may not open it, looks again whether
// it is gone (its holder ended) and makes it anew.
bool SingleWindow::TakeMutexWithin(DWORD milliseconds)
{
    if (m_mutex == nullptr) {
        Sleep(milliseconds);
        m_mutex = CreateMutexW(nullptr, TRUE, MutexName().c_str());
        m_owned = m_mutex != nullptr && GetLastError() != ERROR_ALREADY_EXISTS;
        return m_owned;
    }
    const DWORD waited = WaitForSingleObject(m_mutex, milliseconds);
    m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return m_owned;
}

SingleWindow::~SingleWindow()
{
    if (m_mutex == nullptr)
        return;
    if (m_owned)
        ReleaseMutex(m_mutex);
    CloseHandle(m_mutex);
}

void SingleWindow::Mark(HWND dialog)
{
    SetPropW(dialog, MarkName().c_str(), reinterpret_cast<HANDLE>(1));
}

#pragma once

#include <windows.h>

// One window per user, as on Linux: the first copy holds a named mutex for
// its life and marks its dialog; a later copy brings that dialog to the front
// and ends. A copy whose window has already closed (it is only saving its
// state) is waited for, and the later copy then opens the window itself.
class SingleWindow {
public:
    SingleWindow();
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    // True when another copy's window was brought to the front: this copy ends.
    bool HandedOver() const { return m_handedOver; }

    // Marks `dialog` as the window a later copy brings to the front.
    static void Mark(HWND dialog);

private:
    HANDLE m_mutex = nullptr;
    bool m_handedOver = false;
};

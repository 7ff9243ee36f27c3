#pragma once

#include <windows.h>

// One window per user, as on Linux: the first copy holds a named mutex for
// its life and marks its dialog; a later copy brings that dialog to the front
// and ends. A copy whose window has already closed (it is only saving its
// state) is waited for, and the later copy then opens the window itself.
class SingleWindow {
public:
    enum class Outcome {
        Holds,        // this copy opens the window
        HandedOver,   // another copy's window was brought to the front: this one ends
        StillClosing, // a closing copy did not end in time: this one ends too
    };

    SingleWindow();
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    Outcome Result() const { return m_outcome; }

    // Marks `dialog` as the window a later copy brings to the front.
    static void Mark(HWND dialog);

private:
    bool TakeMutexWithin(DWORD milliseconds);

    HANDLE m_mutex = nullptr;
    Outcome m_outcome = Outcome::Holds;
    bool m_owned = false; // this copy holds the mutex
};

#pragma once

#include <QLocalServer>
#include <QString>

#include <chrono>
#include <functional>

// One window per user. The copy that holds the window holds a lock beside a
// socket in the user's runtime folder for its whole life, and listens on the
// socket while its window is open; a later copy asks it there to bring its
// window to the front, and ends. A copy whose window has closed (it is only
// saving its state) no longer listens: a later copy waits for it to end, then
// holds the window itself.
class SingleWindow {
public:
    enum class Outcome {
        Holds,        // this copy opens the window
        HandedOver,   // another copy was asked to show its window: this one ends
        StillClosing, // a closing copy did not end within the patience
    };

    // Claims `socketPath` for this copy, or hands over to the copy that holds
    // it; waits at most `patience` for a closing copy to end.
    explicit SingleWindow(const QString& socketPath, std::chrono::milliseconds patience = std::chrono::seconds(60));
    ~SingleWindow();
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    Outcome Result() const { return m_outcome; }
    bool HandedOver() const { return m_outcome == Outcome::HandedOver; }

    // What to do when a later copy asks for the window.
    void OnShowRequest(std::function<void()> show);
    // The window has closed: later copies wait for this one to end.
    void StopAnswering();

    // The socket's place for the user running this program.
    static QString UserSocketPath();

private:
    QLocalServer m_server;
    int m_lifeLock = -1; // the descriptor that holds the lock while this copy holds the window
    Outcome m_outcome = Outcome::Holds;
};

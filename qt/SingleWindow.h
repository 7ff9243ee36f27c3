#pragma once

#include <QLocalServer>
#include <QString>

#include <functional>

// One window per user. The first copy listens on a socket in the user's
// runtime folder; a later copy finds it there, asks that copy to bring its
// window to the front, and ends.
class SingleWindow {
public:
    // Claims `socketPath` for this copy, or hands over to the copy that holds it.
    explicit SingleWindow(const QString& socketPath);

    // True when another copy holds the window and was asked to show it.
    bool HandedOver() const { return m_handedOver; }

    // What to do when a later copy asks for the window.
    void OnShowRequest(std::function<void()> show);

    // The socket's place for the user running this program.
    static QString UserSocketPath();

private:
    QLocalServer m_server;
    bool m_handedOver = false;
};

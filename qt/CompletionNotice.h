#pragma once

#include "SessionBus.h"

#include <QObject>
#include <QString>

#include <functional>

// A desktop notification that the download is complete, for a user whose
// attention is elsewhere, with an action that opens the save folder. Sent
// through org.freedesktop.Notifications; without a session bus, or without a
// notification server, nothing happens.
class CompletionNotice : public QObject {
    Q_OBJECT

public:
    // `openFolder` runs when the user picks the notification's action.
    explicit CompletionNotice(std::function<void()> openFolder, SessionBus bus = SessionBus());

    void Send(const QString& summary, const QString& body);

private slots:
    void OnActionInvoked(uint id, const QString& action);

private:
    const std::function<void()> m_openFolder;
    SessionBus m_bus;
    uint m_id = 0; // the server's id of our notification, 0 before it answered
};

#pragma once

#include "SessionBus.h"

#include <SystemAwake.h>

#include <QObject>
#include <QString>

#include <optional>

// Keeps the computer awake through the desktop: the XDG desktop portal's
// Inhibit where it runs, else the session manager's (GNOME's interface, which
// other desktops' session managers offer too), each with the reason the
// desktop then shows. Without either, or without a session bus, nothing is
// held. Asked without waiting, so that the window never hangs on the bus.
class DesktopAwake final : public QObject, public SystemAwake {
public:
    explicit DesktopAwake(SessionBus bus = SessionBus());
    ~DesktopAwake() override; // lets go

    void Hold(bool downloading) override;

private:
    void Inhibit();
    void InhibitThroughSessionManager(int asked);
    void Release();
    void ClosePortalRequest(const QString& request);
    void Uninhibit(uint cookie);

    SessionBus m_bus;
    bool m_wanted = false;
    int m_asked = 0; // counts the holds asked for; an answer to an older one is let go at once
    std::optional<QString> m_portalRequest; // the portal's handle of our hold
    std::optional<uint> m_sessionCookie;     // the session manager's
};

#pragma once

#include "SessionBus.h"

#include <QString>

// The download's progress on the program's taskbar or dock entry, sent as the
// com.canonical.Unity.LauncherEntry signal that the KDE Plasma, GNOME and
// Ubuntu docks show. Without a session bus nothing is sent.
class DockProgress {
public:
    explicit DockProgress(SessionBus bus = SessionBus());
    ~DockProgress(); // clears what was shown
    DockProgress(const DockProgress&) = delete;
    DockProgress& operator=(const DockProgress&) = delete;

    // Shows `percent` (0 to 100) on the entry.
    void Show(float percent);
    // Takes the progress off the entry.
    void Clear();

private:
    void Send(double fraction, bool visible);

    SessionBus m_bus;
    const QString m_entry; // "application://<desktop id>.desktop"
    int m_shownPermille = -1; // what the dock shows now, -1 for nothing
};

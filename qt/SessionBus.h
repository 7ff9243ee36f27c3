#pragma once

#include <QDBusConnection>

#include <optional>
#include <utility>

// The bus a desktop notice goes out on: the one given (a test's), else the
// session bus, connected only when the first notice is sent, so that a run
// that sends none starts no D-Bus thread.
class SessionBus {
public:
    explicit SessionBus(std::optional<QDBusConnection> bus = std::nullopt) : m_bus(std::move(bus)) {}

    QDBusConnection& Get()
    {
        if (!m_bus)
            m_bus = QDBusConnection::sessionBus();
        return *m_bus;
    }

private:
    std::optional<QDBusConnection> m_bus;
};

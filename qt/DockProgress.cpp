#include "DockProgress.h"

#include <ProgramIdentity.h>

#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace {

constexpr auto kInterface = "com.canonical.Unity.LauncherEntry";

// Any object path of ours will do; the docks match the entry's URI.
QString ObjectPath()
{
    return QLatin1Char('/') + QString::fromLatin1(kDesktopId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

} // namespace

DockProgress::DockProgress(SessionBus bus)
    : m_bus(std::move(bus)), m_entry(QStringLiteral("application://%1.desktop").arg(QLatin1String(kDesktopId)))
{
}

DockProgress::~DockProgress()
{
    Clear();
}

// The engine reports ten times a second; the dock hears of a change of at
// least a tenth of a percent.
void DockProgress::Show(float percent)
{
    const int permille = std::clamp(static_cast<int>(std::lround(percent * 10.0f)), 0, 1000);
    if (permille == m_shownPermille)
        return;
    m_shownPermille = permille;
    Send(permille / 1000.0, true);
}

void DockProgress::Clear()
{
    if (m_shownPermille < 0)
        return;
    m_shownPermille = -1;
    Send(0.0, false);
}

void DockProgress::Send(double fraction, bool visible)
{
    QDBusConnection& bus = m_bus.Get();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(ObjectPath(), QLatin1String(kInterface), QStringLiteral("Update"));
    update << m_entry
           << QVariantMap{{QStringLiteral("progress"), fraction}, {QStringLiteral("progress-visible"), visible}};
    bus.send(update);
}

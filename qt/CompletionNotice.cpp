/*
 * Send subscribes to the notification server's action signal, then posts the notification without
 * blocking. The server's reply supplies the id that OnActionInvoked compares with later signals
 * before it runs the folder callback.
 */
#include "CompletionNotice.h"

#include "AppTexts.h"

#include <ProgramIdentity.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

CompletionNotice::CompletionNotice(std::function<void()> openFolder, SessionBus bus)
    : m_openFolder(std::move(openFolder)), m_bus(std::move(bus))
{
}

void CompletionNotice::Send(const QString& summary, const QString& body)
{
    QDBusConnection& bus = m_bus.Get();
    if (!bus.isConnected())
        return;
    // Subscribed before the notification is sent, so no click on it can come before the
    // subscription.
    bus.connect(kService, kPath, kService, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));

    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QString desktopId = QString::fromLatin1(kDesktopId);
    // "default" is a click on the notification itself; the other key is its button.
    const QString openFolder = QString::fromUtf8(kOpenFolderAction);
    const QStringList actions{QStringLiteral("default"), openFolder, QStringLiteral("open-folder"), openFolder};
    const QVariantMap hints{{QStringLiteral("category"), QStringLiteral("transfer.complete")},
                            {QStringLiteral("desktop-entry"), desktopId}};
    // The 0 replaces no earlier notification, and -1 leaves the display time to the server.
    notify << QString::fromUtf8(kProductName) << 0u << desktopId << summary << body << actions << hints << -1;

    // Asked without waiting: the window must not hang on a slow server.
    auto* reply = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> id = *call;
        // A failed call leaves m_id as it was.
        if (id.isValid())
            m_id = id.value();
        call->deleteLater();
    });
}

void CompletionNotice::OnActionInvoked(uint id, const QString& action)
{
    // The server's signal can concern other programs' notifications too, so the id must match; 0
    // means that no id has arrived yet.
    if (m_id != 0 && id == m_id && (action == QLatin1String("default") || action == QLatin1String("open-folder")))
        m_openFolder();
}

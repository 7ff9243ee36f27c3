/*
 * Keeps the computer from suspending during a download by asking the desktop portal, and GNOME's
 * session manager if the portal call fails. Hold acts only on a change of state and never waits
 * for an answer. Replies can therefore arrive after the wish has changed, so each request carries
 * a number: a reply is kept only if a hold is still wanted and its number is the latest, and is
 * released at once otherwise.
 */
#include "DesktopAwake.h"

#include "AppTexts.h"

#include <ProgramIdentity.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionService = QStringLiteral("org.gnome.SessionManager");
const QString kSessionPath = QStringLiteral("/org/gnome/SessionManager");
// Both interfaces number it alike: suspending the computer, which is what it
// does when idle.
constexpr uint kInhibitSuspend = 4;

// Calls `call` without waiting; `answered` gets the reply on the window's thread.
template <class Reply, class Answered>
void AskWithoutWaiting(QDBusConnection& bus, QObject* owner, const QDBusMessage& call, Answered answered)
{
    // The owner is both parent and context, so once it is destroyed no reply can reach a callback
    // that uses it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner, [answered](QDBusPendingCallWatcher* reply) {
        answered(QDBusPendingReply<Reply>(*reply));
        reply->deleteLater();
    });
}

} // namespace

DesktopAwake::DesktopAwake(SessionBus bus) : m_bus(std::move(bus)) {}

DesktopAwake::~DesktopAwake()
{
    Release();
}

void DesktopAwake::Hold(bool downloading)
{
    // Repeated calls with the same value send nothing, so callers may report their state as often
    // as they like.
    if (downloading == m_wanted)
        return;
    m_wanted = downloading;
    if (downloading)
        Inhibit();
    else
        Release();
}

void DesktopAwake::Inhibit()
{
    QDBusConnection& bus = m_bus.Get();
    if (!bus.isConnected())
        return;
    // If Hold gets true, false, true before any reply, the requests are numbered 1 and 2. Reply 1
    // then finds m_wanted true but m_asked at 2, so its hold is closed and only the second is
    // kept.
    const int asked = ++m_asked;
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                                       QStringLiteral("Inhibit"));
    call << QString() << kInhibitSuspend << QVariantMap{{QStringLiteral("reason"), QString::fromUtf8(kAwakeReason)}};
    AskWithoutWaiting<QDBusObjectPath>(bus, this, call, [this, asked](const QDBusPendingReply<QDBusObjectPath>& reply) {
        if (!reply.isValid()) {
            // The number is passed on unchanged, so the fallback's reply undergoes the same test
            // as the portal's.
            InhibitThroughSessionManager(asked);
            return;
        }
        // The portal's hold lasts as long as its request object, so the path is what must be kept
        // to end it.
        if (m_wanted && asked == m_asked)
            m_portalRequest = reply.value().path();
        else
            ClosePortalRequest(reply.value().path());
    });
}

void DesktopAwake::InhibitThroughSessionManager(int asked)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSessionService, kSessionPath, kSessionService,
                                                       QStringLiteral("Inhibit"));
    call << QString::fromLatin1(kDesktopId) << 0u << QString::fromUtf8(kAwakeReason) << kInhibitSuspend;
    AskWithoutWaiting<uint>(m_bus.Get(), this, call, [this, asked](const QDBusPendingReply<uint>& reply) {
        if (!reply.isValid())
            return; // neither is there: the computer sleeps as it would
        if (m_wanted && asked == m_asked)
            m_sessionCookie = reply.value();
        else
            Uninhibit(reply.value());
    });
}

// Lets go of what is held; a hold still being asked for is let go once answered.
void DesktopAwake::Release()
{
    // The exchange empties the member as it hands over the value, so a second Release, such as the
    // destructor's, does not close the same request again.
    if (m_portalRequest)
        ClosePortalRequest(*std::exchange(m_portalRequest, std::nullopt));
    if (m_sessionCookie)
        Uninhibit(*std::exchange(m_sessionCookie, std::nullopt));
}

void DesktopAwake::ClosePortalRequest(const QString& request)
{
    // Sent without asking for a reply, so releasing never blocks the window.
    m_bus.Get().send(QDBusMessage::createMethodCall(kPortalService, request, kPortalRequest, QStringLiteral("Close")));
}

void DesktopAwake::Uninhibit(uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSessionService, kSessionPath, kSessionService,
                                                       QStringLiteral("Uninhibit"));
    call << cookie;
    m_bus.Get().send(call);
}

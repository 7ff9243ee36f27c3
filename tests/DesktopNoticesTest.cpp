// What the window tells the desktop over D-Bus: the dock's progress, the
// notification of a completed download and the hold that keeps the computer
// awake, on a session bus of the test's own with stand-in services.
#include "support/EventsUntil.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <CompletionNotice.h>
#include <DesktopAwake.h>
#include <DockProgress.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Answers Notify as a desktop's notification server does, keeping each call.
class NotificationServer : public QDBusVirtualObject {
public:
    static constexpr uint kId = 7;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        m_calls.push_back(message.arguments());
        connection.send(message.createReply(QVariantList{kId}));
        return true;
    }

    std::vector<QVariantList> m_calls;
};

// A desktop service that answers each call with `reply` and keeps the path,
// the method and the arguments of every call made to it or its children.
class RecordingService : public QDBusVirtualObject {
public:
    explicit RecordingService(QVariant reply) : m_reply(std::move(reply)) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        m_calls.push_back({message.path(), message.member(), message.arguments()});
        connection.send(message.createReply(QVariantList{m_reply}));
        return true;
    }

    struct Call {
        QString path;
        QString method;
        QVariantList arguments;
    };
    std::vector<Call> m_calls;

private:
    QVariant m_reply;
};

// Keeps every dock update the bus carries.
class DockListener : public QObject {
    Q_OBJECT

public:
    std::vector<QVariantList> m_updates;

public slots:
    void OnUpdate(const QString& entry, const QVariantMap& properties)
    {
        m_updates.push_back({entry, properties.value(QStringLiteral("progress")),
                             properties.value(QStringLiteral("progress-visible"))});
    }
};

class DesktopNoticesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string socket = m_dir / "bus";
        m_daemon = std::make_unique<Process>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket},
            m_dir / "dbus.log");
        ASSERT_TRUE(ProcessEventsUntil([&] { return std::filesystem::exists(socket); })) << ReadFile(m_dir / "dbus.log");
        m_address = QString::fromStdString("unix:path=" + socket);
    }

    void TearDown() override
    {
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
    }

    QDBusConnection Connect(const QString& name)
    {
        m_connections.push_back(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

    TempDir m_dir;
    std::unique_ptr<Process> m_daemon;
    QString m_address;
    std::vector<QString> m_connections;
};

TEST_F(DesktopNoticesTest, TheDockHearsEachTenthOfAPercentAndTheClearing)
{
    DockListener listener;
    QDBusConnection monitor = Connect(QStringLiteral("dock-listener"));
    ASSERT_TRUE(monitor.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                QStringLiteral("Update"), &listener, SLOT(OnUpdate(QString, QVariantMap))));
    {
        DockProgress dock(SessionBus(Connect(QStringLiteral("program"))));
        dock.Show(12.34f);
        dock.Show(12.3401f); // the same tenth of a percent: nothing new to show
        dock.Show(57.0f);
    } // a closing program takes its progress off the dock

    const QString entry = QStringLiteral("application://com.vellmarktech.PackFetch.desktop");
    ASSERT_TRUE(ProcessEventsUntil([&] { return listener.m_updates.size() >= 3; }));
    EXPECT_EQ(listener.m_updates, (std::vector<QVariantList>{{entry, 0.123, true}, {entry, 0.57, true},
                                                              {entry, 0.0, false}}));
}

TEST_F(DesktopNoticesTest, TheNotificationIsATransferCompleteWhoseActionOpensTheFolder)
{
    NotificationServer server;
    QDBusConnection serverBus = Connect(QStringLiteral("notification-server"));
    ASSERT_TRUE(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serverBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server));

    int folderOpened = 0;
    CompletionNotice notice([&] { ++folderOpened; }, SessionBus(Connect(QStringLiteral("program"))));
    notice.Send(QStringLiteral("下載完成"), QStringLiteral("/home/user/下載"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.m_calls.empty(); }));

    const QVariantList& call = server.m_calls.front();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[3].toString(), QStringLiteral("下載完成"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("/home/user/下載"));
    EXPECT_TRUE(call[5].toStringList().contains(QStringLiteral("open-folder")));
    const QVariantMap hints = qdbus_cast<QVariantMap>(call[6]);
    EXPECT_EQ(hints.value(QStringLiteral("category")).toString(), QStringLiteral("transfer.complete"));
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.vellmarktech.PackFetch"));

    // Another program's notification is none of ours; a click on ours opens
    // the folder. The bus keeps the order of what the server sends: its
    // answer with our id comes before these.
    auto invoke = [&](uint id) {
        QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                          QStringLiteral("org.freedesktop.Notifications"),
                                                          QStringLiteral("ActionInvoked"));
        invoked << id << QStringLiteral("open-folder");
        serverBus.send(invoked);
    };
    invoke(NotificationServer::kId + 1);
    invoke(NotificationServer::kId);
    ASSERT_TRUE(ProcessEventsUntil([&] { return folderOpened > 0; }));
    EXPECT_EQ(folderOpened, 1);
}

// Where the desktop portal runs, it holds the computer awake with the reason
// the desktop shows, once however often the engine reports the download, and
// lets go when the download stops.
TEST_F(DesktopNoticesTest, ThePortalKeepsTheComputerAwakeWhileDownloading)
{
    const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/1_7/t");
    RecordingService portal(QVariant::fromValue(QDBusObjectPath(request)));
    QDBusConnection serviceBus = Connect(QStringLiteral("portal"));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                                 QDBusConnection::SubPath));

    DesktopAwake awake(SessionBus(Connect(QStringLiteral("program"))));
    awake.Hold(true);
    awake.Hold(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !portal.m_calls.empty(); }));
    awake.Hold(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return portal.m_calls.size() >= 2; }));

    ASSERT_EQ(portal.m_calls.size(), 2u);
    const RecordingService::Call& inhibit = portal.m_calls[0];
    EXPECT_EQ(inhibit.method, QStringLiteral("Inhibit"));
    ASSERT_EQ(inhibit.arguments.size(), 3);
    EXPECT_EQ(inhibit.arguments[1].toUInt(), 4u) << "suspend";
    EXPECT_EQ(qdbus_cast<QVariantMap>(inhibit.arguments[2]).value(QStringLiteral("reason")).toString(),
              QStringLiteral("正在下載遊戲安裝檔"));
    EXPECT_EQ(portal.m_calls[1].path, request);
    EXPECT_EQ(portal.m_calls[1].method, QStringLiteral("Close"));
}

// Without a portal the session manager is asked, and its cookie given back,
// also when the download stopped before the answer came; with neither
// nothing is held, and nothing fails.
TEST_F(DesktopNoticesTest, WithoutAPortalTheSessionManagerKeepsTheComputerAwake)
{
    {
        DesktopAwake alone(SessionBus(Connect(QStringLiteral("alone"))));
        alone.Hold(true);
        alone.Hold(false);
    }
    RecordingService sessionManager(QVariant(42u));
    QDBusConnection serviceBus = Connect(QStringLiteral("session-manager"));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.gnome.SessionManager")));
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/gnome/SessionManager"), &sessionManager));
    DesktopAwake awake(SessionBus(Connect(QStringLiteral("program"))));
    awake.Hold(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !sessionManager.m_calls.empty(); }));
    awake.Hold(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return sessionManager.m_calls.size() >= 2; }));

    ASSERT_EQ(sessionManager.m_calls.size(), 2u);
    EXPECT_EQ(sessionManager.m_calls[0].method, QStringLiteral("Inhibit"));
    EXPECT_EQ(sessionManager.m_calls[0].arguments,
              (QVariantList{QStringLiteral("com.vellmarktech.PackFetch"), 0u, QStringLiteral("正在下載遊戲安裝檔"), 4u}));
    EXPECT_EQ(sessionManager.m_calls[1].method, QStringLiteral("Uninhibit"));
    EXPECT_EQ(sessionManager.m_calls[1].arguments, QVariantList{42u});
}

} // namespace

#include "DesktopNoticesTest.moc"

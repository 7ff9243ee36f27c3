#include "SingleWindow.h"

#include <ProgramIdentity.h>

#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// A live copy answers at once, even while busy: the kernel takes the connection.
constexpr int kConnectTimeoutMs = 2000;
constexpr auto kLookEvery = std::chrono::milliseconds(100);

bool AskToShowWindow(const QString& socketPath)
{
    QLocalSocket holder;
    holder.connectToServer(socketPath);
    if (!holder.waitForConnected(kConnectTimeoutMs))
        return false;
    holder.write("show\n");
    holder.waitForBytesWritten(kConnectTimeoutMs);
    holder.disconnectFromServer();
    return true;
}

} // namespace

SingleWindow::SingleWindow(const QString& socketPath, std::chrono::milliseconds patience)
{
    // The kernel drops the lock however its holder ends, so a crashed copy
    // never keeps the window from the next.
    const QByteArray lockPath = (socketPath + QStringLiteral(".holder")).toLocal8Bit();
    m_lifeLock = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Should the lock file not open, this copy simply opens its window unguarded.
    while (m_lifeLock >= 0 && flock(m_lifeLock, LOCK_EX | LOCK_NB) != 0) {
        // Held: by a copy with its window open, which answers, or by one closing.
        if (AskToShowWindow(socketPath)) {
            m_outcome = Outcome::HandedOver;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            m_outcome = Outcome::StillClosing;
        } else {
            std::this_thread::sleep_for(kLookEvery);
            continue;
        }
        close(m_lifeLock);
        m_lifeLock = -1;
        return;
    }
    // A copy that crashed, or has just ended, left its socket behind.
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(socketPath);
}

SingleWindow::~SingleWindow()
{
    if (m_lifeLock >= 0)
        close(m_lifeLock);
}

void SingleWindow::OnShowRequest(std::function<void()> show)
{
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, show = std::move(show)] {
        while (QLocalSocket* request = m_server.nextPendingConnection())
            request->deleteLater();
        show();
    });
}

void SingleWindow::StopAnswering()
{
    m_server.close();
}

QString SingleWindow::UserSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + QString::fromLatin1(kDesktopId) + QStringLiteral(".window");
}

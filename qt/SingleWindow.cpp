#include "SingleWindow.h"

#include <ProgramIdentity.h>

#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

// A live copy answers at once, even while busy: the kernel takes the connection.
constexpr int kConnectTimeoutMs = 2000;
constexpr int kLockTimeoutMs = 10000;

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

SingleWindow::SingleWindow(const QString& socketPath)
{
    // Two copies started together must not both find no holder and both
    // listen: the check and the claim happen under one lock.
    QLockFile claim(socketPath + QStringLiteral(".lock"));
    claim.tryLock(kLockTimeoutMs);
    if (AskToShowWindow(socketPath)) {
        m_handedOver = true;
        return;
    }
    // Nobody answers: a copy that crashed left its socket behind.
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Should listening fail, this copy simply opens its window unguarded.
    m_server.listen(socketPath);
}

void SingleWindow::OnShowRequest(std::function<void()> show)
{
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, show = std::move(show)] {
        while (QLocalSocket* request = m_server.nextPendingConnection())
            request->deleteLater();
        show();
    });
}

QString SingleWindow::UserSocketPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/')
        + QString::fromLatin1(kDesktopId) + QStringLiteral(".window");
}

#include "CPackFetchApp.h"

#include "CPackFetchDlg.h"

#include <EmbeddedTorrent.h>
#include <ExecutableFolder.h>
#include <QuitSignals.h>

#include <QTimer>

namespace {

// How often a SIGINT or SIGTERM is looked for; the check also runs inside the
// engine's pump steps.
constexpr int kQuitCheckMs = 100;

} // namespace

CPackFetchApp::CPackFetchApp(int& argc, char** argv) : m_application(argc, argv)
{
    QApplication::setApplicationName(QStringLiteral("Lumo_Downloader"));
    QApplication::setApplicationVersion(QStringLiteral(PACKFETCH_VERSION));
    // Nothing is stored under this name; the one setting lives beside the program.
    QApplication::setOrganizationName(QStringLiteral("VellmarkTechDownloader"));
    // Ties the window to packfetch.desktop (its name and icon in the taskbar).
    QGuiApplication::setDesktopFileName(QStringLiteral("packfetch"));
}

int CPackFetchApp::InitInstance(const std::optional<std::string>& saveFolder)
{
    CPackFetchDlg dialog(ExecutableFolder(), EmbeddedTorrentBytes());
    if (saveFolder)
        dialog.SetSaveFolder(QString::fromStdString(*saveFolder));

    // A signal closes the window as its close box does: the engine saves first.
    InstallQuitSignals();
    QTimer quitCheck;
    QObject::connect(&quitCheck, &QTimer::timeout, &dialog, [&dialog] {
        if (TakeQuitRequest())
            dialog.close();
    });
    quitCheck.start(kQuitCheckMs);
    dialog.exec();
    return 0;
}

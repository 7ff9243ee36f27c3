#include "CPackFetchApp.h"

#include "CPackFetchDlg.h"

#include "FileLocations.h"
#include "SingleWindow.h"
#include "TextProgressAccessible.h"

#include <AppTexts.h>
#include <EmbeddedTorrent.h>
#include <ExecutableFolder.h>
#include <ProgramIdentity.h>
#include <QuitSignals.h>

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// How often a SIGINT or SIGTERM is looked for; the check also runs inside the
// engine's pump steps.
constexpr int kQuitCheckMs = 100;

} // namespace

CPackFetchApp::CPackFetchApp(int& argc, char** argv) : m_application(argc, argv)
{
    // Ties the window to its desktop entry (its name and icon in the taskbar).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // Assistive technology sees the text progress bar as a progress bar.
    TextProgressAccessible::Install();
    // Qt's own dialogs (the folder chooser, the message boxes) speak the
    // window's language, whatever the user's; without the translations they stay English.
    if (m_qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtTexts);
}

int CPackFetchApp::InitInstance(const std::optional<std::string>& savePath)
{
    SingleWindow singleWindow(SingleWindow::UserSocketPath());
    if (singleWindow.HandedOver())
        return 0;
    if (singleWindow.Result() == SingleWindow::Outcome::StillClosing) {
        QMessageBox::information(nullptr, QString::fromUtf8(kProductName), QString::fromUtf8(kStillClosingNotice));
        return 1;
    }
    CPackFetchDlg dialog(ChooseFileLocations(ExecutableFolder()), savePath, EmbeddedTorrentBytes());
    singleWindow.OnShowRequest([&dialog] {
        // A window already closed is only saving its state before the program ends.
        if (dialog.isHidden())
            return;
        dialog.showNormal();
        dialog.raise();
        dialog.activateWindow();
    });
    // From the close on, a later copy waits for this one to end.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&singleWindow] { singleWindow.StopAnswering(); });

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

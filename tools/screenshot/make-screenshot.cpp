// Takes the README's picture of the real main window during a download: the
// dialog, as the program builds it, is started like a user starts it and
// grabbed once the bar has passed a given percentage.
//
//   make-screenshot SAVE_FOLDER OUTPUT.png PERCENT
// Run it on Qt's offscreen platform, next to a swarm serving the built-in torrent.
#include <CPackFetchDlg.h>
#include <CTextProgressCtrl.h>
#include <EmbeddedTorrent.h>
#include <ProgramIdentity.h>

#include <QApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr auto kTimeout = std::chrono::minutes(3);

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: make-screenshot SAVE_FOLDER OUTPUT.png PERCENT\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    const int percent = std::atoi(argv[3]);

    // A settings file of its own, so none of a real run is touched.
    const QTemporaryDir settingsFolder;
    const std::string saveFolder = argv[1];
    CPackFetchDlg dialog({settingsFolder.filePath(QLatin1String(kSettingsFileName)).toStdString(), saveFolder},
                         std::nullopt, EmbeddedTorrentBytes());

    const auto* bar = dialog.findChild<CTextProgressCtrl*>(QStringLiteral("m_progress"));
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    bool saved = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool downloading = dialog.Controller().m_state == bt_running && dialog.windowTitle().startsWith(QStringLiteral("進度:"));
        if (downloading && bar->Pos() >= percent) {
            saved = dialog.grab().save(output, "PNG");
        } else if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "make-screenshot: the download did not reach %d %%\n", percent);
        } else {
            return;
        }
        watch.stop();
        dialog.close();
    });
    watch.start(50);
    QMetaObject::invokeMethod(dialog.findChild<QPushButton*>(QStringLiteral("m_btnStart")), &QPushButton::click,
                              Qt::QueuedConnection);
    dialog.exec();
    return saved ? 0 : 1;
}

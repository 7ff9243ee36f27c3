// How the engine reaches the window: the status and log sinks, the pump step
// and the other calls of the engine's host.
#include "CPackFetchDlg.h"

#include "AppTexts.h"
#include "LogStamp.h"

#include <CTextProgressCtrl.h>
#include <OpenFolder.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr auto kQuitDelay = std::chrono::milliseconds(200);

// The longest a pump step spends on pending events. It never waits for new
// ones, so the engine's loop keeps turning while the window is idle.
constexpr int kPumpBudgetMs = 100;

// Puts one stamped line at the top of a log pane: the newest line comes first.
// The oldest beyond kLogPaneLines go.
void PrependLine(QPlainTextEdit& pane, const QString& text)
{
    QTextDocument& document = *pane.document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(QStringLiteral(" [ %1 ] %2\n").arg(QString::fromUtf8(TimeStamp()), text));
    // The empty block after the last line end counts as one.
    if (document.blockCount() > kLogPaneLines + 1) {
        QTextCursor excess(document.findBlockByNumber(kLogPaneLines));
        excess.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        excess.removeSelectedText();
    }
}

} // namespace

void CPackFetchDlg::ShowStatus(StatusReport report)
{
    const QString text = QString::fromStdString(report.text);
    m_progress->SetPos(static_cast<int>(report.progress));
    m_progress->SetText(text);
    m_editStatus->setText(text);
    setWindowTitle(text);
    if ((m_state == bt_running || m_state == bt_pause) && report.progress < 100.0f)
        m_dockProgress.Show(report.progress);
    else
        m_dockProgress.Clear();
    m_progress->update();
    PumpMessage();
}

void CPackFetchDlg::AppendLogA(std::string text)
{
    AppendLog(QString::fromStdString(text));
}

void CPackFetchDlg::AppendEngineLogA(std::string text)
{
    AppendEngineLog(QString::fromStdString(text));
}

void CPackFetchDlg::AppendLog(const QString& text)
{
    if (!m_bAlertLog)
        return;
    PrependLine(*m_editAlertLog, text);
    PumpMessage();
}

void CPackFetchDlg::AppendEngineLog(const QString& text)
{
    if (!m_bEngineLog)
        return;
    PrependLine(*m_editEngineLog, text);
    PumpMessage();
}

// Handles the pending input, timers and repaints. The user's commands run in
// here and reach the engine only through m_state.
void CPackFetchDlg::PumpMessage()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpBudgetMs);
}

// Answers whatever arrives while the engine rests, instead of leaving the
// window deaf for the whole interval: a screen reader's questions and the
// user's input get their answer at once.
void CPackFetchDlg::Rest(std::chrono::milliseconds interval)
{
    if (std::exchange(m_wokenBeforeRest, false))
        return;
    QEventLoop rest;
    QTimer::singleShot(interval, Qt::PreciseTimer, &rest, &QEventLoop::quit);
    m_rest = &rest;
    rest.exec();
    m_rest = nullptr;
}

// Called on libtorrent's thread: the rest ends on the window's.
void CPackFetchDlg::Wake()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_rest != nullptr)
                m_rest->quit();
            else
                m_wokenBeforeRest = true;
        },
        Qt::QueuedConnection);
}

std::string CPackFetchDlg::SavePathText()
{
    return m_editSavePath->text().toStdString();
}

void CPackFetchDlg::ShowSeedingControls()
{
    m_btnStart->setText(QString::fromUtf8(kCloseButton));
    m_editSavePath->setFocus();
}

// The engine's one question comes when the download is complete: a user
// busy in another window also gets a desktop notification.
bool CPackFetchDlg::AskYesNo(const std::string& caption, const std::string& text)
{
    if (!isActiveWindow())
        m_completionNotice.Send(QString::fromStdString(caption), m_strSavePath);
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Plain yes and no: no icons, which some desktop styles put on these buttons.
    for (const auto& [button, label] : {std::pair(QMessageBox::Yes, kYes), std::pair(QMessageBox::No, kNo)}) {
        box.button(button)->setText(QString::fromUtf8(label));
        box.button(button)->setIcon(QIcon());
    }
    return box.exec() == QMessageBox::Yes;
}

void CPackFetchDlg::OpenFolder(const std::string& folder)
{
    OpenFolderInFileBrowser(folder);
}

void CPackFetchDlg::DeleteSettingsFile()
{
    m_settings.Delete();
}

void CPackFetchDlg::RequestQuit()
{
    m_state = bt_quit;
    std::this_thread::sleep_for(kQuitDelay);
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// How the controller reaches the window: the controls it sets, the status
// line and the log panes, the event loop and the dialogs.
#include "CPackFetchDlg.h"

#include "AppTexts.h"
#include "LogStamp.h"

#include <CTextProgressCtrl.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace {

// The longest a pump step spends on pending events. It never waits for new
// ones, so the engine's loop keeps turning while the window is idle.
constexpr int kPumpBudgetMs = 100;

} // namespace

void CPackFetchDlg::SetStartCaption(std::string_view caption)
{
    m_btnStart->setText(QString::fromUtf8(caption));
}

void CPackFetchDlg::EnableFolderButton(bool enabled)
{
    m_btnSaveFolder->setEnabled(enabled);
}

void CPackFetchDlg::FocusPathBox()
{
    m_editSavePath->setFocus();
}

void CPackFetchDlg::ShowSavePath(const std::string& savePath)
{
    m_editSavePath->setText(QString::fromStdString(savePath));
}

std::optional<std::string> CPackFetchDlg::ChooseFolder(const std::string& current)
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString::fromUtf8(kSaveFolderDialogTitle),
                                                             QString::fromStdString(current), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

void CPackFetchDlg::ShowStatusLine(const StatusReport& report, ProgressKind kind)
{
    const QString text = QString::fromStdString(report.text);
    m_progress->SetPos(static_cast<int>(report.progress));
    m_progress->SetText(text);
    m_editStatus->setText(text);
    setWindowTitle(text);
    if (kind != ProgressKind::None)
        m_dockProgress.Show(report.progress);
    else
        m_dockProgress.Clear();
    m_progress->update();
}

// The newest line comes first; the oldest beyond kLogPaneLines go.
void CPackFetchDlg::PrependLogLine(LogPane pane, const std::string& line)
{
    QTextDocument& document = *(pane == LogPane::Engine ? m_editEngineLog : m_editAlertLog)->document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(QString::fromStdString(line) + QLatin1Char('\n'));
    // The empty block after the last line end counts as one.
    if (document.blockCount() > kLogPaneLines + 1) {
        QTextCursor excess(document.findBlockByNumber(kLogPaneLines));
        excess.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        excess.removeSelectedText();
    }
}

// The engine's one question comes when the download is complete: a user
// busy in another window also gets a desktop notification.
bool CPackFetchDlg::AskYesNo(const std::string& caption, const std::string& text)
{
    if (!isActiveWindow())
        m_completionNotice.Send(QString::fromStdString(caption), QString::fromStdString(m_controller.SavePath()));
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Plain yes and no: no icons, which some desktop styles put on these buttons.
    for (const auto& [button, label] : {std::pair(QMessageBox::Yes, kYes), std::pair(QMessageBox::No, kNo)}) {
        box.button(button)->setText(QString::fromUtf8(label));
        box.button(button)->setIcon(QIcon());
    }
    return box.exec() == QMessageBox::Yes;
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

void CPackFetchDlg::EndDialog()
{
    m_dockProgress.Clear();
    QDialog::reject();
}

void CPackFetchDlg::CloseLater()
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

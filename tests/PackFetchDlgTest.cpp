// The real main window under Qt's offscreen platform, driven as a user drives
// it, with the real engine against a local swarm.
#include "support/DialogUser.h"
#include "support/LocalSwarm.h"
#include "support/TempDir.h"
#include "support/WakeCheck.h"

#include <CPackFetchDlg.h>
#include <CTextProgressCtrl.h>
#include <FolderLock.h>
#include <SettingsFile.h>

#include <QAccessible>
#include <QFileDialog>
#include <QMetaObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kGarbageTorrent[] = "this is not a torrent";

// A dialog whose program folder (and settings file) and save folder are fresh.
class PackFetchDlgTest : public ::testing::Test {
protected:
    std::string ProgramFolder() const { return m_programDir.Path().string() + "/"; }
    std::string SaveFile(const std::string& name) const { return m_saveDir / name; }
    SettingsFile Settings() const { return SettingsFile(ProgramFolder() + "download_save.ini"); }

    CPackFetchDlg& Open(std::span<const char> torrent, const std::optional<std::string>& chosenSavePath = std::nullopt)
    {
        m_dialog = std::make_unique<CPackFetchDlg>(ChooseFileLocations(ProgramFolder()), chosenSavePath, torrent);
        return *m_dialog;
    }

    CPackFetchDlg& OpenSavingToTempFolder(std::span<const char> torrent)
    {
        return Open(torrent, m_saveDir.Path().string());
    }

    template <typename Widget>
    Widget* Find(const char* name) const
    {
        return m_dialog->findChild<Widget*>(QLatin1String(name));
    }
    QPushButton* StartButton() const { return Find<QPushButton>("m_btnStart"); }
    QPushButton* FolderButton() const { return Find<QPushButton>("m_btnSaveFolder"); }
    QLineEdit* PathBox() const { return Find<QLineEdit>("m_editSavePath"); }
    QString EngineLog() const { return Find<QPlainTextEdit>("m_editEngineLog")->toPlainText(); }
    QString Caption() const { return StartButton()->text(); }

    bool Downloading() const
    {
        return m_dialog->Controller().m_state == bt_running && m_dialog->windowTitle().startsWith(QStringLiteral("進度:"));
    }

    TempDir m_programDir;
    TempDir m_saveDir;
    std::unique_ptr<CPackFetchDlg> m_dialog;
};

TEST_F(PackFetchDlgTest, OpensWithTheFirstTitleAndTheProgramFolderWhenNothingIsStored)
{
    CPackFetchDlg& dialog = Open(kGarbageTorrent);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lumo_Downloader"));
    EXPECT_EQ(PathBox()->text().toStdString(), ProgramFolder());
    EXPECT_EQ(Caption(), QStringLiteral("開始"));
    EXPECT_TRUE(FolderButton()->isEnabled());
    EXPECT_EQ(dialog.Controller().m_state, bt_default);
    EXPECT_EQ(dialog.size(), QSize(600, 324));
}

// The window's rest runs its events; a wake from libtorrent's thread ends it.
TEST_F(PackFetchDlgTest, AWakeEndsTheEnginesRest)
{
    Open(kGarbageTorrent);
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(WakeFromAnotherThreadEndsTheRest(m_dialog->Controller())) << round;
}

TEST_F(PackFetchDlgTest, OpensWithTheStoredFolder)
{
    Settings().WriteSavePath("/srv/遊戲 下載\\Lumo");
    Open(kGarbageTorrent);
    EXPECT_EQ(PathBox()->text(), QStringLiteral("/srv/遊戲 下載\\Lumo"));
}

// A pane keeps its 2,000 newest lines, the newest first.
TEST_F(PackFetchDlgTest, LogPanesKeepTheirNewestLines)
{
    CPackFetchDlg& dialog = Open(kGarbageTorrent);
    for (int line = 1; line <= 2100; ++line)
        dialog.Controller().AppendEngineLogA("line " + std::to_string(line));
    const QStringList lines = EngineLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2000);
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("] line 2100"))) << lines.front().toStdString();
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("] line 101"))) << lines.back().toStdString();
}

// A stored folder that depends on where the program was started is not taken:
// the window shows the folder it will use, and the engine log says why.
TEST_F(PackFetchDlgTest, ShowsTheDefaultFolderInPlaceOfARelativeOne)
{
    Settings().WriteSavePath("遊戲");
    Open(kGarbageTorrent);
    EXPECT_EQ(PathBox()->text().toStdString(), ProgramFolder());
    EXPECT_TRUE(EngineLog().contains(QStringLiteral("the save folder \"遊戲\" of the settings file is not an absolute path")))
        << EngineLog().toStdString();
}

// A screen reader finds a name on every control, and the keyboard reaches the
// three that take input in the window's order.
TEST_F(PackFetchDlgTest, EveryControlIsNamedAndTabWalksTheWindowsOrder)
{
    CPackFetchDlg& dialog = Open(kGarbageTorrent);
    dialog.show();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(PathBox())->text(QAccessible::Name), QStringLiteral("存檔目錄"));
    for (QWidget* control : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty())
            << control->objectName().toStdString();

    std::vector<QWidget*> tabOrder;
    for (QWidget* next = StartButton(); tabOrder.size() < 4; next = next->nextInFocusChain())
        if (next->isVisible() && (next->focusPolicy() & Qt::TabFocus) != 0)
            tabOrder.push_back(next);
    EXPECT_EQ(tabOrder, (std::vector<QWidget*>{StartButton(), PathBox(), FolderButton(), StartButton()}));
}

// The chosen folder shows at once but is stored only by the start command.
TEST_F(PackFetchDlgTest, ChosenFolderIsShownButNotStoredUntilStart)
{
    const TempDir chosen;
    Open(kGarbageTorrent);
    DialogUser user(*m_dialog);
    user.Then("the dialog", [] { return true; }, [&] { ClickLater(FolderButton()); })
        .Then("the folder chooser", [] { return ActiveModal<QFileDialog>() != nullptr; },
              [&] {
                  auto* chooser = ActiveModal<QFileDialog>();
                  EXPECT_EQ(chooser->windowTitle(), QStringLiteral("選擇存檔目錄......"));
                  chooser->setDirectory(QString::fromStdString(chosen.Path().string()));
                  static_cast<QDialog*>(chooser)->accept(); // as the "Choose" button does
              })
        .Then("the chosen folder in the path box",
              [&] { return PathBox()->text().toStdString() == chosen.Path().string(); },
              [&] { m_dialog->close(); });
    EXPECT_EQ(user.Run(), "");
    EXPECT_FALSE(fs::exists(Settings().Path()));
}

// The folder is stored before the engine starts, even when the engine then
// gives up; a second click while the engine starts up (in bt_default still)
// arrives nested inside it and must not start a second engine.
TEST_F(PackFetchDlgTest, StartStoresTheFolderAndAClickDuringStartUpStartsNoSecondEngine)
{
    OpenSavingToTempFolder(kGarbageTorrent);
    const QString startLine = QStringLiteral("save_path_str:%1..............(365)").arg(m_saveDir.Path().c_str());
    bool clickedAgain = false;
    QObject::connect(Find<QPlainTextEdit>("m_editEngineLog"), &QPlainTextEdit::textChanged, [&] {
        if (!clickedAgain && EngineLog().contains(startLine)) {
            clickedAgain = true;
            ClickLater(StartButton());
        }
    });
    DialogUser user(*m_dialog);
    user.Then("the dialog", [] { return true; }, [&] { ClickLater(StartButton()); })
        .Then("the engine to give up", [&] { return clickedAgain && !m_dialog->Controller().EngineRunning(); },
              [&] {
                  EXPECT_EQ(Caption(), QStringLiteral("開始"));
                  EXPECT_TRUE(FolderButton()->isEnabled());
                  EXPECT_EQ(Settings().ReadSavePath(""), m_saveDir.Path().string());
                  m_dialog->close();
              });
    EXPECT_EQ(user.Run(), "");
    EXPECT_EQ(EngineLog().count(startLine), 1);
}

// A whole download as a user goes through it: start, pause with Enter,
// continue with a click, answer the completion question, close.
TEST_F(PackFetchDlgTest, DownloadsPausesContinuesCompletesAndCloses)
{
    LocalSwarm swarm({.seederUploadLimit = 6 << 20});
    OpenSavingToTempFolder(swarm.TorrentBytes());
    DialogUser user(*m_dialog);
    user.Then("the dialog", [] { return true; }, [&] { ClickLater(StartButton()); })
        .Then("the download", [&] { return Downloading(); }, [&] { PressKeyLater(PathBox(), Qt::Key_Return); })
        .Then("the pause", [&] { return m_dialog->Controller().m_state == bt_pause; },
              [&] {
                  EXPECT_EQ(Caption(), QStringLiteral("繼續"));
                  ClickLater(StartButton());
              })
        .Then("the continue", [&] { return m_dialog->Controller().m_state == bt_running; },
              [&] { EXPECT_EQ(Caption(), QStringLiteral("暫停")); })
        .Then("the completion question", [] { return ActiveModal<QMessageBox>() != nullptr; },
              [&] {
                  QMessageBox* box = ActiveModal<QMessageBox>();
                  EXPECT_EQ(box->windowTitle(), QStringLiteral("下載完成"));
                  EXPECT_EQ(box->text(), QStringLiteral("檔案已經下載完成，是否要打開下載目錄？"));
                  EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
                  EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是"));
                  ClickLater(box->button(QMessageBox::No));
              })
        .Then("the seeding line in the title",
              [&] { return m_dialog->windowTitle().startsWith(QStringLiteral(" 上傳:")); },
              [&] {
                  EXPECT_EQ(m_dialog->Controller().m_state, bt_seeding);
                  EXPECT_EQ(Caption(), QStringLiteral("關閉"));
                  EXPECT_FALSE(fs::exists(Settings().Path()));
                  EXPECT_EQ(Find<CTextProgressCtrl>("m_progress")->Pos(), 100);
                  ClickLater(StartButton());
              });
    EXPECT_EQ(user.Run(), "");
    EXPECT_TRUE(swarm.PayloadMatches(SaveFile(swarm.Name())));
    EXPECT_TRUE(fs::exists(SaveFile("download.ses_state")));
}

// A folder another copy downloads into: the window says so and returns to its
// start, so that another folder can be chosen.
TEST_F(PackFetchDlgTest, AFolderInUseByAnotherCopyLeavesTheWindowReadyToStartAgain)
{
    LocalSwarm swarm;
    OpenSavingToTempFolder(swarm.TorrentBytes());
    const FolderLock otherCopy(m_saveDir.Path().string());
    ASSERT_TRUE(otherCopy.Held()) << otherCopy.Failure().message();
    DialogUser user(*m_dialog);
    user.Then("the dialog", [] { return true; }, [&] { ClickLater(StartButton()); })
        .Then("the engine to give up", [&] { return !m_dialog->Controller().EngineRunning() && Caption() == QStringLiteral("開始"); },
              [&] {
                  EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("存檔目錄正由另一個下載程式使用中，無法開始下載"));
                  EXPECT_TRUE(FolderButton()->isEnabled());
                  EXPECT_EQ(m_dialog->Controller().m_state, bt_default);
                  m_dialog->close();
              });
    EXPECT_EQ(user.Run(), "");
}

// A close from outside while the completion question is open (SIGTERM at a
// logout closes the window this way): the question gives way as "否", and
// the program ends after saving instead of seeding on unseen.
TEST_F(PackFetchDlgTest, ACloseWhileTheQuestionIsOpenEndsTheProgram)
{
    LocalSwarm swarm;
    OpenSavingToTempFolder(swarm.TorrentBytes());
    DialogUser user(*m_dialog);
    user.Then("the dialog", [] { return true; }, [&] { ClickLater(StartButton()); })
        .Then("the completion question", [] { return ActiveModal<QMessageBox>() != nullptr; },
              [&] { QMetaObject::invokeMethod(m_dialog.get(), &QWidget::close, Qt::QueuedConnection); });
    // The dialog ends only once the engine has returned.
    EXPECT_EQ(user.Run(), "");
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(ActiveModal<QMessageBox>(), nullptr);
    EXPECT_FALSE(fs::exists(Settings().Path())) << "the question was answered";
    EXPECT_TRUE(fs::exists(SaveFile("download.ses_state")));
    EXPECT_TRUE(EngineLog().contains(QStringLiteral("(540)")));
}

// Esc closes like the close box: the window goes, and exec() returns only
// once the engine has saved the resume data and the session state.
TEST_F(PackFetchDlgTest, EscDuringADownloadSavesBeforeTheDialogEnds)
{
    LocalSwarm swarm({.seederUploadLimit = 2 << 20});
    OpenSavingToTempFolder(swarm.TorrentBytes());
    DialogUser user(*m_dialog);
    user.Then("the dialog", [] { return true; }, [&] { ClickLater(StartButton()); })
        .Then("the download", [&] { return Downloading(); }, [&] { PressKeyLater(m_dialog.get(), Qt::Key_Escape); })
        .Then("the window to go", [&] { return !m_dialog->isVisible(); },
              [&] { EXPECT_EQ(m_dialog->Controller().m_state, bt_quit); });
    EXPECT_EQ(user.Run(), "");
    EXPECT_TRUE(fs::exists(SaveFile(swarm.Name() + ".resume")));
    EXPECT_TRUE(fs::exists(SaveFile("download.ses_state")));
    EXPECT_TRUE(EngineLog().contains(QStringLiteral("(540)")));
}

} // namespace

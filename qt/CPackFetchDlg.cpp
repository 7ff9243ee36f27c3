/*
 * Builds the download window and passes its button clicks, menu choices and close requests to the
 * controller, which decides what they do. Construction goes in two steps: the controls are created
 * first, then they are coloured and the controller is started, because both parts of the second
 * step rely on the control pointers. Closing is indirect: reject() only informs the controller,
 * and the dialog really ends when EndDialog calls the base class's reject. Activation changes
 * drive a timer that repaints the bar while the window is inactive.
 */
#include "CPackFetchDlg.h"

#include "AppTexts.h"
#include "DialogUnits.h"
#include "WindowColours.h"

#include <ChineseLocale.h>
#include <CTextProgressCtrl.h>

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimerEvent>


namespace {

constexpr int kInactiveRepaintMs = 1000;

QColor Colour(const Rgb& rgb)
{
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Fills `menu` with `items`; each command chosen goes to `choose`. The
// choices of a limit are one group, of which one is checked.
template <class Choose>
void AddMenuItems(QMenu& menu, const std::vector<MenuItem>& items, const Choose& choose)
{
    // Created at the first checkable item, so a menu without choices gets no group. Each submenu
    // is filled by its own recursive call and so has its own group: checking a choice in one
    // leaves the others alone.
    QActionGroup* choices = nullptr;
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            AddMenuItems(*menu.addMenu(QString::fromStdString(item.text)), item.submenu, choose);
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setEnabled(item.enabled);
        // The optional's presence makes the item checkable and its value is the state: an item
        // holding false is still a choice, only unchecked.
        if (item.checked) {
            if (choices == nullptr)
                choices = new QActionGroup(&menu);
            action->setCheckable(true);
            action->setChecked(*item.checked);
            choices->addAction(action);
        }
        // The callback and the command number are captured by copy, so the action does not depend
        // on `items` staying alive.
        QObject::connect(action, &QAction::triggered, [choose, command = item.command] { choose(command); });
    }
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/artwork/packfetch-%1.png").arg(size), QSize(size, size));
    return icon;
}

// A text store of the window that is never shown.
QPlainTextEdit* HiddenPane(QWidget* parent, const char* name, std::string_view accessibleName)
{
    // The parent owns the pane and deletes it with the window.
    auto* pane = new QPlainTextEdit(parent);
    pane->setObjectName(QLatin1String(name));
    pane->setAccessibleName(QString::fromUtf8(accessibleName));
    pane->setReadOnly(true);
    pane->hide();
    return pane;
}

} // namespace

// The controller takes references to the settings and to m_awake, so it is declared after them in
// the class: members are built in that order and destroyed in reverse. The notice's callback names
// the controller before it is built, which works because it runs only on a later click.
CPackFetchDlg::CPackFetchDlg(const FileLocations& locations, const std::optional<std::string>& chosenSavePath,
                             std::span<const char> torrentBytes)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_settings(locations.settingsFile),
      m_completionNotice([this] { m_controller.OpenFolderOrLog(m_controller.SavePath()); }),
      m_controller(*this, m_settings, m_awake, torrentBytes)
{
    CreateControls();
    OnInitDialog(locations.defaultSavePath, chosenSavePath);
}

CPackFetchDlg::~CPackFetchDlg() = default;

// Creates the controls in tab order; the picture, created last, lies beneath.
void CPackFetchDlg::CreateControls()
{
    setFont(QFont(QStringLiteral("Noto Sans CJK TC"), 9));
    setFixedSize(DialogUnitsAcross(343), DialogUnitsDown(162));

    m_editEngineLog = HiddenPane(this, "m_editEngineLog", kEngineLogName);

    m_btnStart = new QPushButton(QString::fromUtf8(kStartButton), this);
    m_btnStart->setObjectName(QStringLiteral("m_btnStart"));
    m_btnStart->setGeometry(DialogUnitRect(280, 148, 63, 14));
    // Enter presses this button even when the focus is on another control that does not take the
    // key itself.
    m_btnStart->setDefault(true);
    connect(m_btnStart, &QPushButton::clicked, this, [this] { m_controller.OnBnClickedStart(); });

    m_editSavePath = new QLineEdit(this);
    m_editSavePath->setObjectName(QStringLiteral("m_editSavePath"));
    m_editSavePath->setGeometry(DialogUnitRect(47, 149, 233, 13));
    m_editSavePath->setReadOnly(true);
    m_editSavePath->setAccessibleName(QString::fromUtf8(kSavePathName));
    // A changed copy is set back, so the palette's other colours stay as they were.
    QPalette pathColours = m_editSavePath->palette();
    pathColours.setColor(QPalette::Text, Colour(kPathText));
    pathColours.setColor(QPalette::Base, Colour(kPathBackground));
    m_editSavePath->setPalette(pathColours);

    m_progress = new CTextProgressCtrl(this);
    m_progress->setObjectName(QStringLiteral("m_progress"));
    m_progress->setGeometry(DialogUnitRect(0, 131, 344, 16));

    m_editAlertLog = HiddenPane(this, "m_editAlertLog", kAlertLogName);

    m_btnSaveFolder = new QPushButton(QString::fromUtf8(kSaveFolderButton), this);
    m_btnSaveFolder->setObjectName(QStringLiteral("m_btnSaveFolder"));
    m_btnSaveFolder->setGeometry(DialogUnitRect(0, 148, 47, 14));
    connect(m_btnSaveFolder, &QPushButton::clicked, this, [this] { m_controller.OnBnClickedSaveFolder(); });

    m_editStatus = new QLineEdit(this);
    m_editStatus->setObjectName(QStringLiteral("m_editStatus"));
    m_editStatus->setReadOnly(true);
    m_editStatus->setAccessibleName(QString::fromUtf8(kStatusName));
    m_editStatus->hide();

    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/artwork/banner.png")));
    picture->setAccessibleName(QString::fromUtf8(kProductName));
    // Sized by the picture's own pixels, not by dialog units like the other controls.
    picture->setGeometry(0, 0, picture->pixmap().width(), picture->pixmap().height());
    // New children are stacked on top of earlier ones, so without this the picture would cover
    // controls it overlaps.
    picture->lower();
}

void CPackFetchDlg::OnInitDialog(const std::string& defaultSavePath, const std::optional<std::string>& chosenSavePath)
{
    setWindowIcon(ProgramIcon());
    UseChineseTimeFormat();
    m_editStatus->setFont(QFont(QStringLiteral("Courier"), 10));

    m_progress->SetRange(0, 100);
    // The two pairs mirror each other: text over the done part takes the background's colour, text
    // over the rest takes the bar's gold.
    m_progress->SetBgColor(Colour(kBarBackground));
    m_progress->SetBarColor(Colour(kBarGold));
    m_progress->SetBarTextColor(Colour(kBarBackground));
    m_progress->SetBgTextColor(Colour(kBarGold));

    setWindowTitle(QString::fromUtf8(kWindowTitle));
    // The controller may set captions, the path and the status line from here on, so the controls
    // must exist by now.
    m_controller.OnInitDialog(defaultSavePath, chosenSavePath);
    m_btnStart->setFocus();
}

// Does not call QDialog::reject, so the window stays open until the controller calls EndDialog.
void CPackFetchDlg::reject()
{
    // A close from outside (a stop signal) may come while the question or the
    // folder chooser is open over the window: they give way as if cancelled.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(window); box != nullptr && box != this && box->isVisible())
            box->reject();
    // Rejecting a box only tells its nested event loop to quit; the code that opened it resumes
    // after this call has returned.
    m_controller.OnClose();
}

void CPackFetchDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        OnActivate(isActiveWindow());
}

// While another window has the focus, the bar is repainted every second.
void CPackFetchDlg::OnActivate(bool active)
{
    // Starting a timer that already runs restarts it, so repeated deactivations never leave two
    // running.
    if (active)
        m_inactiveTimer.stop();
    else
        m_inactiveTimer.start(kInactiveRepaintMs, this);
}

void CPackFetchDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_inactiveTimer.timerId())
        m_progress->update();
    // The base class gets every timer event, including this timer's own.
    QDialog::timerEvent(event);
}

void CPackFetchDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // The menu is built afresh for each request, so it shows the controller's state at that
    // moment.
    AddMenuItems(menu, m_controller.Menu(), [this](int command) { m_controller.OnMenuCommand(command); });
    // Blocks until the menu closes; `menu` and its actions are destroyed on return.
    menu.exec(event->globalPos());
}

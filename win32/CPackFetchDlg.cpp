#include "CPackFetchDlg.h"

#include "ChineseFont.h"
#include "MenuBuilder.h"
#include "ScaledPicture.h"
#include "SingleWindow.h"
#include "resource.h"

#include <AppTexts.h>
#include <ChineseLocale.h>
#include <WindowColours.h>
#include <QuitSignals.h>
#include <WideText.h>

#include <commctrl.h>
#include <windowsx.h>


namespace {

constexpr UINT_PTR kRepaintTimer = 99;
// How often the console's Ctrl-C and close are looked for (packfetch.com).
constexpr UINT_PTR kQuitCheckTimer = 98;
constexpr UINT kQuitCheckMs = 100;
constexpr UINT kInactiveRepaintMs = 1000;
// Posted once the dialog has scaled itself to a new monitor's dots per inch.
constexpr UINT kDpiChangeDone = WM_APP + 1;

constexpr COLORREF Colour(const Rgb& rgb)
{
    return RGB(rgb.red, rgb.green, rgb.blue);
}

constexpr int kTemplatePoints = 9;
// The picture's box in the template's dialog units.
constexpr RECT kPictureUnits{0, 0, 344, 148};

// Puts `fresh`, now in use, in `kept`, and deletes the object it held, no longer used.
template <class Handle>
void ReplaceGdiObject(Handle& kept, Handle fresh)
{
    if (kept != nullptr)
        DeleteObject(kept);
    kept = fresh;
}

HICON LoadProgramIcon(int size)
{
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

} // namespace

CPackFetchDlg::CPackFetchDlg(const SettingsStore& settings, std::string defaultSavePath,
                             std::optional<std::string> chosenSavePath, std::span<const char> torrentBytes)
    : m_defaultSavePath(std::move(defaultSavePath)),
      m_chosenSavePath(std::move(chosenSavePath)),
      m_controller(*this, settings, m_awake, torrentBytes),
      m_hIcon(LoadProgramIcon(GetSystemMetrics(SM_CXICON))),
      m_hSmallIcon(LoadProgramIcon(GetSystemMetrics(SM_CXSMICON))),
      m_wake(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

CPackFetchDlg::~CPackFetchDlg()
{
    CloseHandle(m_wake);
    for (HGDIOBJ object : {HGDIOBJ(m_statusFont), HGDIOBJ(m_dialogFont), HGDIOBJ(m_banner)})
        if (object != nullptr)
            DeleteObject(object);
    DestroyIcon(m_hIcon);
    DestroyIcon(m_hSmallIcon);
}

void CPackFetchDlg::DoModal()
{
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PACKFETCH_DIALOG), nullptr, DialogProc,
                    reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CPackFetchDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CPackFetchDlg*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_hWnd = window;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<CPackFetchDlg*>(GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->HandleMessage(message, wParam, lParam) : FALSE;
}

INT_PTR CPackFetchDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_hIcon);
    case WM_COMMAND:
        // The menu's choices from a submenu of the system menu; a control's
        // commands carry the control.
        if (lParam == 0 && ChoiceOf(LOWORD(wParam))) {
            m_controller.OnMenuCommand(LOWORD(wParam));
            return TRUE;
        }
        if (HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_START:
            m_controller.OnBnClickedStart();
            return TRUE;
        case IDC_SAVE_FOLDER:
            m_controller.OnBnClickedSaveFolder();
            return TRUE;
        case IDCANCEL: // Esc ends the download as the close box does, saving its state
            m_controller.OnClose();
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        m_controller.OnClose();
        return TRUE;
    case WM_CONTEXTMENU:
        OnContextMenu(lParam);
        return TRUE;
    case WM_INITMENUPOPUP:
        if (HIWORD(lParam) != 0) // the system menu is about to open
            RefreshSystemMenu();
        return FALSE;
    case WM_SYSCOMMAND:
        // Where the system tells of a choice in the system menu's submenus
        // this way. It keeps the low four bits of the command for itself.
        if (!ChoiceOf(static_cast<int>(wParam & 0xFFF0)))
            return FALSE;
        m_controller.OnMenuCommand(static_cast<int>(wParam & 0xFFF0));
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATE:
        OnActivate(wParam);
        return FALSE;
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_DPICHANGED:
        // The dialog manager scales the window and its template's font first.
        PostMessageW(m_hWnd, kDpiChangeDone, 0, 0);
        return FALSE;
    case kDpiChangeDone:
        ApplyDpi();
        return TRUE;
    case WM_QUERYENDSESSION:
        OnQueryEndSession();
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_ENDSESSION:
        OnEndSession(wParam != FALSE);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CPackFetchDlg::OnInitDialog()
{
    m_editEngineLog = GetDlgItem(m_hWnd, IDC_ENGINE_LOG);
    m_btnStart = GetDlgItem(m_hWnd, IDC_START);
    m_editSavePath = GetDlgItem(m_hWnd, IDC_SAVE_PATH);
    m_progress.Attach(GetDlgItem(m_hWnd, IDC_PROGRESS));
    m_editAlertLog = GetDlgItem(m_hWnd, IDC_ALERT_LOG);
    m_btnSaveFolder = GetDlgItem(m_hWnd, IDC_SAVE_FOLDER);
    m_editStatus = GetDlgItem(m_hWnd, IDC_STATUS);

    ApplyDpi();
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    UseChineseTimeFormat();
    // The log panes keep their newest lines (PrependLogLine): no limit below the system's.
    SendMessageW(m_editEngineLog, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(m_editAlertLog, EM_SETLIMITTEXT, 0, 0);
    SetStartCaption(kStartButton);
    SetWindowTextW(m_btnSaveFolder, Widen(kSaveFolderButton).c_str());
    m_controller.OnInitDialog(m_defaultSavePath, m_chosenSavePath);

    m_progress.SetRange(0, 100);
    m_progress.SetBgColor(Colour(kBarBackground));
    m_progress.SetBarColor(Colour(kBarGold));
    m_progress.SetBarTextColor(Colour(kBarBackground));
    m_progress.SetBgTextColor(Colour(kBarGold));

    wchar_t title[64] = {};
    LoadStringW(GetModuleHandleW(nullptr), IDS_TITLE, title, 64);
    SetWindowTextW(m_hWnd, title);
    // The menu's items at the end of the system menu, where the keyboard
    // reaches them (Alt+Space) as well as a right click does.
    const HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE);
    AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    m_systemMenuItems = GetMenuItemCount(systemMenu);
    RefreshSystemMenu();
    SingleWindow::Mark(m_hWnd);
    SetTimer(m_hWnd, kQuitCheckTimer, kQuitCheckMs, nullptr);
    return TRUE; // the first focus goes to the start button
}

// The fonts of our own and the picture at the window's dots per inch; the
// template's dialog units and font scale by themselves.
void CPackFetchDlg::ApplyDpi()
{
    const int dpi = static_cast<int>(GetDpiForWindow(m_hWnd));
    // Where the template's face is missing, its stand-in.
    if (ChineseFontFace() != kDesignedFace) {
        const HFONT font = CreateChineseFont(-MulDiv(kTemplatePoints, dpi, 72));
        for (HWND control = GetWindow(m_hWnd, GW_CHILD); control != nullptr; control = GetWindow(control, GW_HWNDNEXT))
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ReplaceGdiObject(m_dialogFont, font);
    }
    const HFONT statusFont = CreateFontW(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                         FIXED_PITCH | FF_MODERN, L"Courier");
    SendMessageW(m_editStatus, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont), TRUE);
    ReplaceGdiObject(m_statusFont, statusFont);
    // The artwork is drawn for 96 dots per inch, where the dialog shows it as
    // it is. Elsewhere it covers the box the template gives it, which grows
    // with the dialog's font rather than exactly with the dots per inch.
    RECT picture = kPictureUnits;
    MapDialogRect(m_hWnd, &picture);
    const SIZE box = dpi == USER_DEFAULT_SCREEN_DPI ? SIZE{} : SIZE{picture.right, picture.bottom};
    if (const HBITMAP banner = LoadBitmapCovering(IDB_BANNER, box)) {
        SendDlgItemMessageW(m_hWnd, IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner));
        ReplaceGdiObject(m_banner, banner);
    }
}

// While the window is inactive a timer repaints the bar every second, so the
// progress stays fresh behind other windows.
void CPackFetchDlg::OnActivate(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE)
        SetTimer(m_hWnd, kRepaintTimer, kInactiveRepaintMs, nullptr);
    else if (LOWORD(wParam) == WA_ACTIVE)
        KillTimer(m_hWnd, kRepaintTimer);
    PumpMessage();
}

void CPackFetchDlg::OnTimer(WPARAM timer)
{
    // The console's Ctrl-C or close closes the window as its close box does:
    // the engine saves first.
    if (timer == kQuitCheckTimer) {
        if (TakeQuitRequest())
            PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
        return;
    }
    InvalidateRect(m_progress.Handle(), nullptr, TRUE);
}

// A right click, Shift+F10 or the menu key: the menu at the pointer, or for
// the keyboard at the start button.
void CPackFetchDlg::OnContextMenu(LPARAM position)
{
    POINT at{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (at.x == -1 && at.y == -1) {
        RECT button;
        GetWindowRect(m_btnStart, &button);
        at = {button.left, button.top};
    }
    const HMENU menu = CreatePopupMenu();
    AppendMenuItems(menu, m_controller.Menu());
    const int command = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (command != 0)
        m_controller.OnMenuCommand(command);
}

void CPackFetchDlg::RefreshSystemMenu()
{
    const HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE);
    while (GetMenuItemCount(systemMenu) > m_systemMenuItems)
        DeleteMenu(systemMenu, static_cast<UINT>(m_systemMenuItems), MF_BYPOSITION);
    AppendMenuItems(systemMenu, m_controller.Menu());
}

// The user logs off or shuts down. The end of the session may go on: while a
// download runs, Windows is told what holds it up.
void CPackFetchDlg::OnQueryEndSession()
{
    if (m_controller.EngineRunning())
        ShutdownBlockReasonCreate(m_hWnd, Widen(kSavingForSessionEnd).c_str());
}

// Windows ends the process soon after this returns, without a WM_QUIT: the
// progress is saved here, and the process ends itself once it is, since the
// engine's loop this interrupted cannot go on.
void CPackFetchDlg::OnEndSession(bool ending)
{
    if (ending && m_controller.OnSessionEnd())
        ExitProcess(0);
    ShutdownBlockReasonDestroy(m_hWnd);
}

INT_PTR CPackFetchDlg::OnCtlColor(HDC dc, HWND control)
{
    if (control != m_editSavePath)
        return FALSE;
    SetTextColor(dc, Colour(kPathText));
    SetBkColor(dc, Colour(kPathBackground));
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

// A minimised window shows the icon centred; otherwise the system paints.
bool CPackFetchDlg::OnPaint()
{
    if (!IsIconic(m_hWnd))
        return false;
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int size = GetSystemMetrics(SM_CXICON);
    DrawIcon(dc, (client.right - size + 1) / 2, (client.bottom - size + 1) / 2, m_hIcon);
    EndPaint(m_hWnd, &paint);
    return true;
}

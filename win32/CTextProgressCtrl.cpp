#include "CTextProgressCtrl.h"

#include "CMemDC2.h"
#include "ChineseFont.h"

#include <commctrl.h>

namespace {

constexpr int kTextHeight = 17; // pixels per character cell at 96 dots per inch

// Paints `text` centred in `whole`, clipped to `part`, in `colour`.
void DrawTextPart(HDC dc, const std::wstring& text, const RECT& whole, const RECT& part, COLORREF colour)
{
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, part.left, part.top, part.right, part.bottom); // logical coordinates, as the drawing's
    SetTextColor(dc, colour);
    RECT box = whole;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    RestoreDC(dc, saved);
}

// Every pixel of the bar is ours: without its theme it also has no glow
// animation, whose timer would repaint it several times a second while nothing
// changes. The theme library is looked for in the system's folder alone, like
// every library loaded after the start.
void RemoveTheme(HWND control)
{
    const HMODULE themes = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (themes == nullptr)
        return;
    using SetWindowThemeFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    if (const auto setWindowTheme =
            reinterpret_cast<SetWindowThemeFunction>(reinterpret_cast<void*>(GetProcAddress(themes, "SetWindowTheme"))))
        setWindowTheme(control, L"", L"");
    FreeLibrary(themes);
}

} // namespace

CTextProgressCtrl::CTextProgressCtrl()
    : m_crBar(GetSysColor(COLOR_HIGHLIGHT)),
      m_crBg(GetSysColor(COLOR_WINDOW)),
      m_crBgText(GetSysColor(COLOR_HIGHLIGHT)),
      m_crBarText(GetSysColor(COLOR_WINDOW))
{
}

CTextProgressCtrl::~CTextProgressCtrl()
{
    if (m_hWnd != nullptr)
        RemoveWindowSubclass(m_hWnd, WindowProc, 0);
}

void CTextProgressCtrl::Attach(HWND control)
{
    m_hWnd = control;
    RemoveTheme(control);
    SetWindowSubclass(control, WindowProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void CTextProgressCtrl::SetRange(int minimum, int maximum)
{
    m_nMin = minimum;
    m_nMax = maximum;
    if (m_hWnd != nullptr)
        SendMessageW(m_hWnd, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

void CTextProgressCtrl::SetText(std::wstring text)
{
    m_strText = std::move(text);
}

int CTextProgressCtrl::DoneWidth(const RECT& client) const
{
    const double fraction = static_cast<double>(m_nPos - m_nMin) / static_cast<double>(m_nMax - m_nMin);
    return static_cast<int>((client.right - client.left) * fraction);
}

int CTextProgressCtrl::SetPos(int position)
{
    if (m_hWnd == nullptr || !IsWindow(m_hWnd))
        return -1;
    const int previous = m_nPos;
    m_nPos = position;
    // The control underneath tells assistive technology; it never paints.
    SendMessageW(m_hWnd, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    RECT client;
    GetClientRect(m_hWnd, &client);
    const int doneWidth = DoneWidth(client);
    if (doneWidth != m_nBarWidth) {
        m_nBarWidth = doneWidth;
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return previous;
}

void CTextProgressCtrl::OnPaint()
{
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(m_hWnd, &paint);
    if (m_nMin < m_nMax) {
        RECT whole;
        GetClientRect(m_hWnd, &whole);
        RECT done = whole;
        done.right = whole.left + DoneWidth(whole);
        RECT remainder = whole;
        remainder.left = done.right;

        CMemDC2 offScreen(target);
        const HDC dc = offScreen.Get();
        const HBRUSH bar = CreateSolidBrush(m_crBar);
        const HBRUSH background = CreateSolidBrush(m_crBg);
        FillRect(dc, &done, bar);
        FillRect(dc, &remainder, background);
        DeleteObject(bar);
        DeleteObject(background);

        if (m_bShowText) {
            // The same text twice, each time clipped to one part, so every
            // letter changes colour exactly at the edge.
            SetBkMode(dc, TRANSPARENT);
            const HFONT font = CreateChineseFont(
                MulDiv(kTextHeight, static_cast<int>(GetDpiForWindow(m_hWnd)), USER_DEFAULT_SCREEN_DPI));
            const HGDIOBJ previousFont = SelectObject(dc, font);
            DrawTextPart(dc, m_strText, whole, done, m_crBarText);
            DrawTextPart(dc, m_strText, whole, remainder, m_crBgText);
            SelectObject(dc, previousFont);
            DeleteObject(font);
        }
    }
    EndPaint(m_hWnd, &paint);
}

LRESULT CALLBACK CTextProgressCtrl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                               DWORD_PTR self)
{
    auto& control = *reinterpret_cast<CTextProgressCtrl*>(self);
    switch (message) {
    case WM_ERASEBKGND:
        return TRUE; // everything is painted in WM_PAINT
    case WM_PAINT:
        control.OnPaint();
        return 0;
    case WM_SIZE:
        control.m_nBarWidth = -1;
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

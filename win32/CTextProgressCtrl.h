#pragma once

#include <windows.h>

#include <string>

// A progress bar that paints itself: the done part and the remainder in two
// colours, and one line of text centred over the whole bar whose letters take
// the contrasting colour exactly at the edge of the done part. It takes over
// an existing progress bar control of a dialog; the control underneath keeps
// the position too, so that assistive technology reads the progress.
class CTextProgressCtrl {
public:
    CTextProgressCtrl();
    ~CTextProgressCtrl();
    CTextProgressCtrl(const CTextProgressCtrl&) = delete;
    CTextProgressCtrl& operator=(const CTextProgressCtrl&) = delete;

    void Attach(HWND control);
    HWND Handle() const { return m_hWnd; }

    void SetRange(int minimum, int maximum);
    // Stores the position and repaints at once when the done part's width in
    // pixels changes. Returns the previous position, or -1 (changing nothing)
    // while the control has no window.
    int SetPos(int position);
    // Stores the line shown over the bar; repainting is left to the caller.
    void SetText(std::wstring text);
    void SetBarColor(COLORREF colour) { m_crBar = colour; }
    void SetBgColor(COLORREF colour) { m_crBg = colour; }
    void SetBarTextColor(COLORREF colour) { m_crBarText = colour; }
    void SetBgTextColor(COLORREF colour) { m_crBgText = colour; }

    const std::wstring& Text() const { return m_strText; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self);
    int DoneWidth(const RECT& client) const;
    void OnPaint();

    HWND m_hWnd = nullptr;
    std::wstring m_strText;
    int m_nPos = 0;
    int m_nMax = 100;
    int m_nMin = 0;
    bool m_bShowText = true;
    int m_nBarWidth = -1; // done width at the last position change; -1 when none yet
    COLORREF m_crBar;
    COLORREF m_crBg;
    COLORREF m_crBgText;
    COLORREF m_crBarText;
};

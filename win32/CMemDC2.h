#pragma once

#include <windows.h>

// An off-screen picture for one paint: drawing goes into a bitmap as large as
// the target's clip box, which is copied onto the target in one step when the
// object goes, so a repaint never shows a half-drawn bar. A printer's context
// is drawn on directly.
class CMemDC2 {
public:
    explicit CMemDC2(HDC target);
    ~CMemDC2();
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    // Where to draw, in the target's logical coordinates.
    HDC Get() const { return m_bMemDC ? m_memory : m_pDC; }

private:
    HDC m_pDC;
    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_pOldBitmap = nullptr;
    RECT m_rect{};
    bool m_bMemDC;
};

/*
 * Brackets one paint: the constructor redirects drawing to a bitmap, and the destructor copies it
 * back and frees the GDI objects.
 */
#include "CMemDC2.h"

CMemDC2::CMemDC2(HDC target) : m_pDC(target), m_bMemDC(GetDeviceCaps(target, TECHNOLOGY) != DT_RASPRINTER)
{
    if (!m_bMemDC)
        return;
    GetClipBox(target, &m_rect);
    m_memory = CreateCompatibleDC(target);
    m_bitmap = CreateCompatibleBitmap(target, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    m_pOldBitmap = SelectObject(m_memory, m_bitmap);
    // With a clip box starting at (10, 5), drawing at (10, 5) lands on the bitmap's first pixel.
    SetWindowOrgEx(m_memory, m_rect.left, m_rect.top, nullptr);
}

CMemDC2::~CMemDC2()
{
    if (!m_bMemDC)
        return;
    BitBlt(m_pDC, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_memory, m_rect.left,
           m_rect.top, SRCCOPY);
    // A bitmap still selected into a context cannot be deleted.
    SelectObject(m_memory, m_pOldBitmap);
    DeleteObject(m_bitmap);
    DeleteDC(m_memory);
}

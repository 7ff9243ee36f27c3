#include "ScaledPicture.h"

HBITMAP LoadBitmapCovering(int id, SIZE box)
{
    const auto source = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (source == nullptr)
        return nullptr;
    BITMAP size{};
    GetObjectW(source, sizeof size, &size);
    if (box.cx <= 0 || box.cy <= 0)
        box = {size.bmWidth, size.bmHeight};
    const int width = box.cx;
    const int height = box.cy;
    // The part of the source that covers the box at the larger of the two scales.
    const bool widthFills = static_cast<long long>(width) * size.bmHeight >= static_cast<long long>(height) * size.bmWidth;
    const int sourceWidth = widthFills ? size.bmWidth : MulDiv(width, size.bmHeight, height);
    const int sourceHeight = widthFills ? MulDiv(height, size.bmWidth, width) : size.bmHeight;

    // 24 bits without alpha: a static control shows such a bitmap as it is,
    // without a copy of its own.
    BITMAPINFO format{};
    format.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP scaled = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (scaled != nullptr) {
        const HDC from = CreateCompatibleDC(nullptr);
        const HDC to = CreateCompatibleDC(nullptr);
        const HGDIOBJ fromBefore = SelectObject(from, source);
        const HGDIOBJ toBefore = SelectObject(to, scaled);
        SetStretchBltMode(to, HALFTONE);
        SetBrushOrgEx(to, 0, 0, nullptr);
        StretchBlt(to, 0, 0, width, height, from, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
        SelectObject(from, fromBefore);
        SelectObject(to, toBefore);
        DeleteDC(from);
        DeleteDC(to);
    }
    DeleteObject(source);
    return scaled;
}

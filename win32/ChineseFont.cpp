/*
 * Tries a fixed list of faces in order against the installed fonts, keeps the first hit for the
 * life of the process, and builds every requested font from it.
 */
#include "ChineseFont.h"

namespace {

// Sans-serif faces only: a Ming (serif) face would not match the design.
constexpr const wchar_t* kFaces[] = {
    kDesignedFace, L"Microsoft JhengHei", L"Noto Sans CJK TC", L"Noto Sans TC",
};

bool IsInstalled(const wchar_t* face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM flag) -> int {
            *reinterpret_cast<bool*>(flag) = true;
            // One match is enough: returning zero ends the enumeration.
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

} // namespace

const std::wstring& ChineseFontFace()
{
    // The search runs once, at the first call; a face installed later is not noticed until the
    // program starts again.
    static const std::wstring face = [] {
        for (const wchar_t* candidate : kFaces)
            if (IsInstalled(candidate))
                return std::wstring(candidate);
        return std::wstring(kFaces[0]); // the system's font mapper picks one by the character set
    }();
    return face;
}

HFONT CreateChineseFont(int height)
{
    // Each call makes a new font, which the caller must release with DeleteObject.
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, ChineseFontFace().c_str());
}

#pragma once

#include <windows.h>

#include <string>

// The face the window is designed for, as its dialog template names it.
inline constexpr wchar_t kDesignedFace[] = L"微軟正黑體";

// The face the window's texts are drawn in: kDesignedFace where it is installed,
// else the first installed sans-serif with Traditional Chinese glyphs.
const std::wstring& ChineseFontFace();

// A font of that face, `height` pixels per character cell, weight 400, Big5.
HFONT CreateChineseFont(int height);

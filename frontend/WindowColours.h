#pragma once

// The window's colours, which both windows paint with.
struct Rgb {
    int red;
    int green;
    int blue;
};

// The progress bar: dark grey behind, gold where it is filled; its text dark
// grey on the gold and gold on the grey.
inline constexpr Rgb kBarBackground{73, 73, 73};
inline constexpr Rgb kBarGold{255, 215, 0};
// The path box's text, dark blue on white.
inline constexpr Rgb kPathText{0, 0, 139};
inline constexpr Rgb kPathBackground{255, 255, 255};

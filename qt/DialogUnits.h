#pragma once

#include <QRect>

#include <cmath>

// The window is laid out in dialog units of its 9-point Traditional Chinese
// font: one unit is 1.75 pixels across and 2 pixels down, which makes the
// 343-unit-wide window exactly as wide as its 600-pixel picture.
inline int DialogUnitsAcross(int units)
{
    return static_cast<int>(std::lround(units * 1.75));
}

inline int DialogUnitsDown(int units)
{
    return units * 2;
}

inline QRect DialogUnitRect(int x, int y, int width, int height)
{
    return {DialogUnitsAcross(x), DialogUnitsDown(y), DialogUnitsAcross(width), DialogUnitsDown(height)};
}

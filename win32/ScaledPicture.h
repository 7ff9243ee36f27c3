#pragma once

#include <windows.h>

// The bitmap resource `id` scaled to cover `box`, smoothed by the system's
// halftone stretching: its width or its height fills the box and what goes
// beyond the other is cut off at the right or the bottom. At its own size when
// `box` is empty. The caller deletes it; nothing when the resource cannot be
// loaded.
HBITMAP LoadBitmapCovering(int id, SIZE box);

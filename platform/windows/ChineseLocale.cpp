#include "ChineseLocale.h"

// The C library of Windows writes a Chinese locale's month names and time in
// the Big5 code page, which would garble the UTF-8 log lines: the stamps keep
// the C locale's "Dec 16 14:05:09" here.
void UseChineseTimeFormat() {}

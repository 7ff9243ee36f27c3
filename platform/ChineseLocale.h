#pragma once

// Switches the time format of the C library (month names and time of day in
// the log stamps) to Traditional Chinese when that locale is installed; leaves
// it as it was otherwise.
void UseChineseTimeFormat();

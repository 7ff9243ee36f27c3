#pragma once

#include <string>

// One status line for the progress bar and the window title.
struct StatusReport {
    std::string text;      // UTF-8
    float progress = 0.0f; // percentage, 0 to 100
};

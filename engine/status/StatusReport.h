#pragma once

#include <string>

// One status line for the progress bar and the window title.
struct StatusReport {
    std::string text;      // UTF-8
    float progress = 0.0f; // percentage, 0 to 100
    // The torrent cannot write its files; pausing and continuing retries once
    // the user has mended the cause.
    bool storageProblem = false;
};

#pragma once

#include "CommandLine.h"
#include "SettingsStore.h"
#include "SystemAwake.h"

#include <span>
#include <string>

// Runs the download in the terminal until it is complete (with
// --quit-when-done) or the user stops it; returns the program's exit status.
// The save folder is the command line's, else the remembered one, else
// `defaultSavePath`; the speed limits the command line's, else the
// remembered ones. With `awake` the computer is kept awake while the download
// runs.
int RunHeadless(const CommandLine& options, const SettingsStore& settings, const std::string& defaultSavePath,
                std::span<const char> torrentBytes, SystemAwake* awake = nullptr);

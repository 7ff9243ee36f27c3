#pragma once

#include "CommandLine.h"
#include "SettingsStore.h"

#include <span>
#include <string>

// Runs the download in the terminal until it is complete (with
// --quit-when-done) or the user stops it; returns the program's exit status.
// The save folder is the command line's, else the remembered one, else
// `defaultSaveFolder`.
int RunHeadless(const CommandLine& options, const SettingsStore& settings, const std::string& defaultSaveFolder,
                std::span<const char> torrentBytes);

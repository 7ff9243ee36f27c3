#pragma once

#include "SettingsStore.h"

#include <host/EngineHost.h>

#include <optional>
#include <string>

// The save folder of a start, taken and kept the same way by the terminal
// and the window.

// The folder a start takes: `chosen` (the command line's) when given, else
// the stored folder when it can be used, else `defaultSavePath`; why a stored
// folder was passed over goes to the engine log.
std::string ChooseStartFolder(const SettingsStore& settings, const std::optional<std::string>& chosen,
                              const std::string& defaultSavePath, EngineHost& host);

// Remembers the folder the download starts in for later starts; why it could
// not goes to the engine log, and the download starts all the same.
void KeepStartFolder(const SettingsStore& settings, const std::string& savePath, EngineHost& host);

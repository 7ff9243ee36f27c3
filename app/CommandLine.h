#pragma once

#include <optional>
#include <string>

struct CommandLine {
    bool headless = false; // also set by the options that only the terminal has
    bool verbose = false;
    bool openFolder = false;   // the answer to the completion question
    bool quitWhenDone = false; // stop once the download is complete instead of seeding on
    bool help = false;
    bool version = false;
    std::optional<std::string> savePath;
    std::string error; // what was wrong with the arguments, empty when nothing
};

CommandLine ParseCommandLine(int argc, const char* const argv[]);

extern const char* const kUsage;

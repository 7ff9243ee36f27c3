#pragma once

#include <QStringList>

#include <optional>
#include <string>

struct CommandLine {
    bool headless = false; // also set by the options that only the terminal has
    bool verbose = false;
    bool openFolder = false;   // the answer to the completion question
    bool quitWhenDone = false; // stop once the download is complete instead of seeding
    bool help = false;
    bool version = false;
    std::optional<std::string> savePath;
    std::string error; // what was wrong with the arguments, empty when nothing
};

// Reads the program's options from `arguments` (the program's name first).
// "--save-path DIR" and "--save-path=DIR" both work; a separate value that
// begins with "-" is taken for a forgotten folder, not for the folder. Qt's
// own options must be gone already (QApplication takes them out).
CommandLine ParseCommandLine(const QStringList& arguments);

extern const char* const kUsage;

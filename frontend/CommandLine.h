#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    bool headless = false; // also set by the options that only the terminal has
    bool verbose = false;
    bool openFolder = false;   // the answer to the completion question
    bool quitWhenDone = false; // stop once the download is complete instead of seeding
    bool help = false;
    bool version = false;
    std::optional<std::string> savePath;
    // Speed limits in kB/s, 0 for none; stored for later starts.
    std::optional<int> uploadLimit;
    std::optional<int> downloadLimit;
    std::string error; // what was wrong with the arguments, empty when nothing
};

// Reads the program's options from `arguments` (UTF-8, the program's name
// first). "--save-path DIR" and "--save-path=DIR" both work, as do the speed
// limits' options; a separate value that begins with "-" is taken for a
// forgotten value, not for the value.
// A single dash starts short options, which may be run together ("-h");
// "--" ends the options. A window toolkit's own options must be gone already.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;

// The answers that need no download; each returns the program's exit status.
int PrintHelp();
int PrintVersion();
int RefuseArguments(const CommandLine& line); // the fault and the usage on standard error: 2

// The start both builds share before a window: --help and --version are
// answered, and with `inTerminal` the terminal mode runs (`runInTerminal`),
// or bad arguments are refused. The exit status when the start ends here;
// nothing when the window is to open.
std::optional<int> StartWithoutWindow(const CommandLine& line, bool inTerminal, const std::function<int()>& runInTerminal);

#include "CommandLine.h"

#include <string_view>

const char* const kUsage =
    "Usage: packfetch [--headless] [--save-path DIR] [--verbose] [--open-folder] [--quit-when-done]\n"
    "Downloads the game installer built into this program, then seeds it until closed.\n"
    "Opens a window when a display is available; runs in the terminal otherwise.\n"
    "\n"
    "  --headless        run in the terminal, without a window\n"
    "  --save-path DIR   save into DIR (default: the folder remembered from the last start,\n"
    "                    else the program's folder when you may write there, else your\n"
    "                    download folder); in the window, shown as the chosen folder\n"
    "  --verbose         write the engine and alert log lines to standard error (terminal only)\n"
    "  --open-folder     answer yes when asked to open the folder after the download (terminal only)\n"
    "  --quit-when-done  exit once the download is complete instead of seeding (terminal only)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "In the terminal, Ctrl-C (SIGINT) or SIGTERM saves the progress and exits; the next\n"
    "start continues.\n";

CommandLine ParseCommandLine(int argc, const char* const argv[])
{
    CommandLine line;
    for (int i = 1; i < argc && line.error.empty(); ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless")
            line.headless = true;
        else if (arg == "--verbose")
            line.verbose = line.headless = true;
        else if (arg == "--open-folder")
            line.openFolder = line.headless = true;
        else if (arg == "--quit-when-done")
            line.quitWhenDone = line.headless = true;
        else if (arg == "--help" || arg == "-h")
            line.help = true;
        else if (arg == "--version")
            line.version = true;
        else if (arg == "--save-path" && i + 1 < argc)
            line.savePath = argv[++i];
        else if (arg.starts_with("--save-path="))
            line.savePath = std::string(arg.substr(std::string_view("--save-path=").size()));
        else if (arg == "--save-path")
            line.error = "--save-path needs a folder";
        else
            line.error = "unknown option '" + std::string(arg) + "'";
    }
    return line;
}

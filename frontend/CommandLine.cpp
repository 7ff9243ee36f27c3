/*
 * Turns the argument list into a CommandLine and settles the starts that need no window.
 * ParseCommandLine works in two passes: the first sorts the arguments into flags, values and
 * strays, the second judges the values and picks the fault to report. Faults are only stored in
 * the result, never printed there. StartWithoutWindow then acts on that result, and either yields
 * an exit status or leaves the start to its caller.
 */
#include "CommandLine.h"

#include "AppTexts.h"

#include <ProgramIdentity.h>
#include <Utf8Path.h>
#include <swarm/RateLimits.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>

// The extern declaration in the header gives this constant external linkage, which a const at
// namespace scope would otherwise lack. Nothing ties the text to the option tables below: a new
// option has to be entered in both.
const char* const kUsage =
    "Usage: packfetch [--headless] [--save-path DIR] [--verbose] [--open-folder] [--quit-when-done]\n"
    "                 [--upload-limit KB] [--download-limit KB]\n"
    "Downloads the game installer built into this program, then seeds it until closed.\n"
    "Opens a window when a display is available; runs in the terminal otherwise.\n"
    "\n"
    "  --headless        run in the terminal, without a window\n"
    "  --save-path DIR   save into DIR (default: the folder remembered from the last start,\n"
    "                    else the program's folder when you may write there, else your\n"
    "                    download folder); in the window, shown as the chosen folder\n"
    "  --verbose         write the engine and alert log lines to standard error (terminal only)\n"
    "  --open-folder     answer yes when asked to open the folder after the download (terminal only)\n"
    "  --quit-when-done  exit once the download is complete instead of seeding (terminal only);\n"
    "                    exits 3 when stopped before it is\n"
    "  --upload-limit KB, --download-limit KB\n"
    "                    limit the speed to KB kilobytes (1000 bytes) a second, 0 for no\n"
    "                    limit; kept for later starts (terminal only)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "In the terminal, Ctrl-C (SIGINT), SIGTERM or SIGHUP saves the progress and exits; the\n"
    "next start continues. A storage error is retried every 30 seconds.\n";

namespace {

// The options that take no value, and where each is noted.
struct Flag {
    // Without the leading dashes, as the parser strips them before it compares.
    std::string_view name;
    // A pointer to member, so that one assignment in the parser serves every flag and a new one
    // needs just a row in the table.
    bool CommandLine::*field;
};

constexpr Flag kFlags[] = {
    {"headless", &CommandLine::headless},   {"verbose", &CommandLine::verbose},
    {"open-folder", &CommandLine::openFolder}, {"quit-when-done", &CommandLine::quitWhenDone},
    {"help", &CommandLine::help},           {"version", &CommandLine::version},
};

// The options that take a value ("--name VALUE" or "--name=VALUE").
enum class Valued { SavePath, UploadLimit, DownloadLimit };
constexpr std::pair<std::string_view, Valued> kValuedOptions[] = {
    {"save-path", Valued::SavePath}, {"upload-limit", Valued::UploadLimit}, {"download-limit", Valued::DownloadLimit}};

// A value given as its own argument that begins with "-" is another option:
// the value was forgotten ("--save-path=-x" is a folder "-x").
struct GivenValue {
    std::string text;
    bool separate = false;
    // Empty text covers both "--save-path=" and an option that ends the command line. A separate
    // "-5" counts as missing, whereas "--upload-limit=-5" goes on to ParseKilobytes.
    bool Missing() const { return text.empty() || (separate && text.starts_with('-')); }
};

// A folder given relative to where the program was started, made absolute
// while that is still known: it is stored for later starts.
std::string Absolute(const std::string& folder)
{
    std::error_code ec;
    // This works from the current directory and doesn't need the folder to exist. If it fails, the
    // folder is kept as it was typed.
    const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(folder), ec);
    return ec ? folder : Utf8FromPath(absolute);
}

// Notes the first fault only: it is the one the user hears of.
void Refuse(std::string& firstError, std::string error)
{
    if (firstError.empty())
        firstError = std::move(error);
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    std::string optionError;
    std::vector<std::string> positional;
    std::vector<std::pair<Valued, GivenValue>> values;
    bool optionsEnded = false;

    // Begins at 1 to pass over the program's name; an empty list simply yields the defaults.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-", an empty argument and whatever follows "--" land here. The program takes no
        // positional arguments, so these are gathered only to be refused after the loop.
        if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
            positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            // For "--save-path=/tmp" the sign is at 11, so 9 characters from position 2 give
            // "save-path". The first "=" is the one that counts, which leaves later ones to the
            // value.
            const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                           [&](const Flag& known) { return known.name == name; });
            const auto valued = std::find_if(std::begin(kValuedOptions), std::end(kValuedOptions),
                                             [&](const auto& known) { return known.first == name; });
            if (valued != std::end(kValuedOptions)) {
                // Without "=" the next argument is taken as the value whatever it looks like, and
                // Missing judges it later. In "--save-path --verbose" the second word is therefore
                // used up as a value and doesn't turn on verbose.
                GivenValue given{{}, equals == std::string::npos};
                if (!given.separate)
                    given.text = argument.substr(equals + 1);
                else if (i + 1 < arguments.size())
                    given.text = arguments[++i];
                values.emplace_back(valued->second, std::move(given));
            } else if (flag == std::end(kFlags)) {
                Refuse(optionError, "unknown option '--" + name + "'");
            } else if (equals != std::string::npos) {
                Refuse(optionError, "unexpected value after '--" + name + "'");
            } else {
                line.*(flag->field) = true;
            }
        } else {
            // Each letter is judged by itself: "-hx" asks for help and also notes a fault for "x".
            for (const char letter : std::string_view(argument).substr(1)) {
                if (letter == 'h')
                    line.help = true;
                else
                    Refuse(optionError, std::string("unknown option '-") + letter + "'");
            }
        }
    }

    // A faulty option is reported ahead of a stray argument, since the word after a mistyped
    // option often ends up as a stray one: "--save-pth DIR" should name the option, not DIR.
    if (!optionError.empty())
        line.error = optionError;
    else if (!positional.empty())
        line.error = "unexpected argument '" + positional.front() + "'";
    // Values are handled in the order given, so a repeated option takes its last value:
    // "--upload-limit 5 --upload-limit 7" leaves 7.
    for (const auto& [option, given] : values) {
        if (option == Valued::SavePath) {
            if (given.Missing())
                line.error = "--save-path needs a folder (write --save-path=DIR for one whose name begins with '-')";
            else
                line.savePath = Absolute(given.text);
            continue;
        }
        const bool upload = option == Valued::UploadLimit;
        const std::optional<int> rate = given.Missing() ? std::nullopt : ParseKilobytes(given.text);
        // This tests whether a number was read, not whether it is zero: 0 is a valid rate meaning
        // no limit. For the same reason a limit of 0 still turns on the terminal mode below.
        if (!rate)
            line.error = std::string(upload ? "--upload-limit" : "--download-limit")
                + " needs a whole number of kilobytes a second (0 for no limit)";
        (upload ? line.uploadLimit : line.downloadLimit) = rate;
    }
    // The options that only the terminal has imply it.
    line.headless = line.headless || line.verbose || line.openFolder || line.quitWhenDone || line.uploadLimit
        || line.downloadLimit;
    return line;
}

int PrintHelp()
{
    std::printf("%s", kUsage);
    return 0;
}

int PrintVersion()
{
    // "%s" reads up to a terminating null, which a string_view doesn't promise: kProductName has
    // to view a whole string literal.
    std::printf("packfetch %s\n%s, %s\n", kProgramVersion, kProductName.data(), kCompanyName);
    return 0;
}

int RefuseArguments(const CommandLine& line)
{
    // Goes to standard error, so that output piped from the program stays free of it. The status 2
    // differs from the 3 that the usage text gives to a download stopped early.
    std::fprintf(stderr, "packfetch: %s\n%s", line.error.c_str(), kUsage);
    return 2;
}

std::optional<int> StartWithoutWindow(const CommandLine& line, bool inTerminal, const std::function<int()>& runInTerminal)
{
    // Help and version come before the check for faults, so "--help --bogus" still prints the help
    // and returns 0.
    if (line.help)
        return PrintHelp();
    if (line.version)
        return PrintVersion();
    // Bad arguments don't stop a start that opens a window: the fault stays in line.error for the
    // caller to read.
    if (!inTerminal)
        return std::nullopt;
    return line.error.empty() ? runInTerminal() : RefuseArguments(line);
}

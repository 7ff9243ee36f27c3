/*
 * Starts the program either in the terminal or with a window. The arguments are parsed first
 * without any application object; if StartWithoutWindow returns a status, that is the exit status
 * and no window application is built. Otherwise the application is created and the arguments are
 * parsed again.
 */
#include "CPackFetchApp.h"
#include "FileLocations.h"
#include "ProgramNames.h"
#include "SettingsFile.h"

#include <CommandLine.h>
#include <EmbeddedTorrent.h>
#include <ExecutableFolder.h>
#include <Headless.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A window needs a display, or a platform chosen explicitly (e.g. offscreen).
bool HasDisplay()
{
    // A variable set to an empty string counts as unset: DISPLAY="" alone gives false.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

std::vector<std::string> Utf8(const QStringList& arguments)
{
    std::vector<std::string> utf8;
    for (const QString& argument : arguments)
        utf8.push_back(argument.toStdString());
    return utf8;
}

// Converts from the locale's encoding to UTF-8 and keeps the program name at index 0, as
// QCoreApplication::arguments() does, so both parses see the same form.
std::vector<std::string> Arguments(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return Utf8(arguments);
}

int RunInTerminal(const CommandLine& options)
{
    const FileLocations locations = ChooseFileLocations(ExecutableFolder());
    const SettingsFile settings(locations.settingsFile);
    return RunHeadless(options, settings, locations.defaultSavePath, EmbeddedTorrentBytes());
}

} // namespace

int main(int argc, char* argv[])
{
    // Comes before both ways of starting, since RunInTerminal may look up the configuration folder
    // that depends on these names.
    SetProgramNames();
    CommandLine options = ParseCommandLine(Arguments(argc, argv));
    if (const auto status =
            StartWithoutWindow(options, options.headless || !HasDisplay(), [&options] { return RunInTerminal(options); }))
        return *status;

    // The window: Qt takes its own options (-platform, -style, ...) out of the
    // arguments first, and what remains must be ours.
    CPackFetchApp application(argc, argv);
    options = ParseCommandLine(Utf8(QCoreApplication::arguments()));
    if (!options.error.empty())
        return RefuseArguments(options);
    return application.InitInstance(options.savePath);
}

/*
 * Turns the argument list into a CommandLine with Qt's command-line parser, and holds the usage
 * text. Parsing does not print or exit: a problem becomes text in the error field, and the caller
 * decides what to do with it. The switches are read even after a failed parse, so a caller can
 * still honour --help or pick the terminal before it looks at the error.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

// Written by hand rather than generated by the parser, so it has to be kept in step with the
// options below and with the exit statuses in main.cpp.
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
    "  --quit-when-done  exit once the download is complete instead of seeding (terminal only);\n"
    "                    exits 3 when stopped before it is\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "In the terminal, Ctrl-C (SIGINT), SIGTERM or SIGHUP saves the progress and exits; the\n"
    "next start continues. A storage error is retried every 30 seconds.\n";

CommandLine ParseCommandLine(const QStringList& arguments)
{
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption openFolder(QStringLiteral("open-folder"));
    const QCommandLineOption quitWhenDone(QStringLiteral("quit-when-done"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    // The value name "DIR" is what makes this option take a value; the others, without one, are
    // plain switches.
    const QCommandLineOption savePath(QStringLiteral("save-path"), QString(), QStringLiteral("DIR"));
    QCommandLineParser parser;
    parser.addOptions({headless, verbose, openFolder, quitWhenDone, help, version, savePath});

    CommandLine line;
    // parse() reports failure by its result, whereas process() would print a message and end the
    // program itself.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString name = unknown.isEmpty() ? QString() : unknown.first();
        // The parser strips the dashes from unknown names, so they are put back by length: "x" is
        // reported as '-x', "colour" as '--colour'. When no name is unknown, the failure is of
        // another kind and the parser's own text is used.
        const QString dashes = name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-");
        line.error = unknown.isEmpty() ? parser.errorText().toStdString()
                                       : "unknown option '" + (dashes + name).toStdString() + "'";
    } else if (!parser.positionalArguments().isEmpty()) {
        line.error = "unexpected argument '" + parser.positionalArguments().first().toStdString() + "'";
    }
    line.verbose = parser.isSet(verbose);
    line.openFolder = parser.isSet(openFolder);
    line.quitWhenDone = parser.isSet(quitWhenDone);
    // An option that has meaning only in the terminal selects it: "--verbose" alone gives headless
    // = true, and main then opens no window.
    line.headless = parser.isSet(headless) || line.verbose || line.openFolder || line.quitWhenDone;
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    if (parser.isSet(savePath)) {
        const QString folder = parser.value(savePath);
        // "--save-path --verbose": the folder was forgotten. "--save-path=-x" is a folder "-x".
        const bool separate = !arguments.contains(QStringLiteral("--save-path=") + folder);
        // The parser takes the next argument as the value even if it looks like an option, so
        // "--save-path --verbose" yields the folder "--verbose" and leaves verbose unset. An empty
        // value, as in "--save-path=", is refused too. This message replaces an earlier one, and
        // savePath stays unset.
        if (folder.isEmpty() || (separate && folder.startsWith(QLatin1Char('-'))))
            line.error = "--save-path needs a folder (write --save-path=DIR for one whose name begins with '-')";
        else
            line.savePath = folder.toStdString();
    }
    return line;
}

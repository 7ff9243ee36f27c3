#include "CPackFetchDlg.h"
#include "ExecutionStateAwake.h"
#include "ProfileSettingsFile.h"
#include "SingleWindow.h"

#include <AppTexts.h>
#include <CommandLine.h>
#include <EmbeddedTorrent.h>
#include <ExecutableFolder.h>
#include <Headless.h>
#include <ProgramIdentity.h>
#include <QuitSignals.h>
#include <WideText.h>

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Arguments()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

// A window program has no console of its own. Started from one, it joins it,
// so that Ctrl-C there reaches it, and writes to it unless its output already
// goes to a file or a pipe.
void JoinParentConsole()
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const bool redirected = output != nullptr && output != INVALID_HANDLE_VALUE;
    if (!AttachConsole(ATTACH_PARENT_PROCESS) || redirected)
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

// Opens the window, or with --headless (and the options only the terminal
// has) runs in the console. The program's folder holds the settings file and
// is the save folder until the user chooses another.
int RunProgram()
{
    // DLLs are looked for in the system's folder alone, never in the folder
    // the program was started from (often the user's downloads).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    const CommandLine options = ParseCommandLine(Arguments());
    if (options.headless || options.help || options.version || !options.error.empty())
        JoinParentConsole();
    const std::string programFolder = ExecutableFolder();
    const ProfileSettingsFile settings(programFolder + kSettingsFileName);
    // Bad arguments are refused in the console whether the window was asked for or not.
    const bool inConsole = options.headless || !options.error.empty();
    if (const auto status = StartWithoutWindow(options, inConsole, [&] {
            ExecutionStateAwake awake;
            return RunHeadless(options, settings, programFolder, EmbeddedTorrentBytes(), &awake);
        }))
        return *status;

    const SingleWindow singleWindow;
    if (singleWindow.Result() == SingleWindow::Outcome::HandedOver)
        return 0;
    if (singleWindow.Result() == SingleWindow::Outcome::StillClosing) {
        MessageBoxW(nullptr, Widen(kStillClosingNotice).c_str(), Widen(kProductName).c_str(), MB_OK | MB_ICONINFORMATION);
        return 1;
    }
    // In a console (packfetch.com), Ctrl-C and closing it close the window.
    InstallQuitSignals();
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // the folder chooser and the shell need it
    {
        CPackFetchDlg dialog(settings, programFolder, options.savePath, EmbeddedTorrentBytes());
        dialog.DoModal();
    }
    CoUninitialize();
    return 0;
}

} // namespace

// packfetch.exe, a window program, starts here; packfetch.com, the same
// program built for the console, at wmain. In a console "packfetch" finds the
// .com first, which the console waits for and whose Ctrl-C it delivers.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return RunProgram();
}

int wmain()
{
    return RunProgram();
}

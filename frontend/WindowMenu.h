#pragma once

#include <swarm/RateLimits.h>

#include <optional>
#include <string>
#include <vector>

// The window's menu beside its buttons (a right click, the menu key; on
// Windows also the system menu): the upload and download speed limits and the
// check of the installer. Both windows draw it from these items and hand the
// chosen item's command back.
struct MenuItem {
    std::string text;
    // What choosing the item does, a multiple of 16 (Windows keeps the low four
    // bits of a system menu's commands for itself); 0 for a submenu's title
    // and for what cannot be chosen.
    int command = 0;
    // For one of a limit's choices: whether it is the one in force. Nothing
    // for a plain command.
    std::optional<bool> checked;
    bool enabled = true;
    std::vector<MenuItem> submenu;
};

// The menu as it stands: the `limits` in force checked (a limit that is none
// of the usual choices, as the terminal's options may set, shown checked
// among them), the check of the installer enabled when `canCheck`.
std::vector<MenuItem> WindowMenu(const RateLimits& limits, bool canCheck);

// What a command of that menu asks for.
struct MenuChoice {
    enum class Kind { UploadLimit, DownloadLimit, PayloadCheck };
    Kind kind;
    int bytesPerSecond = 0; // the limit chosen, 0 for none
};
std::optional<MenuChoice> ChoiceOf(int command);

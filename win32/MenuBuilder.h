#pragma once

#include <WindowMenu.h>

#include <windows.h>

#include <vector>

// Appends the window's menu items to `menu`: a submenu for each limit, whose
// choice in force carries a radio mark, and the check of the installer.
void AppendMenuItems(HMENU menu, const std::vector<MenuItem>& items);

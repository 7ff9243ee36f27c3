#pragma once

// Names the program to Qt, in the window and in the terminal alike: they place
// the user's configuration folder (QStandardPaths::AppConfigLocation).
void SetProgramNames();

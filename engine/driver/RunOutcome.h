#pragma once

#include <string>

// How the engine's last run ended, with what the user is told of it: the one
// way the engine reports a failure to those who host it.
struct RunOutcome {
    enum class Kind {
        Ended,      // the run ended as it was asked to (closed, or done), or none ran yet
        NotStarted, // the download could not begin: `text` is the status line that said why
        Failed,     // an error the engine could not handle ended it: `text` is its message
    };
    Kind kind = Kind::Ended;
    std::string text;
};

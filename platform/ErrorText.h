#pragma once

#include <string>
#include <system_error>

// An error's message as UTF-8, for the status line and the logs. On Windows
// the system's own errors are asked of it in UTF-16: the narrow message that
// the standard library (and Boost) give is in the ANSI code page, which is
// not UTF-8 on a Chinese or a German Windows.
std::string ErrorText(const std::error_code& ec);

// The message of an error number of the system's own kind (errno, or
// GetLastError's on Windows).
std::string SystemErrorText(int error);

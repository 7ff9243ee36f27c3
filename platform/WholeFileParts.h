#pragma once

// What the readers and writers of whole files share on every system.

#include <cstddef>
#include <string>
#include <system_error>

// The error of a file over kLoadFileLimit: "metadata too large".
std::error_code FileTooLarge();

// The error of a path that names a link, a FIFO, a device or a folder where a
// file is expected: "not a regular file".
std::error_code NotARegularFile();

// The error of a file that gave fewer bytes than its size (cut short while it
// was read, or a special file that reports a size it does not have).
std::error_code ShortRead();

// "<filename>.XXXXXX" with a fresh random suffix of letters and digits, the
// name of the temporary file that SaveFile renames over `filename`.
std::string TemporaryNameBeside(const std::string& filename);

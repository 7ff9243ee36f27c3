#pragma once

#include <string>
#include <system_error>
#include <vector>

// Files larger than this are refused by load_file: no state or resume file of
// ours comes near it.
inline constexpr long long kLoadFileLimit = 5'000'000;

// Reads a whole file of at most `limit` bytes into `buffer`. `ec` is cleared on entry. Only regular
// files are read: a FIFO or a device would block or never end, and a link
// could lead anywhere; those give -1 with "not a regular file".
//   0  the whole file was read (an empty file gives an empty buffer)
//  -1  the file cannot be opened, is not a regular file, or its size cannot be
//      taken; ec holds the reason
//  -2  the file is larger than `limit`; nothing is read; ec says
//      "metadata too large"
//  -3  fewer bytes than the file's size could be read; ec holds the system's
//      error, or "the file ended before its size"
int load_file(const std::string& filename, std::vector<char>& buffer, std::error_code& ec,
              long long limit = kLoadFileLimit);

// True when `ec`, from load_file, says that the file is not there: neither it
// nor a folder on its path exists (Windows tells the two apart).
bool IsMissingFile(const std::error_code& ec);

// Replaces `filename` with `buffer` so that the file holds either its old or
// its new content whatever happens meanwhile: the bytes go to a temporary file
// in the same folder ("<filename>.XXXXXX"), which is flushed to disk and then
// renamed over the target. A new file gets the permissions any new file gets
// (0666 less the umask); a replaced one keeps its own. `ec` is cleared on entry.
//   0  written
//  -1  the file cannot be created; ec holds the system's error
//  -3  the write, the flush or the rename failed; the old file is untouched;
//      ec holds the system's error
int SaveFile(const std::string& filename, const std::vector<char>& buffer, std::error_code& ec);

// Makes what has been written to the existing file `filename` reach the disk
// (its data and size), so that a record written after it never claims more
// than a power cut leaves. `ec` is cleared on entry, and holds the system's
// error when it cannot.
void SyncToDisk(const std::string& filename, std::error_code& ec);

// Removes the temporary files of SaveFile for `filename` that a process killed
// while writing left behind. Only for files no other process is writing.
void RemoveLeftTemporaries(const std::string& filename);

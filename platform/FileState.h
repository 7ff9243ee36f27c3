#pragma once

#include <cstdint>
#include <string>
#include <system_error>

// What the system says of a file, in the parts that move when the file's
// content may have changed. A program can set a file's size and its write
// time back (cp -p, rsync -t, unzip), but not the time its status last
// changed, which every write, truncation and setting of times moves, nor the
// file's identity on its volume, which a file renamed into its place brings
// along.
struct FileState {
    std::int64_t size = 0;
    // When the file was last written, and when its status last changed: in
    // the system's finest steps (a nanosecond on Linux, 100 on Windows), as
    // counts since an epoch of the system's own.
    std::int64_t lastWrite = 0;
    std::int64_t statusChange = 0;
    // The volume and the file's number on it (the device and inode on Linux,
    // the volume serial number and file index on Windows).
    std::uint64_t volume = 0;
    std::uint64_t fileId = 0;

    bool operator==(const FileState&) const = default;
};

// The state of the file at `path` (UTF-8), following links.
FileState ReadFileState(const std::string& path, std::error_code& ec);

// What sits at a path, the path's last name not followed when it is a link.
enum class PathKind {
    Missing,
    RegularFile,
    Folder,
    Link,  // a symbolic link; on Windows any reparse point (a junction too)
    Other, // a FIFO, a socket, a device
};
struct PathEntry {
    PathKind kind = PathKind::Missing;
    // The names the file has on its volume; more than one when another name
    // elsewhere (a hard link) shares its content. Regular files only.
    std::uint64_t names = 0;
};

// What is at `path` (UTF-8); Missing when neither it nor a folder on its way
// exists. `ec` holds the system's reason when it cannot be told.
PathEntry ReadPathEntry(const std::string& path, std::error_code& ec);

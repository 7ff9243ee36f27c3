#include "DiskAccess.h"

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/posix_disk_io.hpp>
#include <libtorrent/settings_pack.hpp>

#include <limits>
#include <string_view>

void ChooseDiskAccess(lt::session_params& params)
{
    using sp = lt::settings_pack;
    constexpr std::string_view choice = PACKFETCH_DISK_IO;
    static_assert(choice == "pread" || choice == "pwrite" || choice == "posix" || choice == "mmap",
                  "PACKFETCH_DISK_IO is one of pread, pwrite, posix, mmap");
    if (choice == "pread") {
        // The default build's: libtorrent's threaded disk I/O with plain reads
        // and writes for files of any size, so nothing of the payload is mapped
        // into our memory. Against the mapping (1 GiB download, 5 rounds each,
        // BENCHMARKS.md) the peak resident size falls from 1084 to 66 MiB, and
        // the download is faster (3.36 s against 3.81 s) on less CPU (2.9 s
        // against 3.8 s); a full recheck takes 1.9 s instead of 3.2 s. The
        // portable back end is as small but single-threaded, hence slower.
        params.settings.set_int(sp::mmap_file_size_cutoff, std::numeric_limits<int>::max());
    } else if (choice == "pwrite") {
        // Writes through write(2), reads (hashing, seeding) through the mapping.
        params.settings.set_int(sp::disk_write_mode, sp::always_pwrite);
    } else if (choice == "posix") {
        // libtorrent's portable single-threaded back end.
        params.disk_io_constructor = lt::posix_disk_io_constructor;
    }
    // "mmap", libtorrent 2.0's default, maps the payload's files into memory.
}

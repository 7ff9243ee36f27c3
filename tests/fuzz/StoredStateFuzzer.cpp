// libFuzzer target for everything the program reads that an earlier run, a
// crash or another program may have left behind: the session state file, the
// resume file, and the torrent carried in the executable.
#include "SmallTorrent.h"

#include <driver/TorrentSource.h>
#include <persistence/StoredState.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<lt::torrent_info> torrent = SmallTorrent();
    const std::vector<char> buffer(data, data + size);

    lt::error_code ec;
    DecodeSessionState(buffer, ec);
    DecodeResume(buffer, *torrent, ec);
    try {
        LoadTorrentResource(std::span<const char>(buffer.data(), buffer.size()));
    } catch (const std::exception&) {
        // Rejecting it is the expected answer to most inputs.
    }
    return 0;
}

// libFuzzer target for everything the program reads that an earlier run, a
// crash or another program may have left behind: the session state file, the
// resume file, and the torrent carried in the executable.
#include <StoredState.h>
#include <TorrentSource.h>

#include <libtorrent/torrent_info.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace {

// A one-piece torrent for the resume decoder to compare against.
std::shared_ptr<lt::torrent_info> SmallTorrent()
{
    constexpr std::string_view kTorrent =
        "d4:infod6:lengthi1e4:name1:a12:piece lengthi16384e6:pieces20:aaaaaaaaaaaaaaaaaaaaee";
    return LoadTorrentResource(std::span<const char>(kTorrent.data(), kTorrent.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<lt::torrent_info> torrent = SmallTorrent();
    const std::vector<char> buffer(data, data + size);

    DecodeSessionState(buffer);
    lt::error_code ec;
    DecodeResume(buffer, *torrent, ec);
    try {
        LoadTorrentResource(std::span<const char>(buffer.data(), buffer.size()));
    } catch (const std::exception&) {
        // Rejecting it is the expected answer to most inputs.
    }
    return 0;
}

// libFuzzer target for everything the program reads that an earlier run, a
// crash or another program may have left behind: the session state file, the
// resume file (decoded, cleaned up and added to a session, which has no
// network to reach), and the torrent carried in the executable. Run it in a
// private network namespace like every session.
#include <StoredState.h>
#include <TorrentSource.h>

#include <libtorrent/session.hpp>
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

// A session that listens nowhere and looks for no peers.
lt::session& QuietSession()
{
    static lt::session session([] {
        lt::settings_pack settings;
        settings.set_str(lt::settings_pack::listen_interfaces, "");
        for (const int service : {lt::settings_pack::enable_dht, lt::settings_pack::enable_lsd,
                                  lt::settings_pack::enable_upnp, lt::settings_pack::enable_natpmp})
            settings.set_bool(service, false);
        return settings;
    }());
    return session;
}

// Adds the resume data to the session as the start does, into a folder that
// does not exist (nothing is written), then removes it again.
void AddAsTheStartDoes(StoredResume stored, const std::shared_ptr<lt::torrent_info>& torrent)
{
    lt::error_code ec;
    const lt::torrent_handle handle =
        QuietSession().add_torrent(AdditionParams(std::move(stored.params), torrent, "/nonexistent/fuzz"), ec);
    if (!ec)
        QuietSession().remove_torrent(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<lt::torrent_info> torrent = SmallTorrent();
    const std::vector<char> buffer(data, data + size);

    DecodeSessionState(buffer);
    lt::error_code ec;
    StoredResume stored = DecodeResume(buffer, *torrent, ec);
    if (!ec)
        AddAsTheStartDoes(std::move(stored), torrent);
    try {
        LoadTorrentResource(std::span<const char>(buffer.data(), buffer.size()));
    } catch (const std::exception&) {
        // Rejecting it is the expected answer to most inputs.
    }
    return 0;
}

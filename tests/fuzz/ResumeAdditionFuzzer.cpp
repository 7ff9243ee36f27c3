// libFuzzer target for a resume file that is this torrent's: what the start
// keeps of it, added to a real session as the start adds it. The session
// listens nowhere and looks for no peers; run it in a private network
// namespace all the same, like every session.
#include "SmallTorrent.h"

#include <driver/TorrentSource.h>
#include <persistence/StoredState.h>

#include <libtorrent/session.hpp>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<lt::torrent_info> torrent = SmallTorrent();
    lt::error_code ec;
    StoredResume stored = DecodeResume(std::vector<char>(data, data + size), *torrent, ec);
    if (ec)
        return 0;
    // Into a folder that does not exist: nothing is written.
    const lt::torrent_handle handle =
        QuietSession().add_torrent(AdditionParams(std::move(stored.params), torrent, "/nonexistent/fuzz"), ec);
    if (!ec)
        QuietSession().remove_torrent(handle);
    return 0;
}

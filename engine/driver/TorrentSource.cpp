/*
 * Turns the metainfo bytes into a torrent_info and lays the fixed settings over resumed
 * parameters.
 */
#include "TorrentSource.h"

#include <utility>

std::shared_ptr<lt::torrent_info> LoadTorrentResource(std::span<const char> bytes)
{
    return std::make_shared<lt::torrent_info>(lt::span<const char>(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size())),
                                              lt::from_span);
}

lt::add_torrent_params AdditionParams(lt::add_torrent_params resumed, std::shared_ptr<lt::torrent_info> torrent,
                                      const std::string& savePath)
{
    resumed.ti = std::move(torrent);
    resumed.save_path = savePath;
    resumed.storage_mode = lt::storage_mode_sparse;
    // Assigned, not merged, so flags from the resume data are dropped. Without duplicate_is_error,
    // adding a torrent the session already holds yields its existing handle.
    resumed.flags = (lt::torrent_flags::default_flags | lt::torrent_flags::paused | lt::torrent_flags::auto_managed)
        & ~lt::torrent_flags::duplicate_is_error;
    return resumed;
}

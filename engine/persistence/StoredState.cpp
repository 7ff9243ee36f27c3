#include "StoredState.h"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/error.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <utility>

namespace {

// Nesting deeper than any real state file has; deeper input is rejected.
constexpr int kStateDepthLimit = 1000;

constexpr const char* kPayloadKey = "packfetch-payload";

struct NamedFlag {
    lt::torrent_flags_t flag;
    const char* key;
};

// Flags a resume file may set that change how the torrent behaves; the start
// sets its own flags instead.
const NamedFlag kForeignFlags[] = {
    {lt::torrent_flags::seed_mode, "seed_mode"},
    {lt::torrent_flags::upload_mode, "upload_mode"},
    {lt::torrent_flags::share_mode, "share_mode"},
    {lt::torrent_flags::super_seeding, "super_seeding"},
    {lt::torrent_flags::sequential_download, "sequential_download"},
    {lt::torrent_flags::stop_when_ready, "stop_when_ready"},
    {lt::torrent_flags::disable_dht, "disable_dht"},
    {lt::torrent_flags::disable_lsd, "disable_lsd"},
    {lt::torrent_flags::disable_pex, "disable_pex"},
};

bool AllIn(const std::vector<std::string>& urls, const std::vector<lt::web_seed_entry>& torrentSeeds)
{
    return std::all_of(urls.begin(), urls.end(), [&](const std::string& url) {
        return std::any_of(torrentSeeds.begin(), torrentSeeds.end(),
                           [&](const lt::web_seed_entry& seed) { return seed.url == url; });
    });
}

// The keys of what `read` sets that KeptForRestart leaves out, where it can
// change what is written or fetched. Its save path, name and limits are left
// out silently: every resume file has them, and the start sets its own.
std::vector<std::string> ForeignKeys(const lt::add_torrent_params& read, const lt::torrent_info& torrent)
{
    std::vector<std::string> keys;
    if (!read.renamed_files.empty())
        keys.emplace_back("mapped_files");
    if (!read.file_priorities.empty())
        keys.emplace_back("file_priority");
    if (!read.piece_priorities.empty())
        keys.emplace_back("piece_priority");
    if (!AllIn(read.url_seeds, torrent.web_seeds()))
        keys.emplace_back("url-list");
    if (!AllIn(read.http_seeds, torrent.web_seeds()))
        keys.emplace_back("httpseeds");
    for (const auto& [flag, key] : kForeignFlags)
        if (read.flags & flag)
            keys.emplace_back(key);
    if (!(read.flags & lt::torrent_flags::apply_ip_filter))
        keys.emplace_back("apply_ip_filter");
    return keys;
}

// Each file's stamp is a list of its size, write time, status change time,
// volume and file number. An earlier version kept only the first two: such a
// stamp, which a program that sets times back could match, vouches for
// nothing, and the start checks what the file claims.
std::optional<PayloadStamp> ReadPayloadStamp(const lt::bdecode_node& resume)
{
    const lt::bdecode_node files = resume.dict_find_list(kPayloadKey);
    if (!files)
        return std::nullopt;
    PayloadStamp stamp;
    for (int i = 0; i < files.list_size(); ++i) {
        const lt::bdecode_node file = files.list_at(i);
        if (file.type() != lt::bdecode_node::list_t || file.list_size() != 5)
            return std::nullopt;
        const auto field = [&](int at) { return file.list_int_value_at(at, 0); };
        stamp.push_back({field(0), field(1), field(2), static_cast<std::uint64_t>(field(3)),
                         static_cast<std::uint64_t>(field(4))});
    }
    return stamp;
}

} // namespace

lt::add_torrent_params KeptForRestart(const lt::add_torrent_params& resume)
{
    lt::add_torrent_params kept;
    kept.info_hashes = resume.info_hashes;
    kept.have_pieces = resume.have_pieces;
    kept.unfinished_pieces = resume.unfinished_pieces;
    kept.total_uploaded = resume.total_uploaded;
    kept.total_downloaded = resume.total_downloaded;
    kept.active_time = resume.active_time;
    kept.finished_time = resume.finished_time;
    kept.seeding_time = resume.seeding_time;
    kept.added_time = resume.added_time;
    kept.completed_time = resume.completed_time;
    kept.last_seen_complete = resume.last_seen_complete;
    kept.last_download = resume.last_download;
    kept.last_upload = resume.last_upload;
    kept.num_complete = resume.num_complete;
    kept.num_incomplete = resume.num_incomplete;
    kept.num_downloaded = resume.num_downloaded;
    kept.peers = resume.peers;
    kept.banned_peers = resume.banned_peers;
    kept.trackers = resume.trackers;
    kept.tracker_tiers = resume.tracker_tiers;
    return kept;
}

lt::session_params DecodeSessionState(const std::vector<char>& buffer, lt::error_code& ec)
{
    const lt::bdecode_node state = lt::bdecode(buffer, ec, nullptr, kStateDepthLimit);
    if (ec)
        return {};
    // libtorrent's reader takes anything else for an empty state.
    if (state.type() != lt::bdecode_node::dict_t) {
        ec = lt::errors::make_error_code(lt::errors::not_a_dictionary);
        return {};
    }
    // It throws on a dictionary of the wrong shape.
    try {
        return lt::read_session_params(state);
    } catch (const lt::system_error& e) {
        ec = e.code();
    } catch (const std::exception&) {
        ec = boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
    }
    return {};
}

StoredResume DecodeResume(const std::vector<char>& buffer, const lt::torrent_info& torrent, lt::error_code& ec)
{
    const lt::bdecode_node resume = lt::bdecode(buffer, ec, nullptr, kStateDepthLimit);
    if (ec)
        return {};
    lt::add_torrent_params read = lt::read_resume_data(resume, ec);
    if (!ec && read.info_hashes != torrent.info_hashes())
        ec = lt::errors::mismatching_info_hash;
    if (ec)
        return {};
    return {KeptForRestart(read), ForeignKeys(read, torrent), ReadPayloadStamp(resume)};
}

std::vector<char> EncodeResume(const lt::add_torrent_params& params, const std::optional<PayloadStamp>& payload)
{
    lt::entry resume = lt::write_resume_data(params);
    // Each start picks the order of the pieces anew (PieceOrder): the file
    // keeps none, as every earlier version wrote it, and reads as its own.
    resume["sequential_download"] = 0;
    if (payload) {
        lt::entry::list_type& files = resume[kPayloadKey].list();
        for (const FileStamp& file : *payload)
            files.emplace_back(lt::entry::list_type{lt::entry(file.size), lt::entry(file.lastWrite),
                                                    lt::entry(file.statusChange),
                                                    lt::entry(static_cast<std::int64_t>(file.volume)),
                                                    lt::entry(static_cast<std::int64_t>(file.fileId))});
    }
    std::vector<char> buffer;
    lt::bencode(std::back_inserter(buffer), resume);
    return buffer;
}

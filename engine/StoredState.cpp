/*
 * Decodes state file bytes into libtorrent parameters: unusable session state quietly becomes
 * defaults, unusable resume data becomes defaults plus an error in ec.
 */
#include "StoredState.h"

#include <libtorrent/bdecode.hpp>
#include <libtorrent/error.hpp>
#include <libtorrent/read_resume_data.hpp>

#include <exception>

namespace {

// Nesting deeper than any real state file has; deeper input is rejected.
constexpr int kStateDepthLimit = 1000;

} // namespace

lt::session_params DecodeSessionState(const std::vector<char>& buffer)
{
    lt::error_code ec;
    const lt::bdecode_node state = lt::bdecode(buffer, ec, nullptr, kStateDepthLimit);
    if (ec)
        return {};
    // Input that bdecodes may still make this throw; that too gives defaults.
    try {
        return lt::read_session_params(state);
    } catch (const std::exception&) {
        return {};
    }
}

lt::add_torrent_params DecodeResume(const std::vector<char>& buffer, const lt::torrent_info& torrent,
                                    lt::error_code& ec)
{
    lt::add_torrent_params params = lt::read_resume_data(buffer, ec);
    // A read error is kept as it is; only data that parsed is compared by info hash.
    if (!ec && params.info_hashes != torrent.info_hashes())
        ec = lt::errors::mismatching_info_hash;
    return ec ? lt::add_torrent_params{} : params;
}

#pragma once

#include "PieceHasher.h"
#include "WrittenFiles.h"

#include <libtorrent/disk_interface.hpp>
#include <libtorrent/io_context.hpp>
#include <libtorrent/session_params.hpp>

#include <map>
#include <memory>

// libtorrent's disk I/O, with the hashing of its checks taken over: the check
// of the files at the start, and of every piece when asked, reads each piece
// with PieceHasher instead of reading it block by block on every
// hashing thread at once. Everything else (downloads, uploads, the hashing of
// downloaded pieces) goes to libtorrent's own disk I/O as before, and each
// write that is done is told to the record of the files libtorrent writes.
class CheckingDiskIO final : public lt::disk_interface {
public:
    CheckingDiskIO(lt::io_context& ios, std::unique_ptr<lt::disk_interface> inner, std::shared_ptr<WrittenFiles> written);

    lt::storage_holder new_torrent(const lt::storage_params& params, const std::shared_ptr<void>& torrent) override;
    void remove_torrent(lt::storage_index_t storage) override;
    void async_hash(lt::storage_index_t storage, lt::piece_index_t piece, lt::span<lt::sha256_hash> v2,
                    lt::disk_job_flags_t flags,
                    std::function<void(lt::piece_index_t, const lt::sha1_hash&, const lt::storage_error&)> handler) override;
    void async_move_storage(lt::storage_index_t storage, std::string path, lt::move_flags_t flags,
                            std::function<void(lt::status_t, const std::string&, const lt::storage_error&)> handler) override;
    void abort(bool wait) override;

    // The rest is libtorrent's own.
    void async_read(lt::storage_index_t storage, const lt::peer_request& request,
                    std::function<void(lt::disk_buffer_holder, const lt::storage_error&)> handler,
                    lt::disk_job_flags_t flags) override;
    // Tells `written` of the write once it is done.
    bool async_write(lt::storage_index_t storage, const lt::peer_request& request, const char* buffer,
                     std::shared_ptr<lt::disk_observer> observer,
                     std::function<void(const lt::storage_error&)> handler, lt::disk_job_flags_t flags) override;
    void async_hash2(lt::storage_index_t storage, lt::piece_index_t piece, int offset, lt::disk_job_flags_t flags,
                     std::function<void(lt::piece_index_t, const lt::sha256_hash&, const lt::storage_error&)> handler) override;
    void async_release_files(lt::storage_index_t storage, std::function<void()> handler) override;
    void async_check_files(lt::storage_index_t storage, const lt::add_torrent_params* resume,
                           lt::aux::vector<std::string, lt::file_index_t> links,
                           std::function<void(lt::status_t, const lt::storage_error&)> handler) override;
    void async_stop_torrent(lt::storage_index_t storage, std::function<void()> handler) override;
    void async_rename_file(lt::storage_index_t storage, lt::file_index_t index, std::string name,
                           std::function<void(const std::string&, lt::file_index_t, const lt::storage_error&)> handler) override;
    void async_delete_files(lt::storage_index_t storage, lt::remove_flags_t options,
                            std::function<void(const lt::storage_error&)> handler) override;
    void async_set_file_priority(lt::storage_index_t storage,
                                 lt::aux::vector<lt::download_priority_t, lt::file_index_t> priorities,
                                 std::function<void(const lt::storage_error&,
                                                    lt::aux::vector<lt::download_priority_t, lt::file_index_t>)>
                                     handler) override;
    void async_clear_piece(lt::storage_index_t storage, lt::piece_index_t piece,
                           std::function<void(lt::piece_index_t)> handler) override;
    void update_stats_counters(lt::counters& counters) const override;
    std::vector<lt::open_file_state> get_status(lt::storage_index_t storage) const override;
    void submit_jobs() override;
    void settings_updated() override;

private:
    struct Storage {
        lt::storage_holder inner;
        std::shared_ptr<const PayloadLayout> layout;
    };

    lt::io_context& m_ios;
    std::unique_ptr<lt::disk_interface> m_inner;
    // Only libtorrent's network thread calls in, so these need no lock.
    std::map<lt::storage_index_t, Storage> m_storages;
    std::shared_ptr<WrittenFiles> m_written; // of the session's one torrent
    PieceHasher m_hasher;
};

// Makes the session's disk I/O the one above, around what `params` chose,
// telling `written` of libtorrent's writes.
void TakeOverChecks(lt::session_params& params, std::shared_ptr<WrittenFiles> written);

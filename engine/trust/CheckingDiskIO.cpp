/*
 * Stands between a libtorrent session and the disk I/O it would otherwise use, passing calls on
 * under the same storage index and stepping in where checks or writes are concerned. A storage's
 * layout is noted when its torrent is added and replaced when its files move, and a check's hash
 * request takes that layout to the hasher. The hasher's result is posted back to the network
 * thread, where libtorrent's handler runs. Writes are first put to the record of written files,
 * which may refuse them, and are entered there once they succeed. TakeOverChecks has to run before
 * the session is built from its parameters, as that is when the disk I/O is constructed.
 */
#include "CheckingDiskIO.h"

#include <libtorrent/session.hpp>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <utility>

// `ios` is kept by reference and must outlive this object and the completions posted to it.
CheckingDiskIO::CheckingDiskIO(lt::io_context& ios, std::unique_ptr<lt::disk_interface> inner,
                               std::shared_ptr<WrittenFiles> written)
    : m_ios(ios), m_inner(std::move(inner)), m_written(std::move(written))
{
}

// The inner disk I/O assigns the index and this class hands out the same one, so later calls can
// be forwarded without translation. The returned holder names this object, so letting go of it
// calls remove_torrent here, not on the inner one.
lt::storage_holder CheckingDiskIO::new_torrent(const lt::storage_params& params, const std::shared_ptr<void>& torrent)
{
    lt::storage_holder inner = m_inner->new_torrent(params, torrent);
    // Read before `inner` is moved into the map below, which leaves the holder without its index.
    const lt::storage_index_t index = inner;
    // `mapped_files` is set only when the torrent's files were renamed or remapped, and then it
    // tells where the data really lies. The layout is shared so that a piece being hashed keeps it
    // even if the storage is removed or moved meanwhile.
    auto layout = std::make_shared<PayloadLayout>(
        PayloadLayout{params.mapped_files != nullptr ? *params.mapped_files : params.files, params.path});
    m_storages.insert_or_assign(index, Storage{std::move(inner), std::move(layout)});
    return {index, *this};
}

void CheckingDiskIO::remove_torrent(lt::storage_index_t storage)
{
    m_storages.erase(storage); // its holder removes it from libtorrent's own
}

// libtorrent's checks alone read with the sequential-access hint: their
// pieces come in order, as many in flight as its checking memory allows.
void CheckingDiskIO::async_hash(lt::storage_index_t storage, lt::piece_index_t piece, lt::span<lt::sha256_hash> v2,
                                lt::disk_job_flags_t flags,
                                std::function<void(lt::piece_index_t, const lt::sha1_hash&, const lt::storage_error&)> handler)
{
    const auto found = m_storages.find(storage);
    // A storage without an entry here has no layout to read by, so its request goes to the inner
    // disk I/O even with the hint.
    if (!(flags & lt::disk_interface::sequential_access) || found == m_storages.end()) {
        m_inner->async_hash(storage, piece, v2, flags, std::move(handler));
        return;
    }
    // The handler owns the memory `v2` points into: it is moved, never
    // copied, and runs (and goes) on the network thread.
    auto owned = std::make_shared<decltype(handler)>(std::move(handler));
    // The size of `v2` says how many block hashes are wanted: 64 for a 1 MiB piece in 16 KiB
    // blocks, and 0 when the torrent has only v1 hashes.
    m_hasher.Hash({found->second.layout, piece, bool(flags & lt::disk_interface::v1_hash), static_cast<int>(v2.size()),
                   [&ios = m_ios, v2, owned = std::move(owned)](PieceHashes hashes) mutable {
                       // Captures the io_context and not `this`, so the completion uses nothing of
                       // this object's state.
                       boost::asio::post(ios, [v2, owned = std::move(owned), hashes = std::move(hashes)] {
                           // Must come before the handler, which reads the block hashes through
                           // `v2`. The copy is bounded by the hashes that came back, so there must
                           // never be more of them than were asked for.
                           std::copy(hashes.blocks.begin(), hashes.blocks.end(), v2.begin());
                           (*owned)(hashes.piece, hashes.v1, hashes.error);
                       });
                   }});
}

void CheckingDiskIO::async_move_storage(lt::storage_index_t storage, std::string path, lt::move_flags_t flags,
                                        std::function<void(lt::status_t, const std::string&, const lt::storage_error&)> handler)
{
    m_inner->async_move_storage(
        storage, std::move(path), flags,
        [this, storage, handler = std::move(handler)](lt::status_t status, const std::string& moved,
                                                      const lt::storage_error& error) {
            // Looked up again because the storage may have been removed while the move ran. After
            // an error the old path stays. A new layout replaces the old one instead of changing
            // it, since a hash under way may still be reading by it.
            if (const auto found = m_storages.find(storage); found != m_storages.end() && !error)
                found->second.layout = std::make_shared<PayloadLayout>(PayloadLayout{found->second.layout->files, moved});
            // Called after the layout is replaced, so a check that the handler starts already
            // reads at the new path.
            handler(status, moved, error);
        });
}

// No hashing handler may be posted once the session is going. A check's read
// that a stalled disk holds is waited for a few seconds at most: the close
// ends, and the read's thread ends on its own once the disk answers.
void CheckingDiskIO::abort(bool wait)
{
    m_hasher.Stop();
    // `wait` matters to the inner disk I/O alone; the hasher's stop does not take it.
    m_inner->abort(wait);
}

void CheckingDiskIO::async_read(lt::storage_index_t storage, const lt::peer_request& request,
                                std::function<void(lt::disk_buffer_holder, const lt::storage_error&)> handler,
                                lt::disk_job_flags_t flags)
{
    m_inner->async_read(storage, request, std::move(handler), flags);
}

bool CheckingDiskIO::async_write(lt::storage_index_t storage, const lt::peer_request& request, const char* buffer,
                                 std::shared_ptr<lt::disk_observer> observer,
                                 std::function<void(const lt::storage_error&)> handler, lt::disk_job_flags_t flags)
{
    // A file refused for what stands in its place is a storage error of
    // libtorrent's: it stops writing, and keeps serving what it has.
    if (const auto refused = m_written->WriteRefusedAt(request.piece, request.start, request.length)) {
        // Posted, not called in place, so that the handler runs only after async_write has
        // returned, as it does for a write that is queued.
        boost::asio::post(m_ios, [handler = std::move(handler), file = *refused] {
            handler(lt::storage_error(boost::system::errc::make_error_code(boost::system::errc::operation_not_permitted),
                                      file, lt::operation_t::file_open));
        });
        // True would tell libtorrent to hold back until the observer is notified. Nothing was
        // queued and the observer was not passed on, so that notice would never come.
        return false;
    }
    // The callback shares ownership of the record, which therefore lasts until the write is done.
    return m_inner->async_write(
        storage, request, buffer, std::move(observer),
        [written = m_written, request, handler = std::move(handler)](const lt::storage_error& error) {
            // A failed write leaves no trace in the record. A good one is entered before
            // libtorrent hears of it: piece 3, start 16384, length 16384 stands for bytes 16384 to
            // 32767 of that piece.
            if (!error)
                written->Wrote(request.piece, request.start, request.length);
            handler(error);
        },
        flags);
}

void CheckingDiskIO::async_hash2(lt::storage_index_t storage, lt::piece_index_t piece, int offset,
                                 lt::disk_job_flags_t flags,
                                 std::function<void(lt::piece_index_t, const lt::sha256_hash&, const lt::storage_error&)> handler)
{
    m_inner->async_hash2(storage, piece, offset, flags, std::move(handler));
}

void CheckingDiskIO::async_release_files(lt::storage_index_t storage, std::function<void()> handler)
{
    m_inner->async_release_files(storage, std::move(handler));
}

void CheckingDiskIO::async_check_files(lt::storage_index_t storage, const lt::add_torrent_params* resume,
                                       lt::aux::vector<std::string, lt::file_index_t> links,
                                       std::function<void(lt::status_t, const lt::storage_error&)> handler)
{
    m_inner->async_check_files(storage, resume, std::move(links), std::move(handler));
}

void CheckingDiskIO::async_stop_torrent(lt::storage_index_t storage, std::function<void()> handler)
{
    m_inner->async_stop_torrent(storage, std::move(handler));
}

void CheckingDiskIO::async_rename_file(lt::storage_index_t storage, lt::file_index_t index, std::string name,
                                       std::function<void(const std::string&, lt::file_index_t, const lt::storage_error&)> handler)
{
    m_inner->async_rename_file(storage, index, std::move(name), std::move(handler));
}

void CheckingDiskIO::async_delete_files(lt::storage_index_t storage, lt::remove_flags_t options,
                                        std::function<void(const lt::storage_error&)> handler)
{
    m_inner->async_delete_files(storage, options, std::move(handler));
}

void CheckingDiskIO::async_set_file_priority(
    lt::storage_index_t storage, lt::aux::vector<lt::download_priority_t, lt::file_index_t> priorities,
    std::function<void(const lt::storage_error&, lt::aux::vector<lt::download_priority_t, lt::file_index_t>)> handler)
{
    m_inner->async_set_file_priority(storage, std::move(priorities), std::move(handler));
}

void CheckingDiskIO::async_clear_piece(lt::storage_index_t storage, lt::piece_index_t piece,
                                       std::function<void(lt::piece_index_t)> handler)
{
    m_inner->async_clear_piece(storage, piece, std::move(handler));
}

void CheckingDiskIO::update_stats_counters(lt::counters& counters) const
{
    m_inner->update_stats_counters(counters);
}

std::vector<lt::open_file_state> CheckingDiskIO::get_status(lt::storage_index_t storage) const
{
    return m_inner->get_status(storage);
}

// Concerns the inner queue only; pieces for the hasher are handed over in async_hash itself.
void CheckingDiskIO::submit_jobs()
{
    m_inner->submit_jobs();
}

void CheckingDiskIO::settings_updated()
{
    m_inner->settings_updated();
}

void TakeOverChecks(lt::session_params& params, std::shared_ptr<WrittenFiles> written)
{
    // An empty constructor means the session would have used libtorrent's default, so that is the
    // one wrapped.
    lt::disk_io_constructor_type inner =
        params.disk_io_constructor ? std::move(params.disk_io_constructor) : lt::default_disk_io_constructor;
    params.disk_io_constructor = [inner = std::move(inner), written = std::move(written)](
                                     lt::io_context& ios, const lt::settings_interface& settings, lt::counters& counters) {
        // `written` is copied, not moved, so the constructor can be called again and the caller's
        // record is the one each instance reports to.
        return std::make_unique<CheckingDiskIO>(ios, inner(ios, settings, counters), written);
    };
}

#pragma once

#include <libtorrent/bitfield.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/units.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Checks the pieces a resume file claims against the torrent's hashes, on a
// thread of its own, reading the payload's files while the download goes on.
// A start whose resume file no longer vouches for the payload (a crash after
// libtorrent wrote more, a payload changed by another program) then need not
// check every file before it downloads again: libtorrent never writes to a
// piece it has, so the claimed pieces are still there unless something else
// changed them, and the download is called complete only once they are
// checked.
class PieceVerifier {
public:
    // `torrent` must still hold its v2 piece layers (a torrent added to a
    // session gives them up): a copy made before the addition.
    PieceVerifier(std::shared_ptr<const lt::torrent_info> torrent, std::string savePath,
                  const lt::typed_bitfield<lt::piece_index_t>& claimed);
    // Stops the check where it is.
    ~PieceVerifier();
    PieceVerifier(const PieceVerifier&) = delete;
    PieceVerifier& operator=(const PieceVerifier&) = delete;

    bool Done() const { return m_done; }
    // Of all the torrent's pieces, those not claimed or already checked: the
    // check's progress, as a whole check of the files would show it.
    float Percent() const;
    // The claimed pieces that do not match their hashes; final once Done.
    std::vector<lt::piece_index_t> Failed() const;
    int Claimed() const { return static_cast<int>(m_claimed.size()); }

private:
    void Run();
    bool Matches(lt::piece_index_t piece, std::vector<char>& buffer);

    std::shared_ptr<const lt::torrent_info> m_torrent;
    std::string m_savePath;
    std::vector<lt::piece_index_t> m_claimed;
    std::atomic<int> m_checked{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    mutable std::mutex m_failedMutex;
    std::vector<lt::piece_index_t> m_failed;
    std::thread m_thread;
};

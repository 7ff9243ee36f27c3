#include "UncheckedClaims.h"

#include <libtorrent/extensions.hpp>
#include <libtorrent/peer_connection_handle.hpp>
#include <libtorrent/peer_request.hpp>

#include <array>
#include <utility>
#include <vector>

namespace {

// The fast extension's reserved bit (BEP 6), and its message that turns a request down.
constexpr int kFastByte = 7;
constexpr char kFastBit = 0x04;
constexpr char kRejectRequest = 16;

void PutBigEndian(char* to, int value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<char>(bits >> (24 - 8 * i));
}

class GuardedPeer final : public lt::peer_plugin {
public:
    GuardedPeer(lt::peer_connection_handle peer, std::shared_ptr<UncheckedClaims> claims)
        : m_peer(std::move(peer)), m_claims(std::move(claims))
    {
    }

    lt::string_view type() const override { return "unchecked claims"; }

    bool on_handshake(lt::span<const char> reserved) override
    {
        m_fast = reserved.size() > kFastByte && (reserved[kFastByte] & kFastBit) != 0;
        return true;
    }

    // True: libtorrent leaves the request alone, and sends nothing of it.
    bool on_request(const lt::peer_request& request) override
    {
        if (!m_claims->Unchecked(request.piece))
            return false;
        if (m_fast)
            m_turnedDown.push_back(request);
        return true;
    }

    // A peer that is turned down asks again at once, for every block it was
    // refused: answered as they come, it kept asking at 144,000 requests a
    // second for as long as the check ran. Its requests for unchecked pieces
    // are turned down once a second instead, all at once.
    void tick() override
    {
        for (const lt::peer_request& request : std::exchange(m_turnedDown, {})) {
            std::array<char, 17> reject{};
            PutBigEndian(reject.data(), 13);
            reject[4] = kRejectRequest;
            PutBigEndian(reject.data() + 5, static_cast<int>(request.piece));
            PutBigEndian(reject.data() + 9, request.start);
            PutBigEndian(reject.data() + 13, request.length);
            m_peer.send_buffer(reject.data(), static_cast<int>(reject.size()));
            m_claims->TurnedDown();
        }
    }

private:
    lt::peer_connection_handle m_peer;
    std::shared_ptr<UncheckedClaims> m_claims;
    std::vector<lt::peer_request> m_turnedDown; // since the last tick
    bool m_fast = false;
};

class GuardedTorrent final : public lt::torrent_plugin {
public:
    explicit GuardedTorrent(std::shared_ptr<UncheckedClaims> claims) : m_claims(std::move(claims)) {}

    std::shared_ptr<lt::peer_plugin> new_connection(const lt::peer_connection_handle& peer) override
    {
        if (peer.type() != lt::connection_type::bittorrent)
            return nullptr; // web seeds only send to us
        return std::make_shared<GuardedPeer>(peer, m_claims);
    }

private:
    std::shared_ptr<UncheckedClaims> m_claims;
};

} // namespace

UncheckedClaims::UncheckedClaims(const lt::typed_bitfield<lt::piece_index_t>& claimed)
    : m_unchecked(static_cast<std::size_t>(claimed.size()))
{
    for (const lt::piece_index_t piece : claimed.range())
        m_unchecked[static_cast<std::size_t>(static_cast<int>(piece))] = claimed[piece];
}

bool UncheckedClaims::Unchecked(lt::piece_index_t piece) const
{
    const auto index = static_cast<std::size_t>(static_cast<int>(piece));
    return !m_released && index < m_unchecked.size() && m_unchecked[index];
}

void UncheckedClaims::Passed(lt::piece_index_t piece)
{
    const auto index = static_cast<std::size_t>(static_cast<int>(piece));
    if (index < m_unchecked.size())
        m_unchecked[index] = false;
}

void GuardTorrent(lt::add_torrent_params& params, std::shared_ptr<UncheckedClaims> claims)
{
    params.extensions.push_back(
        [claims = std::move(claims)](const lt::torrent_handle&, lt::client_data_t) -> std::shared_ptr<lt::torrent_plugin> {
            return std::make_shared<GuardedTorrent>(claims);
        });
}

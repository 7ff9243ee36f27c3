// What the stamp of a payload sees, and how resume files keep it.
#include "support/LocalSwarm.h"
#include "support/TempDir.h"

#include <FileState.h>
#include <persistence/StoredState.h>
#include <trust/PayloadStamp.h>

#include <libtorrent/bdecode.hpp>
#include <libtorrent/bencode.hpp>
#include <libtorrent/entry.hpp>
#include <libtorrent/torrent_flags.hpp>
#include <libtorrent/torrent_info.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

FileState StateOf(const std::string& path)
{
    std::error_code ec;
    const FileState state = ReadFileState(path, ec);
    EXPECT_FALSE(ec) << ec.message();
    return state;
}

// What tools that copy or unpack with the times kept do: content changed in
// place and the write time set back, or another file of the same size and
// times renamed into its place. Only the status change time, or the file's
// identity, shows it.
TEST(FileStates, SeeChangesThatKeptTheSizeAndWriteTime)
{
    TempDir dir;
    const std::string path = dir / "installer.zip";
    WriteFile(path, "the installer");
    const FileState before = StateOf(path);

    WriteFile(path, "THE INSTALLER");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    const timespec times[2] = {status.st_atim, {before.lastWrite / 1'000'000'000, before.lastWrite % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const FileState changed = StateOf(path);
    EXPECT_EQ(changed.size, before.size);
    EXPECT_EQ(changed.lastWrite, before.lastWrite);
    EXPECT_NE(changed.statusChange, before.statusChange);
    EXPECT_NE(changed, before);

    const std::string other = dir / "other.zip";
    WriteFile(other, "the installer");
    fs::rename(other, path);
    EXPECT_NE(StateOf(path).fileId, before.fileId);
}

class StoredStamps : public ::testing::Test {
protected:
    StoredStamps()
    {
        const std::string payload = m_dir / "payload.bin";
        WriteFile(payload, std::string(40000, 'x'));
        const std::vector<char> bytes = MakeTorrent(payload, 16 << 10, "http://127.0.0.1:1/announce");
        m_torrent = std::make_shared<lt::torrent_info>(lt::span<const char>(bytes.data(), static_cast<int>(bytes.size())),
                                                       lt::from_span);
        m_params.info_hashes = m_torrent->info_hashes();
    }

    StoredResume Decoded(const std::vector<char>& buffer) const
    {
        lt::error_code ec;
        StoredResume stored = DecodeResume(buffer, *m_torrent, ec);
        EXPECT_FALSE(ec) << ec.message();
        return stored;
    }

    TempDir m_dir;
    std::shared_ptr<lt::torrent_info> m_torrent;
    lt::add_torrent_params m_params;
};

TEST_F(StoredStamps, KeepEveryFieldOfEachFile)
{
    const PayloadStamp stamp{{40000, 11, 12, 13, 14}, kMissingFile};
    const StoredResume stored = Decoded(EncodeResume(m_params, stamp));
    ASSERT_TRUE(stored.payload);
    EXPECT_EQ(*stored.payload, stamp);
    EXPECT_FALSE(Decoded(EncodeResume(m_params, std::nullopt)).payload) << "no stamp, no vouching";
}

// The download asks for pieces in order while only seeds are connected; a
// resume file saved then reads as the program's own, with nothing to drop.
TEST_F(StoredStamps, KeepNoOrderOfThePieces)
{
    m_params.flags |= lt::torrent_flags::sequential_download;
    EXPECT_EQ(Decoded(EncodeResume(m_params, std::nullopt)).dropped, std::vector<std::string>{});
}

// An earlier version stamped each file with its size and write time alone,
// which a program that sets times back can match: such a file vouches for
// nothing, and the start checks what it claims.
TEST_F(StoredStamps, OfAnEarlierVersionVouchForNothing)
{
    const std::vector<char> current = EncodeResume(m_params, std::nullopt);
    lt::entry resume(lt::bdecode(current));
    resume["packfetch-payload"].list().emplace_back(lt::entry::list_type{lt::entry(40000), lt::entry(11)});
    std::vector<char> buffer;
    lt::bencode(std::back_inserter(buffer), resume);
    EXPECT_FALSE(Decoded(buffer).payload);
}

} // namespace

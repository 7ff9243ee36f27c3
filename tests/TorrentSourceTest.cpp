/*
 * Covers three helpers around a torrent's start: rejecting bytes that are no metainfo, ordering
 * the resume files to try, and naming libtorrent's state numbers. The middle test builds on
 * itself, each step changing the files left by the step before, so its order matters.
 */
#include "support/TempDir.h"

#include <driver/TorrentSource.h>
#include <persistence/ResumeFiles.h>
#include <status/AlertLog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LoadTorrentResource, RejectsBytesThatAreNotAMetainfoFile)
{
    // The third case is well-formed bencoding whose info dictionary holds nothing but a name; the
    // fourth breaks off in the middle.
    const std::string cases[] = {"", "garbage", "d4:infod4:name1:xee", "d8:announce3:abc4:infod6:length"};
    for (const std::string& bytes : cases)
        EXPECT_THROW(LoadTorrentResource(bytes), std::exception) << bytes;
}

TEST(ResumeLoadPaths, TheNewestFirst)
{
    TempDir dir;
    const std::string folder = dir.Path().string();
    const std::string fast = dir / "x.zip.fastresume";
    const std::string own = dir / "x.zip.resume";
    using Paths = std::vector<std::string>;
    // With neither file present the .fastresume path is still returned, so the list is not empty.
    EXPECT_EQ(ResumeLoadPaths(folder, "x.zip"), Paths{fast}) << "nothing there yet";

    WriteFile(own, "d");
    EXPECT_EQ(ResumeLoadPaths(folder, "x.zip"), Paths{own});

    WriteFile(fast, "d");
    // Both times are set from one reading, since two writes in a row could get equal or different
    // times. On a tie .fastresume comes first.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(own, now);
    fs::last_write_time(fast, now);
    EXPECT_EQ(ResumeLoadPaths(folder, "x.zip"), (Paths{fast, own})) << "as old as each other";
    fs::last_write_time(fast, now - std::chrono::hours(1));
    EXPECT_EQ(ResumeLoadPaths(folder, "x.zip"), (Paths{own, fast})) << "a stale .fastresume";
    fs::last_write_time(own, now - std::chrono::hours(2));
    EXPECT_EQ(ResumeLoadPaths(folder, "x.zip"), (Paths{fast, own}));
}

TEST(TorrentStateName, NamesLibtorrentsStateNumbers)
{
    const char* const names[] = {"queued_for_checking", "checking_files", "downloading_metadata", "downloading",
                                 "finished",            "seeding",        "allocating",           "checking_resume_data"};
    for (int state = 0; state < 8; ++state)
        EXPECT_EQ(TorrentStateName(state), names[state]);
    // Numbers just outside 0 to 7 give an empty name.
    EXPECT_EQ(TorrentStateName(8), "");
    EXPECT_EQ(TorrentStateName(-1), "");
}

} // namespace

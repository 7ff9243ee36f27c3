#include "support/TempDir.h"

#include <DownloadEngine.h>
#include <TorrentSource.h>

#include <gtest/gtest.h>

namespace {

TEST(LoadTorrentResource, RejectsBytesThatAreNotAMetainfoFile)
{
    const std::string cases[] = {"", "garbage", "d4:infod4:name1:xee", "d8:announce3:abc4:infod6:length"};
    for (const std::string& bytes : cases)
        EXPECT_THROW(LoadTorrentResource(bytes), std::exception) << bytes;
}

TEST(ResumeLoadPath, PrefersFastresumeAndFallsBackToOurOwnResumeFile)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    EXPECT_EQ(ResumeLoadPath(folder, "x.zip"), dir / "x.zip.fastresume") << "nothing there yet";

    WriteFile(dir / "x.zip.resume", "d");
    EXPECT_EQ(ResumeLoadPath(folder, "x.zip"), dir / "x.zip.resume");

    WriteFile(dir / "x.zip.fastresume", "d");
    EXPECT_EQ(ResumeLoadPath(folder, "x.zip"), dir / "x.zip.fastresume");
}

TEST(TorrentStateName, NamesLibtorrentsStateNumbers)
{
    const char* const names[] = {"queued_for_checking", "checking_files", "downloading_metadata", "downloading",
                                 "finished",            "seeding",        "allocating",           "checking_resume_data"};
    for (int state = 0; state < 8; ++state)
        EXPECT_EQ(TorrentStateName(state), names[state]);
    EXPECT_EQ(TorrentStateName(8), "");
    EXPECT_EQ(TorrentStateName(-1), "");
}

} // namespace

#include "support/EngineRun.h"
#include "support/SmallDisk.h"
#include "support/StorageErrorUser.h"

#include <WholeFile.h>
#include <driver/DownloadEngine.h>
#include <driver/TorrentSource.h>

#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/read_resume_data.hpp>

#include <libtorrent/write_resume_data.hpp>
#include <set>
#include <stdexcept>
#include <utility>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool StartsWith(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    return lines.size() >= expected.size() && std::equal(expected.begin(), expected.end(), lines.begin());
}

// True when `expected` appears in `seen` in this order, other values between.
bool InOrder(const std::vector<BtState>& seen, const std::vector<BtState>& expected)
{
    auto next = expected.begin();
    for (const BtState state : seen)
        if (next != expected.end() && state == *next)
            ++next;
    return next == expected.end();
}

class CompletedDownload : public EngineRun, public ::testing::WithParamInterface<bool> {};

TEST_P(CompletedDownload, FinishesAsksOnceThenSeedsUntilClosed)
{
    const bool openFolder = GetParam();
    LocalSwarm swarm;
    ScriptedHost host(SavePath());
    host.answerYes = openFolder;
    host.onPump = QuitWhenSeeding;

    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
    EXPECT_TRUE(StartsWith(host.engineLog, {
        "save_path_str:" + SavePath() + "..............(365)",
        "download_filename : " + swarm.Name() + "..............(388)",
        "filename:" + File(swarm.Name() + ".fastresume") + "..............(394)",
        "No such file or directory..............ec load_file error (402)",
    })) << host.Transcript();

    EXPECT_TRUE(InOrder(host.states, {bt_default, bt_running, bt_finish, bt_seeding, bt_quit}))
        << ::testing::PrintToString(host.states);
    EXPECT_EQ(host.m_state, bt_finish);

    EXPECT_EQ(host.questions, 1);
    EXPECT_EQ(host.lastCaption, "下載完成");
    EXPECT_EQ(host.lastQuestion, "檔案已經下載完成，是否要打開下載目錄？");
    EXPECT_EQ(host.openedFolders, openFolder ? std::vector<std::string>{SavePath()} : std::vector<std::string>{});
    EXPECT_EQ(host.settingsDeletions, 1);
    EXPECT_GE(host.seedingControlsShown, 1);
    EXPECT_TRUE(host.AlertLogHas(" <torrent_finished_alert>"));
    EXPECT_TRUE(host.AlertLogHas(" <state_changed_alert> , now state:seeding , prev state:"));
    EXPECT_TRUE(std::any_of(host.statuses.begin(), host.statuses.end(), [&](const StatusReport& s) {
        return s.text == "檔案 [" + swarm.Name() + "] , 已經下載完成！！" && s.progress == 100.0f;
    }));

    EXPECT_TRUE(host.EngineLogHas("closing session.................(540)"));
    EXPECT_TRUE(fs::exists(File("download.ses_state")));
}

INSTANTIATE_TEST_SUITE_P(AnswerToTheQuestion, CompletedDownload, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "OpenFolder" : "LeaveFolder"; });

// A peer that can reach us only over IPv6 (::1) seeds to us, and once we seed,
// a leecher that knows us only as [::1] downloads from us.
TEST_F(EngineRun, TradesWithPeersThatKnowUsOnlyOverIPv6)
{
    LocalSwarm swarm({.seeder = Seeder::LibtorrentOverIPv6});
    ScriptedHost host(SavePath());
    ServeOneLeecherThenClose(host, swarm, "::1");

    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript() << ReadFile(m_leecherDir / "leecher.log");
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
    EXPECT_TRUE(LeecherGotThePayload(swarm)) << ReadFile(m_leecherDir / "leecher.log");
}

struct TorrentAndSeeder {
    TorrentKind torrent;
    Seeder seeder;
    const char* name;
};

class OtherTorrentKinds : public EngineRun, public ::testing::WithParamInterface<TorrentAndSeeder> {};

// Hybrid and v2-only torrents download, resume without a check and seed, with
// the status lines of a v1 torrent and resume files of the same small size.
TEST_P(OtherTorrentKinds, DownloadResumeAndSeedLikeV1)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20, .torrent = GetParam().torrent, .seeder = GetParam().seeder});
    float progressAtQuit = 0;
    {
        ScriptedHost host(SavePath());
        progressAtQuit = DownloadUntilThenClose(host, swarm, 30);
        ASSERT_FALSE(host.timedOut) << host.Transcript();
        EXPECT_TRUE(std::any_of(host.statuses.begin(), host.statuses.end(), [&](const StatusReport& s) {
            return s.text.starts_with("進度:") && s.text.find("，檔案:" + swarm.Name() + "，大小:") != std::string::npos;
        })) << host.Transcript();
    }

    // The hash trees below the piece layers stay out of the resume file: the
    // torrent carries the layers, and the trees grow with the payload.
    EXPECT_EQ(ReadFile(File(swarm.Name() + ".resume")).find("5:trees"), std::string::npos);

    ScriptedHost host(SavePath());
    ServeOneLeecherThenClose(host, swarm, "127.0.0.5");
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_FALSE(host.AlertLogHas("now state:checking_files")) << host.Transcript();
    const auto firstProgress = std::find_if(host.statuses.begin(), host.statuses.end(), [](const StatusReport& s) {
        return s.text.starts_with("進度:");
    });
    ASSERT_NE(firstProgress, host.statuses.end());
    EXPECT_GE(firstProgress->progress, progressAtQuit - 1);
    EXPECT_TRUE(host.EngineLogHas("filename:" + File(swarm.Name() + ".resume") + "..............(394)"));
    EXPECT_EQ(host.questions, 1);
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
    EXPECT_TRUE(LeecherGotThePayload(swarm)) << ReadFile(m_leecherDir / "leecher.log");
}

INSTANTIATE_TEST_SUITE_P(
    BuiltIn, OtherTorrentKinds,
    ::testing::Values(TorrentAndSeeder{TorrentKind::Hybrid, Seeder::Ctorrent, "HybridFromAV1Seeder"},
                      TorrentAndSeeder{TorrentKind::Hybrid, Seeder::Libtorrent, "HybridFromAV2Seeder"},
                      TorrentAndSeeder{TorrentKind::V2, Seeder::Libtorrent, "V2Only"}),
    [](const auto& test) { return std::string(test.param.name); });

// The progress counts the blocks of pieces still in flight, so it moves in
// smaller steps than whole pieces (here 24 of them, about 4 % each).
TEST_F(EngineRun, ProgressMovesWithinPieces)
{
    LocalSwarm swarm({.seederUploadLimit = 4 << 20});
    ScriptedHost host(SavePath());
    host.onPump = QuitWhenSeeding;
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    std::set<int> wholePieces;
    for (int pieces = 0; pieces <= 24; ++pieces)
        wholePieces.insert(pieces * 100 / 24);
    std::set<int> seen;
    for (const StatusReport& status : host.statuses)
        if (status.text.starts_with("進度:"))
            seen.insert(static_cast<int>(status.progress));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int percent) { return !wholePieces.contains(percent); }))
        << seen.size() << " percentages seen, every one a whole number of pieces";
}

// The stretches of `path` that hold data, as the file system keeps them
// (written, or in the page cache waiting to be).
int DataStretches(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int stretches = 0;
    for (off_t at = 0;; ++stretches) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break;
        at = ::lseek(fd, data, SEEK_HOLE);
    }
    ::close(fd);
    return stretches;
}

// From a seeder alone the pieces come in the files' order: stopped at 40 %,
// the download has filled the files from their start, where rarest first
// would have written a piece here and there through all of them.
TEST_F(EngineRun, FromSeedsAloneThePiecesComeInTheFilesOrder)
{
    LocalSwarm swarm({.pieceSize = 256 << 10, .seederUploadLimit = 3 << 20, .fileSizes = {8 << 20, 8 << 20, 8 << 20}});
    ScriptedHost host(SavePath());
    ASSERT_GE(DownloadUntilThenClose(host, swarm, 40), 40) << host.Transcript();

    int stretches = 0;
    for (const auto& file : fs::directory_iterator(File(swarm.Name())))
        stretches += DataStretches(file.path());
    // The first file whole, the second begun, and the few pieces a seeder
    // offers a newcomer before it unchokes it.
    EXPECT_LE(stretches, 8);
}

TEST_F(EngineRun, PauseStopsAlertsAndStatusUntilContinued)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    ScriptedHost host(SavePath());
    std::size_t statusesAtPause = 0, alertsAtPause = 0, statusesWhilePaused = 0, alertsWhilePaused = 0;
    int pausedPumps = 0;
    host.onPump = [&](ScriptedHost& self) {
        if (self.m_state == bt_running && pausedPumps == 0 && self.LastProgress() >= 10) {
            self.m_state.Pause();
            statusesAtPause = self.statuses.size();
            alertsAtPause = self.alertLog.size();
        } else if (self.m_state == bt_pause && ++pausedPumps == 40) {
            statusesWhilePaused = self.statuses.size() - statusesAtPause;
            alertsWhilePaused = self.alertLog.size() - alertsAtPause;
            self.m_state.Continue();
        } else {
            QuitWhenSeeding(self);
        }
    };

    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_EQ(pausedPumps, 40);
    EXPECT_EQ(statusesWhilePaused, 0u);
    EXPECT_EQ(alertsWhilePaused, 0u);
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
}

TEST_F(EngineRun, QuitMidDownloadSavesResumeDataAndTheNextRunContinuesWithoutRecheck)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    float progressAtQuit = 0;
    {
        ScriptedHost host(SavePath());
        progressAtQuit = DownloadUntilThenClose(host, swarm, 20);

        ASSERT_FALSE(host.timedOut) << host.Transcript();
        EXPECT_TRUE(host.EngineLogHas("waiting for resume data!!.................(500)"));
        EXPECT_TRUE(host.EngineLogHas("pop_alert:.................(512)"));
        EXPECT_FALSE(host.EngineLogHas("(516)")) << host.Transcript();
        EXPECT_TRUE(fs::exists(File(swarm.Name() + ".resume")));
        EXPECT_TRUE(fs::exists(File("download.ses_state")));
    }

    // A newer ".fastresume" that is not this torrent's is passed over for the
    // ".resume" (of two that are, the newer would win).
    WriteFile(File(swarm.Name() + ".fastresume"), "not resume data");
    fs::last_write_time(File(swarm.Name() + ".fastresume"), fs::file_time_type::clock::now() + std::chrono::hours(1));

    ScriptedHost host(SavePath());
    host.onPump = QuitWhenSeeding;
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("filename:" + File(swarm.Name() + ".resume") + "..............(394)"));
    EXPECT_FALSE(host.AlertLogHas("now state:checking_files")) << host.Transcript();
    const auto firstProgress = std::find_if(host.statuses.begin(), host.statuses.end(), [](const StatusReport& s) {
        return s.text.starts_with("進度:");
    });
    ASSERT_NE(firstProgress, host.statuses.end());
    EXPECT_GE(firstProgress->progress, progressAtQuit - 1);
    EXPECT_TRUE(swarm.PayloadMatches(File(swarm.Name())));
}

// Closes right after the start, while the torrent still takes in its resume
// file, must not replace that file with resume data that knows nothing yet:
// the progress stays, and the next start checks no files.
TEST_F(EngineRun, EarlyClosesKeepTheResumedProgress)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    float progressAtQuit = 0;
    {
        ScriptedHost host(SavePath());
        progressAtQuit = DownloadUntilThenClose(host, swarm, 30);
        ASSERT_FALSE(host.timedOut) << host.Transcript();
    }
    for (int close = 0; close < 6; ++close) {
        ScriptedHost host(SavePath());
        host.onPump = [](ScriptedHost& self) { self.m_state.Quit(); };
        DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
    }

    ScriptedHost host(SavePath());
    host.onPump = [](ScriptedHost& self) {
        if (self.LastProgress() > 0)
            self.m_state.Quit();
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
    EXPECT_FALSE(host.AlertLogHas("now state:checking_files")) << host.Transcript();
    EXPECT_GE(host.LastProgress(), progressAtQuit - 1) << host.Transcript();
}

// While downloading, resume data is saved to the file the start-up reads, the
// first time within seconds of the start whatever the interval (a minute
// here), so that a crash costs a check of what it claims, not of every file;
// the file written while the download runs is complete resume data of this
// torrent.
TEST_F(EngineRun, DownloadSavesResumeDataWithinSecondsOfTheStart)
{
    LocalSwarm swarm({.seederUploadLimit = 1 << 20});
    const std::string resumeFile = File(swarm.Name() + ".resume");
    lt::add_torrent_params saved;
    ScriptedHost host(SavePath());
    host.onPump = [&](ScriptedHost& self) {
        if (!fs::exists(resumeFile))
            return;
        const std::string content = ReadFile(resumeFile);
        lt::error_code ec;
        saved = lt::read_resume_data({content.data(), static_cast<int>(content.size())}, ec);
        if (!ec && saved.have_pieces.count() > 0)
            self.m_state.Quit();
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(host.AlertLogHas(" <save_resume_data_alert>"));
    EXPECT_EQ(saved.info_hashes, LoadTorrentResource(swarm.TorrentBytes())->info_hashes());
    EXPECT_LT(saved.have_pieces.count(), 24) << "saved while the download ran, not at its end";
}

// A storage fault stops the torrent: the status says so in plain words and the
// log has the system's message. Once the fault is mended, pause and continue
// carry on from the pieces already verified, and the download completes.
struct StorageFault {
    const char* name;
    bool fillsUp;
    bool readOnly;
};

// Writes `path` until the disk it is on is full.
void FillDisk(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    const std::string block(1 << 16, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
}

class StorageFaults : public EngineRun, public ::testing::WithParamInterface<StorageFault> {};

TEST_P(StorageFaults, AreReportedAndContinuingAfterTheyAreMendedFinishes)
{
    const StorageFault fault = GetParam();
    SmallDisk disk(64 << 20);
    if (!disk.Mounted() || !disk.Remount(64 << 20, fault.readOnly))
        GTEST_SKIP() << "mounting a small filesystem needs root or a user namespace";
    LocalSwarm swarm({.seederUploadLimit = 4 << 20}); // 24 MiB
    const std::string filler = disk.Path() + "/another program's file";
    ScriptedHost host(disk.Path());
    StorageErrorUser user([&] {
        EXPECT_TRUE(disk.Remount(64 << 20));
        fs::remove(filler);
    });
    float lowestProgressAfter = 100;
    host.onPump = [&](ScriptedHost& self) {
        const std::string& status = self.statuses.empty() ? std::string() : self.statuses.back().text;
        // The disk fills up during the download: at its start there was room.
        if (fault.fillsUp && !fs::exists(filler) && user.FirstError().empty() && self.LastProgress() >= 10)
            FillDisk(filler);
        user.Answer(self);
        if (!user.FirstError().empty() && status.starts_with("進度:"))
            lowestProgressAfter = std::min(lowestProgressAfter, self.LastProgress());
        QuitWhenSeeding(self);
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    // The system's message varies with how the write failed (ENOSPC or EFAULT
    // from a mapped file on a full disk, EROFS on a read-only one).
    const std::string& errorStatus = user.FirstError();
    EXPECT_TRUE(errorStatus.starts_with("存檔錯誤：")) << errorStatus;
    EXPECT_TRUE(errorStatus.ends_with("，請檢查存檔目錄的空間與權限，再按「暫停」與「繼續」")) << errorStatus;
    EXPECT_TRUE(host.EngineLogHas("file error: ")) << host.Transcript();
    // Pieces verified in memory whose writes failed are dropped with the fault
    // (more of them the slower the machine); the ones on disk stay.
    EXPECT_GE(lowestProgressAfter, user.ProgressAtFirstError() / 2) << "verified pieces were kept";
    EXPECT_TRUE(swarm.PayloadMatches(disk.Path() + "/" + swarm.Name())) << host.Transcript();
}

INSTANTIATE_TEST_SUITE_P(SaveFolder, StorageFaults,
                         ::testing::Values(StorageFault{"FullDisk", true, false},
                                           StorageFault{"ReadOnly", false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Before the start the payload's volume must have room for what it still
// needs: too little, and the download does not begin, the status line giving
// both figures, and a start once there is room downloads it; a folder not yet
// made is measured on its parent's volume; what is already on the disk (a
// whole payload, the written half of a sparse one) needs no room again.
struct Room {
    const char* name;
    std::int64_t diskSize;
    const char* folder;
    std::int64_t payloadThere; // bytes of the payload already in place, from its start
    bool starts;
};

void PrintTo(const Room& room, std::ostream* out)
{
    *out << room.name;
}

class RoomOnTheDisk : public EngineRun, public ::testing::WithParamInterface<Room> {};

TEST_P(RoomOnTheDisk, IsNeededForWhatTheDownloadStillWrites)
{
    const Room room = GetParam();
    SmallDisk disk(room.diskSize);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small filesystem needs root or a user namespace";
    LocalSwarm swarm; // 24 MiB
    const std::string folder = disk.Path() + room.folder;
    if (room.payloadThere > 0) {
        fs::create_directories(folder);
        std::ifstream whole(swarm.PayloadPath(), std::ios::binary);
        std::string bytes(static_cast<std::size_t>(room.payloadThere), '\0');
        whole.read(bytes.data(), room.payloadThere);
        WriteFile(folder + "/" + swarm.Name(), bytes);
        fs::resize_file(folder + "/" + swarm.Name(), 24 << 20); // a sparse tail
    }
    ScriptedHost host(folder);
    host.onPump = QuitWhenSeeding;
    DownloadEngine engine(host, swarm.TorrentBytes());
    engine.RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    if (room.starts) {
        EXPECT_TRUE(swarm.PayloadMatches(folder + "/" + swarm.Name())) << host.Transcript();
        return;
    }
    EXPECT_EQ(host.m_state, bt_default);
    EXPECT_EQ(host.statuses.back().text, "存檔目錄的磁碟空間不足，無法開始下載：還需要 25.1MB，只有 16.7MB 可用");
    EXPECT_EQ(engine.Outcome().kind, RunOutcome::Kind::NotStarted);
    EXPECT_EQ(engine.Outcome().text, host.statuses.back().text);
    EXPECT_TRUE(host.EngineLogHas("not enough room in " + folder + ": 25165824 bytes still to write, 16777216 free"))
        << host.Transcript();
    EXPECT_FALSE(fs::exists(folder + "/" + swarm.Name()));

    ASSERT_TRUE(disk.Remount(28 << 20));
    engine.RunDownload();
    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_EQ(engine.Outcome().kind, RunOutcome::Kind::Ended) << "a start once there is room is no failure";
    EXPECT_TRUE(swarm.PayloadMatches(folder + "/" + swarm.Name())) << host.Transcript();
}

INSTANTIATE_TEST_SUITE_P(
    Start, RoomOnTheDisk,
    ::testing::Values(Room{"TooLittle", 16 << 20, "", 0, false},
                      Room{"TooLittleForAFolderNotYetMade", 16 << 20, "/not/made/yet", 0, false},
                      Room{"TheWholePayloadIsThere", 28 << 20, "", 24 << 20, true},
                      Room{"TheFirstHalfIsThere", 28 << 20, "", 12 << 20, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Awkward save folders work like any other: one that does not exist yet, and
// one with spaces, non-ASCII characters and a path of over 200 characters.
// State files that cannot be written (here folders in their place, made
// during the run: a read-only mount cannot be made while the payload is open,
// and root writes whatever the permissions say): the way out logs each with
// the system's reason.
TEST_F(EngineRun, StateFilesThatCannotBeWrittenAreLoggedWithTheReason)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    const std::string files[] = {swarm.Name() + ".resume", "download.ses_state"};
    ScriptedHost host(SavePath());
    host.onPump = [&](ScriptedHost& self) {
        if (self.m_state == bt_running && self.LastProgress() >= 10) {
            for (const std::string& file : files) {
                fs::remove(File(file)); // a resume file written early in the download
                fs::create_directories(File(file) + "/in the way");
            }
            self.m_state.Quit();
        }
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    for (const std::string& file : files)
        EXPECT_TRUE(host.EngineLogHas("cannot write " + File(file) + ": Is a directory")) << host.Transcript();
}

TEST_F(EngineRun, AwkwardSaveFoldersWork)
{
    LocalSwarm swarm;
    const std::string folders[] = {
        File("not/there/yet"),
        File("遊戲 下載 " + std::string(200, 'x') + "/Lumo 安裝檔"),
    };
    for (const std::string& folder : folders) {
        ScriptedHost host(folder);
        host.onPump = QuitWhenSeeding;
        DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
        ASSERT_FALSE(host.timedOut) << host.Transcript();
        EXPECT_TRUE(swarm.PayloadMatches(folder + "/" + swarm.Name())) << folder;
        EXPECT_TRUE(fs::exists(folder + "/download.ses_state")) << folder;
    }
}

TEST_F(EngineRun, QuitWhilePausedSavesResumeData)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    ScriptedHost host(SavePath());
    int pausedPumps = 0;
    host.onPump = [&](ScriptedHost& self) {
        if (self.m_state == bt_running && self.LastProgress() >= 10)
            self.m_state.Pause();
        else if (self.m_state == bt_pause && ++pausedPumps == 10)
            self.m_state.Quit();
    };

    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_FALSE(host.EngineLogHas("(516)")) << host.Transcript();
    EXPECT_TRUE(fs::exists(File(swarm.Name() + ".resume")));
    EXPECT_EQ(host.m_state, bt_finish);
}

TEST_F(EngineRun, UnusableResumeFileIsLoggedAndTheDownloadStartsAfresh)
{
    lt::add_torrent_params otherTorrent;
    otherTorrent.info_hashes.v1 = lt::sha1_hash("another torrent's id");
    otherTorrent.save_path = "/elsewhere";
    const std::vector<char> otherResume = lt::write_resume_data_buf(otherTorrent);

    // The same v1 hash is not enough: a v2 hash must match too.
    LocalSwarm swarm;
    lt::add_torrent_params otherV2;
    otherV2.info_hashes = LoadTorrentResource(swarm.TorrentBytes())->info_hashes();
    otherV2.info_hashes.v2 = lt::sha256_hash("a v2 hash that is not this one's");
    otherV2.save_path = "/elsewhere";
    const std::vector<char> otherV2Resume = lt::write_resume_data_buf(otherV2);

    const std::pair<std::string, std::string> cases[] = {
        {std::string(kLoadFileLimit + 1, 'd'), "metadata too large"},
        {"random bytes, not bencoding", ""},
        {std::string(otherResume.begin(), otherResume.end()), "mismatching info-hash"},
        {std::string(otherV2Resume.begin(), otherV2Resume.end()), "mismatching info-hash"},
    };
    for (const auto& [content, message] : cases) {
        TempDir folder;
        WriteFile(folder / (swarm.Name() + ".fastresume"), content);
        ScriptedHost host(folder.Path().string());
        host.onPump = QuitWhenSeeding;

        DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

        ASSERT_FALSE(host.timedOut) << host.Transcript();
        ASSERT_GE(host.engineLog.size(), 4u);
        EXPECT_TRUE(host.engineLog[3].starts_with(message)) << host.engineLog[3];
        EXPECT_TRUE(host.engineLog[3].ends_with("..............ec load_file error (402)")) << host.engineLog[3];
        EXPECT_TRUE(swarm.PayloadMatches(folder / swarm.Name()));
    }
}

TEST_F(EngineRun, CloseDuringStartUpEndsTheRunBeforeItDownloads)
{
    LocalSwarm swarm;
    ScriptedHost host(SavePath());
    host.onPump = [](ScriptedHost& self) { self.m_state.Quit(); };

    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    EXPECT_FALSE(host.SawState(bt_running));
    EXPECT_EQ(host.m_state, bt_finish);
    EXPECT_TRUE(host.EngineLogHas("closing session.................(540)"));
    EXPECT_TRUE(fs::exists(File("download.ses_state")));
}

// An error nothing else handles ends the run through the guard, which says so:
// a caller in a terminal turns it into a failing exit status. Raised in the
// loop, it still leaves through the way out, which keeps the pieces.
TEST_F(EngineRun, AnUnhandledErrorEndsTheRunAsAFailureThatKeepsThePieces)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    ScriptedHost host(SavePath());
    bool thrown = false;
    host.onPump = [&thrown](ScriptedHost& self) {
        if (self.m_state == bt_running && self.LastProgress() >= 10 && !std::exchange(thrown, true))
            throw std::runtime_error("the disk went away");
    };
    DownloadEngine engine(host, swarm.TorrentBytes());
    engine.RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_EQ(engine.Outcome().kind, RunOutcome::Kind::Failed);
    EXPECT_EQ(engine.Outcome().text, "the disk went away");
    EXPECT_EQ(host.m_state, bt_finish);
    const auto error = std::find(host.engineLog.begin(), host.engineLog.end(), "exception..................(545)");
    ASSERT_NE(error, host.engineLog.end()) << host.Transcript();
    ASSERT_NE(std::next(error), host.engineLog.end());
    EXPECT_EQ(*std::next(error), "the disk went away");
    EXPECT_EQ(host.engineLog.back(), "closing session.................(540)");
    EXPECT_GT(ResumedPieces(File(swarm.Name() + ".resume")), 0);
    EXPECT_TRUE(fs::exists(File("download.ses_state")));
}

TEST_F(EngineRun, DoesNothingUnlessIdle)
{
    // Each state a run can be in besides bt_default, reached as a run reaches it.
    const std::vector<std::function<void(RunState&)>> steps = {
        [](RunState& run) { run.Begin(); },
        [](RunState& run) { run.Begin(), run.Pause(); },
        [](RunState& run) { run.Begin(), run.Finished(); },
        [](RunState& run) { run.Begin(), run.Seeding(); },
        [](RunState& run) { run.Quit(); },
        [](RunState& run) { run.Ended(); },
    };
    for (const auto& step : steps) {
        ScriptedHost host(SavePath());
        step(host.m_state);
        const BtState state = host.m_state;
        DownloadEngine(host, std::span<const char>()).RunDownload();
        EXPECT_EQ(host.m_state, state);
        EXPECT_EQ(host.pumps, 0);
        EXPECT_TRUE(host.statuses.empty() && host.engineLog.empty());
    }
}

// A start that fails says why and leaves the engine idle, ready to start again.
TEST_F(EngineRun, UnreadableTorrentLeavesTheEngineIdleAndSaysWhy)
{
    for (const std::string bytes : {"", "not a torrent", "d4:infod4:name1:xee"}) {
        ScriptedHost host(SavePath());
        DownloadEngine(host, bytes).RunDownload();

        EXPECT_EQ(host.m_state, bt_default) << bytes;
        ASSERT_EQ(host.statuses.size(), 2u);
        EXPECT_EQ(host.statuses[0].text, "啟動下載程式中......");
        EXPECT_TRUE(host.statuses[1].text.starts_with("無法開始下載：")) << host.statuses[1].text;
        EXPECT_GT(host.statuses[1].text.size(), std::string("無法開始下載：").size()) << "with the reason";
        EXPECT_EQ(host.engineLog, std::vector<std::string>{"save_path_str:" + SavePath() + "..............(365)"});
        EXPECT_FALSE(fs::exists(File("download.ses_state")));
    }
}

} // namespace

// What the start trusts of the save folder: a resume file only for the payload
// it was saved with, and only the parts of it this program writes; state files
// only when they are regular files. Whatever is there, the download is called
// complete only with the right payload.
#include "support/NamedCase.h"
#include "support/ResumeTrust.h"
#include "support/FailingDisk.h"
#include "support/SlowDisk.h"
#include "support/StorageErrorUser.h"

#include <driver/TorrentSource.h>
#include <persistence/StoredState.h>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/read_resume_data.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/write_resume_data.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Whether a thread of this process is held in a read of the disk (the
// kernel's uninterruptible wait).
bool AThreadWaitsOnTheDisk()
{
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        const std::string stat = ReadFile((task.path() / "stat").string());
        const auto state = stat.rfind(") ");
        if (state != std::string::npos && stat.compare(state + 2, 1, "D") == 0)
            return true;
    }
    return false;
}

struct stat StatusOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

// Complete, the installer moved away, started again and closed at 40 %: the
// resume file of that run wins over the old complete one, even once the
// payload has its full length again (preallocated, or its last piece early).
TEST_F(ResumeTrust, AStaleResumeFileNeverCompletesAHalfPayload)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    DownloadCompletely(swarm);
    fs::rename(File(swarm.Name()), File("moved away.zip"));
    {
        ScriptedHost host(SavePath());
        DownloadUntilThenClose(host, swarm, 40);
        ASSERT_FALSE(host.timedOut) << host.Transcript();
        EXPECT_EQ(host.questions, 0);
    }
    const std::int64_t piecesAtClose = ResumedPieces(File(swarm.Name() + ".resume"));
    EXPECT_GT(piecesAtClose, 0);
    EXPECT_LT(piecesAtClose, 24) << "the resume file is the one of the run closed at 40 %";
    fs::resize_file(File(swarm.Name()), fs::file_size(File("moved away.zip")));

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm)) << host.Transcript();
}

enum class ChangedWhen {
    Never,
    WhileStopped,
    // As tools that copy with the times kept (cp -p, rsync -t, unzip) leave it:
    WhileStoppedTimesKept, // written in place, its times set back
    ReplacedTimesKept,     // a changed copy of the same size and times renamed into its place
    WhileSeeding,
};

struct PayloadChange {
    const char* name;
    ChangedWhen when;
};

void PrintTo(const PayloadChange& change, std::ostream* out)
{
    *out << change.name;
}

class PayloadChanges : public ResumeTrust, public ::testing::WithParamInterface<PayloadChange> {};

// A complete payload that something else wrote to (here a piece's worth of
// zeroes), whether while the program was not running (also with the file's
// size and times as they were) or while it seeded after the completion's
// resume file was written, has the pieces its resume file
// claims checked at the next start: the bad one makes it check in full and
// fetch the piece again, and only then is the download complete. One left
// alone is trusted without a check.
TEST_P(PayloadChanges, AreCheckedInFullBeforeTheDownloadIsCalledComplete)
{
    LocalSwarm swarm;
    const ChangedWhen when = GetParam().when;
    const std::string resumeFile = File(swarm.Name() + ".resume");
    const int pieces = 24;
    DownloadCompletely(swarm, [&] {
        if (when != ChangedWhen::WhileSeeding)
            return true;
        if (ResumedPieces(resumeFile) != pieces)
            return false; // the completion's resume file is not written yet
        ZeroPiece(swarm, 5, 1 << 20);
        return true;
    });
    const std::string payload = File(swarm.Name());
    const struct stat before = StatusOf(payload);
    if (when == ChangedWhen::WhileStopped || when == ChangedWhen::WhileStoppedTimesKept)
        ZeroPiece(swarm, 5, 1 << 20);
    if (when == ChangedWhen::ReplacedTimesKept) {
        fs::copy_file(payload, File("copy"));
        fs::rename(File("copy"), payload);
        ZeroPiece(swarm, 5, 1 << 20);
    }
    if (when == ChangedWhen::WhileStoppedTimesKept || when == ChangedWhen::ReplacedTimesKept) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, payload.c_str(), times, 0), 0);
        ASSERT_EQ(StatusOf(payload).st_size, before.st_size);
    }
    ASSERT_EQ(ResumedPieces(resumeFile), pieces) << "the close vouches for a complete payload";

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm));
    const bool changed = when != ChangedWhen::Never;
    EXPECT_EQ(host.AlertLogHas("now state:checking_files"), changed) << host.Transcript();
    EXPECT_EQ(host.EngineLogHas("the payload is not what its resume file was saved with: checking the 24 pieces "
                                "it claims while downloading"),
              changed);
    EXPECT_EQ(host.EngineLogHas("corrupt data in 1 of the 24 pieces the resume file claimed: checking the payload "
                                "in full"),
              changed);
}

INSTANTIATE_TEST_SUITE_P(Payload, PayloadChanges,
                         ::testing::Values(PayloadChange{"LeftAlone", ChangedWhen::Never},
                                           PayloadChange{"PieceZeroedWhileStopped", ChangedWhen::WhileStopped},
                                           PayloadChange{"PieceZeroedWithTheTimesKept", ChangedWhen::WhileStoppedTimesKept},
                                           PayloadChange{"ReplacedByACopyWithTheTimesKept", ChangedWhen::ReplacedTimesKept},
                                           PayloadChange{"PieceZeroedWhileSeeding", ChangedWhen::WhileSeeding}),
                         [](const auto& test) { return std::string(test.param.name); });

// Another program appended to the completed installer (a patcher, a sync
// client): the next start cuts it back to the torrent's size and checks what
// the resume file claims before it calls the download complete again.
TEST_F(ResumeTrust, AGrownInstallerIsCutBackAndChecked)
{
    LocalSwarm swarm;
    DownloadCompletely(swarm);
    const std::string payload = File(swarm.Name());
    std::ofstream(payload, std::ios::binary | std::ios::app) << std::string(1 << 20, 'x');

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm)) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas(payload + " was longer than the torrent's file (26214400 bytes, the torrent's "
                                            "25165824): cut back"))
        << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("the 24 pieces the resume file claimed are whole")) << host.Transcript();
}

// A resume file dated in the future (the clock was once set wrong) that claims
// less than the other one: the start takes the other, and fetches nothing
// again.
TEST_F(ResumeTrust, AStaleResumeFileDatedInTheFutureDoesNotWin)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    const std::string resumeFile = File(swarm.Name() + ".resume");
    {
        ScriptedHost host(SavePath());
        DownloadUntilThenClose(host, swarm, 20);
    }
    const std::string stale = File(swarm.Name() + ".fastresume");
    fs::copy_file(resumeFile, stale);
    {
        ScriptedHost host(SavePath());
        DownloadUntilThenClose(host, swarm, 60);
        ASSERT_FALSE(host.timedOut) << host.Transcript();
    }
    const std::int64_t current = ResumedPieces(resumeFile);
    ASSERT_LT(ResumedPieces(stale), current);
    fs::last_write_time(stale, fs::file_time_type::clock::now() + std::chrono::hours(24 * 365));

    ScriptedHost host(SavePath());
    float progressAtStart = -1;
    host.onPump = [&](ScriptedHost& self) {
        if (self.m_state == bt_running && self.statuses.back().text.starts_with("進度:")) {
            progressAtStart = self.LastProgress();
            self.m_state.Quit();
        }
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("resume file passed over: " + stale + ", a newer one that vouches for less"))
        << host.Transcript();
    EXPECT_GE(progressAtStart, static_cast<float>(current * 100 / 24)) << "the pieces of the current file are kept";
}

// The same change while seeding, and then no peer at all to fetch the piece
// from: the next start never calls the download complete, and leaves the
// changed piece to be fetched, whatever the resume file claimed.
TEST_F(ResumeTrust, APayloadChangedWhileSeedingIsNotCalledCompleteWithoutAPeer)
{
    LocalSwarm swarm;
    const std::string resumeFile = File(swarm.Name() + ".resume");
    DownloadCompletely(swarm, [&] {
        if (ResumedPieces(resumeFile) != 24)
            return false; // the completion's resume file is not written yet
        ZeroPiece(swarm, 5, 1 << 20);
        return true;
    });
    swarm.StopSeeder();

    ScriptedHost host(SavePath());
    host.onPump = QuitOnceTheFilesAreChecked;
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_EQ(host.questions, 0) << host.Transcript();
    EXPECT_FALSE(host.SawState(bt_seeding));
    EXPECT_TRUE(host.EngineLogHas("corrupt data in 1 of the 24 pieces the resume file claimed")) << host.Transcript();
    EXPECT_EQ(ResumedPieces(resumeFile), 23) << "the changed piece is to be fetched";
}

struct Crash {
    const char* name;
    TorrentKind torrent;
    bool claimCorrupt;
    // The payload's files; one of 24 pieces when none are named.
    std::vector<std::int64_t> fileSizes = {};
};

void PrintTo(const Crash& crash, std::ostream* out)
{
    *out << crash.name;
}

class RestartsAfterACrash : public ResumeTrust, public ::testing::WithParamInterface<Crash> {};

// What a crash leaves: libtorrent wrote on after the last resume file, so the
// file no longer vouches for the payload. The restart downloads at once and
// checks the pieces the file claims meanwhile (SHA-1, or the v2 tree of a
// v2-only torrent, whose leaves end with each file, before the padding that
// follows it to the piece's end); the download is called complete only once
// they match, and a corrupt one makes libtorrent check in full and fetch it
// again.
TEST_P(RestartsAfterACrash, DownloadAtOnceAndCompleteOnlyOnceTheClaimsAreChecked)
{
    const Crash crash = GetParam();
    LocalSwarm swarm({.seederUploadLimit = 3 << 20,
                      .torrent = crash.torrent,
                      .seeder = Seeder::Libtorrent,
                      .fileSizes = crash.fileSizes});
    {
        ScriptedHost host(SavePath());
        DownloadUntilThenClose(host, swarm, 50);
        ASSERT_FALSE(host.timedOut) << host.Transcript();
    }
    const std::string resume = ReadFile(File(swarm.Name() + ".resume"));
    lt::error_code ec;
    const lt::add_torrent_params saved = lt::read_resume_data({resume.data(), static_cast<int>(resume.size())}, ec);
    ASSERT_FALSE(ec) << ec.message();
    const int pieces = LoadTorrentResource(swarm.TorrentBytes())->num_pieces();
    const auto isClaimed = [&](int piece) { return saved.have_pieces.get_bit(lt::piece_index_t{piece}); };
    int unclaimed = 0;
    while (unclaimed < pieces && isClaimed(unclaimed))
        ++unclaimed;
    int claimed = 0;
    while (claimed < pieces && !isClaimed(claimed))
        ++claimed;
    ASSERT_LT(unclaimed, pieces);
    ASSERT_LT(claimed, pieces);
    ZeroPiece(swarm, unclaimed, 16 << 10); // a block written after the save
    if (crash.claimCorrupt)
        ZeroPiece(swarm, claimed, 1 << 20);
    const std::string claims = std::to_string(saved.have_pieces.count());

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm));
    EXPECT_TRUE(host.AlertLogHas("now state:downloading , prev state:checking_resume_data")) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("the payload is not what its resume file was saved with: checking the " + claims
                                  + " pieces it claims while downloading"))
        << host.Transcript();
    EXPECT_EQ(host.EngineLogHas("the " + claims + " pieces the resume file claimed are whole"), !crash.claimCorrupt)
        << host.Transcript();
    EXPECT_EQ(host.EngineLogHas("corrupt data in 1 of the " + claims + " pieces the resume file claimed"),
              crash.claimCorrupt);
    EXPECT_EQ(host.AlertLogHas("now state:checking_files"), crash.claimCorrupt);
}

// Two files that end inside a piece: libtorrent pads each to the piece's end.
const std::vector<std::int64_t> kFilesEndingInsideAPiece = {(12 << 20) + 5000, (11 << 20) + 3000};

INSTANTIATE_TEST_SUITE_P(Claims, RestartsAfterACrash,
                         ::testing::Values(Crash{"V1Whole", TorrentKind::V1, false},
                                           Crash{"V1Corrupt", TorrentKind::V1, true},
                                           Crash{"V2OnlyWhole", TorrentKind::V2, false},
                                           Crash{"V2OnlyCorrupt", TorrentKind::V2, true},
                                           Crash{"V2OnlyFilesEndInsideAPiece", TorrentKind::V2, false,
                                                 kFilesEndingInsideAPiece},
                                           Crash{"HybridFilesEndInsideAPiece", TorrentKind::Hybrid, false,
                                                 kFilesEndingInsideAPiece}),
                         [](const auto& test) { return std::string(test.param.name); });

// A disk that lost a write-back of the payload (a full thin volume here)
// reports it to one flush only: the run then vouches for no payload in any
// later resume file, even once flushes succeed again, and shows the storage
// error. Once the page cache is gone, the next start checks what the resume
// file claims, and fetches again what the disk lost.
TEST_F(ResumeTrust, ALostFlushIsNeverVouchedForAgain)
{
    FailingDisk disk(12 << 20, 96 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "a loop device and mounts need root";
    LocalSwarm swarm({.seederUploadLimit = 3 << 20});
    const std::string payload = disk.Path() + "/" + swarm.Name();
    {
        ScriptedHost host(disk.Path());
        StorageErrorUser user([&] { EXPECT_TRUE(disk.Mend()); });
        host.onPump = [&](ScriptedHost& self) {
            user.Answer(self);
            QuitWhenSeeding(self);
        };
        DownloadEngine engine(host, swarm.TorrentBytes());
        engine.SetResumeSaveInterval(std::chrono::seconds(1));
        engine.RunDownload();
        ASSERT_FALSE(host.timedOut) << host.Transcript();
        EXPECT_TRUE(host.EngineLogHas("the payload did not reach the disk, resume file not written: " + payload))
            << host.Transcript();
        EXPECT_TRUE(user.FirstError().ends_with("，請檢查存檔目錄的空間與權限，再按「暫停」與「繼續」"))
            << user.FirstError();
    }
    ASSERT_EQ(ResumedPieces(disk.Path() + "/" + swarm.Name() + ".resume"), 24) << "written once flushes worked again";
    ASSERT_TRUE(disk.Remount());
    ASSERT_FALSE(swarm.PayloadMatches(payload)) << "the disk lost part of the payload";

    ScriptedHost host(disk.Path());
    bool rightWhenComplete = false;
    host.onQuestion = [&](ScriptedHost&) { rightWhenComplete = swarm.PayloadMatches(payload); };
    host.onPump = QuitWhenSeeding;
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(rightWhenComplete) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("the payload is not what its resume file was saved with: checking the 24 pieces "
                                  "it claims while downloading"))
        << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("pieces the resume file claimed: checking the payload in full"));
}

// A completed installer that another program spoilt, checked at the next start
// on a disk far slower than the peers: a peer that connects meanwhile is
// sent only pieces that passed the check. It never gets a spoilt one (which
// would have cost it the download and us its trust), and gets the others
// once they are checked. Its requests for the others are turned down a few
// hundred times a second at most, however fast it asks again.
TEST_F(ResumeTrust, UncheckedClaimsAreSentToNoPeer)
{
    SlowDisk disk(96 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "a loop device and mounts need root";
    SaveInto(disk.Path());
    LocalSwarm swarm;
    DownloadCompletely(swarm);
    for (int piece = 16; piece < 24; ++piece)
        ZeroPiece(swarm, piece, 1 << 20);
    swarm.StopSeeder();
    if (!disk.SlowReadsTo(2 << 20))
        GTEST_SKIP() << "no block I/O throttle to slow the disk with";

    ScriptedHost host(SavePath());
    const std::string leecherLog = m_leecherDir / "leecher.log";
    const std::string turnedDown = "requests of peers for pieces not yet checked, turned down meanwhile: ";
    std::chrono::steady_clock::time_point leecherStarted, checkEnded;
    host.onPump = [&](ScriptedHost& self) {
        if (!m_leecher && self.EngineLogHas("checking the 24 pieces it claims while downloading")) {
            std::vector<std::string> command = PeerToolCommand(swarm.TorrentPath(), m_leecherDir.Path(), "127.0.0.3");
            command.insert(command.end(), {"--leech", "--connect", "127.0.0.1:6881-6891"});
            m_leecher = std::make_unique<Process>(command, leecherLog);
            leecherStarted = std::chrono::steady_clock::now();
        }
        if (checkEnded == std::chrono::steady_clock::time_point{} && self.EngineLogHas("corrupt data in "))
            checkEnded = std::chrono::steady_clock::now();
        // The check in full after the spoilt claims has ended, and the peer
        // has every piece we have.
        if (self.AlertLogHas("now state:downloading , prev state:checking_files")
            && ReadFile(leecherLog).find("have 16 pieces") != std::string::npos)
            self.m_state.Quit();
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript() << ReadFile(leecherLog);
    EXPECT_TRUE(host.EngineLogHas("corrupt data in 8 of the 24 pieces the resume file claimed")) << host.Transcript();
    EXPECT_EQ(ReadFile(leecherLog).find("hash failed"), std::string::npos) << ReadFile(leecherLog);
    const auto line = std::find_if(host.engineLog.begin(), host.engineLog.end(),
                                   [&](const std::string& text) { return text.starts_with(turnedDown); });
    ASSERT_NE(line, host.engineLog.end()) << host.Transcript();
    const double seconds = std::chrono::duration<double>(checkEnded - leecherStarted).count();
    // libtorrent keeps at most 500 requests open to a peer.
    EXPECT_LE(std::stod(line->substr(turnedDown.size())), 1000 * (seconds + 1)) << *line << " in " << seconds << " s";
}

// A close while the payload is checked in full, at the user's asking, on a
// slow disk: the resume file keeps every piece the torrent had before the
// check, not only those of the last periodic save.
TEST_F(ResumeTrust, ACloseDuringACheckInFullKeepsWhatWasDownloadedBefore)
{
    SlowDisk disk(96 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "a loop device and mounts need root";
    SaveInto(disk.Path());
    LocalSwarm swarm({.seederUploadLimit = 1 << 20});
    ScriptedHost host(SavePath());
    DownloadEngine engine(host, swarm.TorrentBytes());
    float progressAtCheck = 0;
    bool slowed = false;
    host.onPump = [&](ScriptedHost& self) {
        if (progressAtCheck == 0 && self.LastProgress() >= 60 && engine.CanCheckPayload()) {
            slowed = disk.SlowReadsTo(256 << 10);
            progressAtCheck = self.LastProgress();
            engine.AskPayloadCheck();
        } else if (progressAtCheck > 0 && self.AlertLogHas("now state:checking_files")) {
            self.m_state.Quit();
        }
    };
    engine.RunDownload();
    if (!slowed)
        GTEST_SKIP() << "no block I/O throttle to slow the disk with";

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    // Pieces still in flight at the check count in its progress, not yet as pieces.
    EXPECT_GE(ResumedPieces(File(swarm.Name() + ".resume")), static_cast<int>(progressAtCheck * 24 / 100) - 3)
        << host.Transcript();
}

enum class StalledCheck {
    OfTheClaims,   // the payload changed since its resume file: what it claims is checked
    OfEveryPiece,  // no resume file: libtorrent checks every piece, through our reader
};

class StalledReads : public ResumeTrust, public ::testing::WithParamInterface<NamedCase<StalledCheck>> {};

// A close while the payload is checked, from a disk whose read stalls (a
// sleeping disk, a network share gone): the run still ends within the way
// out's limits, and saves.
TEST_P(StalledReads, ACloseDuringTheCheckEndsTheRun)
{
    SlowDisk disk(96 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << "a loop device and mounts need root";
    SaveInto(disk.Path());
    LocalSwarm swarm;
    DownloadCompletely(swarm);
    ZeroPiece(swarm, 5, 1 << 20);
    const bool claims = GetParam().kind == StalledCheck::OfTheClaims;
    if (!claims)
        fs::remove(File(swarm.Name() + ".resume"));
    // A read of the payload now takes many minutes.
    if (!disk.SlowReadsTo(1 << 10, File(swarm.Name())))
        GTEST_SKIP() << "no block I/O throttle to slow the disk with";

    ScriptedHost host(SavePath());
    host.onPump = [&](ScriptedHost& self) {
        const bool checking = claims ? self.EngineLogHas("checking the 24 pieces it claims while downloading")
                                     : self.AlertLogHas("now state:checking_files");
        if (checking && AThreadWaitsOnTheDisk())
            self.m_state.Quit();
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("closing session.................(540)")) << host.Transcript();
    EXPECT_FALSE(host.EngineLogHas("pieces the resume file claimed")) << "the check never ended";
}

INSTANTIATE_TEST_SUITE_P(Disk, StalledReads,
                         ::testing::Values(NamedCase<StalledCheck>{"OfTheClaims", StalledCheck::OfTheClaims},
                                           NamedCase<StalledCheck>{"OfEveryPiece", StalledCheck::OfEveryPiece}),
                         CaseName());

// A resume file that renames the payload to a path outside the save folder and
// sets it not to be downloaded: both are dropped, named in one log line, and
// the payload is fetched whole into the save folder.
TEST_F(ResumeTrust, ForeignResumeFieldsAreDroppedAndNamed)
{
    LocalSwarm swarm;
    TempDir outside;
    lt::add_torrent_params foreign;
    foreign.info_hashes = LoadTorrentResource(swarm.TorrentBytes())->info_hashes();
    foreign.renamed_files[lt::file_index_t{0}] = outside / "elsewhere.zip";
    foreign.file_priorities = {lt::dont_download};
    const std::vector<char> resume = lt::write_resume_data_buf(foreign);
    WriteFile(File(swarm.Name() + ".fastresume"), std::string(resume.begin(), resume.end()));

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm));
    EXPECT_TRUE(host.EngineLogHas("resume file: not taken: mapped_files, file_priority")) << host.Transcript();
    EXPECT_TRUE(fs::is_empty(outside.Path()));
}

// FIFOs, and a link to a resume file elsewhere, where the start looks for its
// files: it neither blocks nor follows them, says so, and downloads.
TEST_F(ResumeTrust, StateFilesThatAreNotRegularFilesAreIgnored)
{
    LocalSwarm swarm;
    for (const std::string& name : {std::string("download.ses_state"), swarm.Name() + ".fastresume"})
        ASSERT_EQ(mkfifo(File(name).c_str(), 0644), 0) << name;
    TempDir elsewhere;
    WriteFile(elsewhere / "resume", "d4:infoe");
    fs::create_symlink(elsewhere / "resume", File(swarm.Name() + ".resume"));

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm));
    EXPECT_TRUE(host.EngineLogHas("session state not restored from " + File("download.ses_state")
                                  + ": not a regular file"))
        << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas("not a regular file..............ec load_file error (402)")) << host.Transcript();
    EXPECT_EQ(ReadFile(elsewhere / "resume"), "d4:infoe");
}

// libtorrent refusing a resume save (here a real refusal: nothing changed
// since the last one) is logged, and the download goes on.
TEST_F(ResumeTrust, AFailedResumeSaveDoesNotEndTheDownload)
{
    LocalSwarm swarm;
    lt::settings_pack quiet;
    quiet.set_str(lt::settings_pack::listen_interfaces, "127.0.0.1:0");
    quiet.set_bool(lt::settings_pack::enable_dht, false);
    lt::session session(quiet);
    lt::add_torrent_params params;
    params.ti = LoadTorrentResource(swarm.TorrentBytes());
    params.save_path = SavePath();
    const lt::torrent_handle torrent = session.add_torrent(params);
    torrent.save_resume_data();
    torrent.save_resume_data(lt::torrent_handle::only_if_modified);

    ScriptedHost host(SavePath());
    host.m_state.Begin();
    DownloadEngine engine(host, swarm.TorrentBytes());
    bool refused = false;
    for (int wait = 0; wait < 60 && !refused; ++wait) {
        session.wait_for_alert(std::chrono::seconds(1));
        std::vector<lt::alert*> alerts;
        session.pop_alerts(&alerts);
        for (const lt::alert* alert : alerts)
            if (lt::alert_cast<lt::save_resume_data_failed_alert>(alert)) {
                engine.HandleAlert(alert);
                refused = true;
            }
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(host.m_state, bt_running);
    EXPECT_TRUE(host.AlertLogHas(" <save_resume_data_failed_alert>"));
    EXPECT_TRUE(host.EngineLogHas("resume data not saved: fastresume not modified since last save; tried again later"))
        << host.Transcript();
}

} // namespace

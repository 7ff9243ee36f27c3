// What other programs do to the save folder during a download and between
// two starts: files replaced or removed while libtorrent writes, a payload
// moved away and back, a crash that leaves more on the disk than the resume
// file claims, links and special files where the installer belongs. The
// download is called complete only with the right payload, nothing intact is
// fetched again, and nothing outside the folder is written.
#include "support/NamedCase.h"
#include "support/ResumeTrust.h"
#include "support/SlowDisk.h"

#include <driver/RunOutcome.h>
#include <status/EngineTexts.h>
#include <status/Formatters.h>

#include <libtorrent/write_resume_data.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Three files of 12, 8 and 4 pieces of 1 MiB.
const std::vector<std::int64_t> kThreeFiles = {12 << 20, 8 << 20, 4 << 20};

std::string Bytes(std::size_t size, char value)
{
    return std::string(size, value);
}

enum class Change {
    RenamedOver,   // a file of the same size renamed over the first file, as patchers and unpackers do
    FileRemoved,   // the first file removed
    FolderRemoved, // the torrent's whole folder removed
};

class ChangedWhileDownloading : public ResumeTrust, public ::testing::WithParamInterface<NamedCase<Change>> {};

// libtorrent goes on writing into the file it opened, which is no longer in
// the folder: at the completion the file at the path is another one, or none,
// and the download checks every piece and fetches what is not there before
// it calls itself complete.
TEST_P(ChangedWhileDownloading, IsCompleteOnlyWithTheRightPayload)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20, .seeder = Seeder::Libtorrent, .fileSizes = kThreeFiles});
    const std::string folder = File(swarm.Name());
    const std::string first = folder + "/part-1.bin";
    bool changed = false;
    ScriptedHost host(SavePath());
    bool rightWhenComplete = false;
    host.onQuestion = [&](ScriptedHost&) { rightWhenComplete = swarm.PayloadMatches(folder); };
    host.onPump = [&](ScriptedHost& self) {
        // From a seeder alone the pieces come in the files' order: at 20 %
        // libtorrent is writing the first file.
        if (!changed && self.m_state == bt_running && self.LastProgress() >= 20 && fs::exists(first)) {
            changed = true;
            if (GetParam().kind == Change::RenamedOver) {
                WriteFile(folder + "/part-1.bin.new", Bytes(12 << 20, 'p'));
                fs::rename(folder + "/part-1.bin.new", first);
            } else {
                fs::remove_all(GetParam().kind == Change::FileRemoved ? first : folder);
            }
        }
        QuitWhenSeeding(self);
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_TRUE(changed);
    EXPECT_EQ(host.questions, 1) << host.Transcript();
    EXPECT_TRUE(rightWhenComplete) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas(first + " is not the file the download wrote")) << host.Transcript();
}

INSTANTIATE_TEST_SUITE_P(Folder, ChangedWhileDownloading,
                         ::testing::Values(NamedCase<Change>{"RenamedOver", Change::RenamedOver},
                                           NamedCase<Change>{"FileRemoved", Change::FileRemoved},
                                           NamedCase<Change>{"FolderRemoved", Change::FolderRemoved}),
                         CaseName());

// A link to a file outside the folder renamed over the installer while it
// downloads: the download writes nothing more, nothing through the link, and
// says why in the storage error's status line.
TEST_F(ResumeTrust, ALinkPutInTheInstallersPlaceIsNeverWrittenThrough)
{
    LocalSwarm swarm({.seederUploadLimit = 3 << 20, .seeder = Seeder::Libtorrent, .fileSizes = kThreeFiles});
    TempDir outside;
    const std::string target = outside / "elsewhere";
    const std::string content = Bytes(12 << 20, 'o');
    WriteFile(target, content);
    const std::string first = File(swarm.Name() + "/part-1.bin");
    const std::string stopped =
        std::string("存檔錯誤：") + FillIn(kForeignEntryReason, {swarm.Name() + "/part-1.bin"});
    ScriptedHost host(SavePath());
    host.onPump = [&](ScriptedHost& self) {
        if (self.m_state == bt_running && self.LastProgress() >= 20 && fs::is_regular_file(fs::symlink_status(first))) {
            fs::create_symlink(target, first + ".new");
            fs::rename(first + ".new", first);
        }
        if (self.statuses.back().text.starts_with(stopped))
            self.m_state.Quit();
    };
    DownloadEngine(host, swarm.TorrentBytes()).RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_EQ(host.questions, 0) << host.Transcript();
    EXPECT_EQ(ReadFile(target), content);
}

enum class Between {
    FolderAwayForOneStart,  // the payload's folder moved away for one start, then back
    OneFileAwayForOneStart, // one of its files likewise
    ClaimsOfNothing,        // a resume file of someone else's that claims no piece
};

class OnTheDisk : public ResumeTrust, public ::testing::WithParamInterface<NamedCase<Between>> {};

// A complete payload that a start did not find whole (moved away meanwhile),
// or whose resume file claims nothing, is checked at the next start and taken
// as it is: with the seeder gone, the download is complete without a byte
// from a peer.
TEST_P(OnTheDisk, AnIntactPayloadIsNeverFetchedAgain)
{
    LocalSwarm swarm({.fileSizes = kThreeFiles});
    DownloadCompletely(swarm);
    const std::string payload = File(swarm.Name());
    const std::string resumeFile = File(swarm.Name() + ".resume");
    if (GetParam().kind == Between::ClaimsOfNothing) {
        lt::add_torrent_params nothing;
        nothing.info_hashes = LoadTorrentResource(swarm.TorrentBytes())->info_hashes();
        nothing.have_pieces.resize(24, false);
        const std::vector<char> resume = lt::write_resume_data_buf(nothing);
        WriteFile(resumeFile, std::string(resume.begin(), resume.end()));
    } else {
        const std::string moved = GetParam().kind == Between::FolderAwayForOneStart ? payload : payload + "/part-2.bin";
        fs::rename(moved, File("moved away"));
        {
            ScriptedHost host(SavePath());
            host.onPump = QuitOnceTheFilesAreChecked;
            DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
            ASSERT_FALSE(host.timedOut) << host.Transcript();
        }
        if (GetParam().kind == Between::FolderAwayForOneStart)
            fs::remove_all(payload); // what the start made of it
        fs::rename(File("moved away"), moved);
    }
    ASSERT_LT(ResumedPieces(resumeFile), 24);
    swarm.StopSeeder();

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm)) << host.Transcript();
}

INSTANTIATE_TEST_SUITE_P(Payload, OnTheDisk,
                         ::testing::Values(NamedCase<Between>{"FolderAwayForOneStart", Between::FolderAwayForOneStart},
                                           NamedCase<Between>{"OneFileAwayForOneStart", Between::OneFileAwayForOneStart},
                                           NamedCase<Between>{"ClaimsOfNothing", Between::ClaimsOfNothing}),
                         CaseName());

// A crash between two resume files: the disk holds pieces the last one does
// not claim. The next start finds them on the disk, checks them while it
// downloads the rest, and takes those that are whole instead of fetching them.
TEST_F(ResumeTrust, PiecesWrittenAfterTheLastResumeFileAreFoundNotFetched)
{
    LocalSwarm swarm({.seederUploadLimit = 2 << 20, .fileSizes = kThreeFiles});
    const std::string resumeFile = File(swarm.Name() + ".resume");
    const std::string firstResumeFile = File("first resume file");
    {
        ScriptedHost host(SavePath());
        host.onPump = [&](ScriptedHost& self) {
            if (!fs::exists(firstResumeFile) && fs::exists(resumeFile))
                fs::copy_file(resumeFile, firstResumeFile);
            if (self.LastProgress() >= 60 && self.statuses.back().text.starts_with("進度:"))
                self.m_state.Quit();
        };
        DownloadEngine(host, swarm.TorrentBytes()).RunDownload();
        ASSERT_FALSE(host.timedOut) << host.Transcript();
    }
    // What a SIGKILL leaves: the first resume file, and everything since on the disk.
    const std::int64_t claimed = ResumedPieces(firstResumeFile);
    const std::int64_t onDisk = ResumedPieces(resumeFile);
    ASSERT_GE(onDisk - claimed, 8) << "pieces written after the first resume file";
    fs::rename(firstResumeFile, resumeFile);

    ScriptedHost host(SavePath());
    EXPECT_TRUE(CompletesWithTheRightPayload(host, swarm));
    // A piece written whole but not yet hashed at the close is on the disk
    // too, and whole.
    const std::string tail = " pieces found on the disk are whole";
    const auto line = std::find_if(host.engineLog.begin(), host.engineLog.end(),
                                   [&](const std::string& text) { return text.ends_with(tail + ": taken instead of downloaded"); });
    ASSERT_NE(line, host.engineLog.end()) << host.Transcript();
    const int whole = std::stoi(*line);
    const int found = std::stoi(line->substr(line->find(" of the ") + 8));
    EXPECT_GE(found, onDisk - claimed) << host.Transcript();
    EXPECT_EQ(whole, found) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas(std::to_string(found) + " pieces the resume file does not claim are on the disk"));
}

enum class Stands {
    LinkToAFileOutside,
    LinkToAFolderOutside,
    HardLinkToAFileOutside,
    Fifo,
};

class InPlaceOfTheInstaller : public ResumeTrust, public ::testing::WithParamInterface<NamedCase<Stands>> {};

// Where the installer (or its folder) belongs stands a link out of the save
// folder, a file with another name outside it, or a FIFO: the start refuses,
// names it, and neither follows, cuts, writes nor blocks on it.
TEST_P(InPlaceOfTheInstaller, ALinkOrSpecialFileRefusesTheStartAndWhatIsOutsideIsLeftAlone)
{
    const Stands what = GetParam().kind;
    // A link to a folder stands where a torrent of several files has its own.
    LocalSwarm swarm = what == Stands::LinkToAFolderOutside ? LocalSwarm({.fileSizes = kThreeFiles}) : LocalSwarm();
    TempDir outside;
    const std::string target = outside / "elsewhere";
    const std::string content = Bytes(50 << 20, 'o'); // longer than the installer: a cut-back would cut it
    const std::string path = File(swarm.Name());
    switch (what) {
    case Stands::LinkToAFileOutside:
        WriteFile(target, content);
        fs::create_symlink(target, path);
        break;
    case Stands::LinkToAFolderOutside:
        fs::create_directory(target);
        WriteFile(target + "/part-1.bin", content);
        fs::create_directory_symlink(target, path);
        break;
    case Stands::HardLinkToAFileOutside:
        WriteFile(target, content);
        fs::create_hard_link(target, path);
        break;
    case Stands::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    }

    ScriptedHost host(SavePath());
    DownloadEngine engine(host, swarm.TorrentBytes());
    engine.RunDownload();

    ASSERT_FALSE(host.timedOut) << host.Transcript();
    EXPECT_EQ(engine.Outcome().kind, RunOutcome::Kind::NotStarted) << host.Transcript();
    EXPECT_EQ(host.statuses.back().text, FillIn(kForeignEntryStatus, {swarm.Name()})) << host.Transcript();
    EXPECT_TRUE(host.EngineLogHas(path + " is ")) << host.Transcript();
    if (what != Stands::Fifo) {
        const std::string outsideFile = what == Stands::LinkToAFolderOutside ? target + "/part-1.bin" : target;
        EXPECT_EQ(ReadFile(outsideFile), content);
    }
}

INSTANTIATE_TEST_SUITE_P(Where, InPlaceOfTheInstaller,
                         ::testing::Values(NamedCase<Stands>{"LinkToAFileOutside", Stands::LinkToAFileOutside},
                                           NamedCase<Stands>{"FolderLinkedOutside", Stands::LinkToAFolderOutside},
                                           NamedCase<Stands>{"HardLinkToAFileOutside", Stands::HardLinkToAFileOutside},
                                           NamedCase<Stands>{"Fifo", Stands::Fifo}),
                         CaseName());

} // namespace

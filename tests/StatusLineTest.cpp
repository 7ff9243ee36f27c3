/*
 * Checks the text, progress and storage flag that ComposeStatus derives from a libtorrent
 * torrent_status and the product's size. The fixture sets the file name that goes into the texts,
 * and its helper fills in a status by hand, so no session or download runs. Apart from one check
 * of a prefix, texts are compared whole, so even a changed space fails a test.
 */
#include <status/StatusLine.h>
#include <status/TorrentName.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Appears as 5.05GB in the texts: the units are decimal, and the figure is cut to two places.
constexpr std::int64_t kProductSize = 5'051'431'151;

class StatusLine : public ::testing::Test {
protected:
    // The name lives outside the fixture, so it is set again before each test.
    void SetUp() override { download_filename = "Lumo_20200929_Installer.zip"; }

    // Progress is in parts per million: 450'000 is 45 %. Fields not set here keep libtorrent's
    // defaults.
    static lt::torrent_status Status(lt::torrent_status::state_t state, int progressPpm = 0)
    {
        lt::torrent_status status;
        status.state = state;
        status.progress_ppm = progressPpm;
        return status;
    }
};

TEST_F(StatusLine, DownloadingShowsSizesSpeedAndTimeLeft)
{
    auto status = Status(lt::torrent_status::downloading, 450'000);
    status.download_rate = 1'000'000;
    // Leaves 3'000'000'000 bytes, which at 1'000'000 a second take 3000 s, shown as 50:00. The
    // percentage comes from progress_ppm, not from these bytes, which would give about 40 %.
    status.total_done = kProductSize - 3'000'000'000;

    const StatusReport report = ComposeStatus(status, kProductSize);
    EXPECT_EQ(report.text, "進度:45% ，檔案:Lumo_20200929_Installer.zip，大小:2.05GB / 5.05GB，速度:1.00MB/s ，時間:50:00");
    EXPECT_EQ(report.progress, 45.0f);
}

TEST_F(StatusLine, DownloadingWithoutRateShowsZeroSpeedAndTime)
{
    const StatusReport report = ComposeStatus(Status(lt::torrent_status::downloading, 10'000), kProductSize);
    EXPECT_EQ(report.text, "進度:1% ，檔案:Lumo_20200929_Installer.zip，大小:0.00kB / 5.05GB，速度: 0 B/s，時間:00");
}

TEST_F(StatusLine, PercentIsTruncatedAndClamped)
{
    // 999'999 ppm must not round up to 100 before the download is complete; values outside 0 to
    // 1'000'000 are pulled back to the nearest end.
    const std::pair<int, float> cases[] = {{999'999, 99.0f}, {1'000'000, 100.0f}, {-5, 0.0f}, {2'000'000, 100.0f}};
    for (const auto& [ppm, percent] : cases)
        EXPECT_EQ(ComposeStatus(Status(lt::torrent_status::downloading, ppm), kProductSize).progress, percent) << ppm;
}

TEST_F(StatusLine, EveryStateHasItsText)
{
    // Seeding and finished report 100 whatever progress_ppm says, hence the tiny values 3 and 5 in
    // these cases.
    auto seeding = Status(lt::torrent_status::seeding, 3);
    const struct {
        lt::torrent_status status;
        const char* text;
        float progress;
    } cases[] = {
        {Status(lt::torrent_status::checking_files, 450'000),
         "檔案[ Lumo_20200929_Installer.zip ]已經存在，檢查進度:45 %", 45.0f},
        {Status(static_cast<lt::torrent_status::state_t>(0), 20'000),
         "檔案[ Lumo_20200929_Installer.zip ]已經存在，檢查進度:2 %", 2.0f},
        {seeding, " 上傳:0.00kB ， 速度: 0 B/s ， 檔案[ Lumo_20200929_Installer.zip ]成為種子 .......", 100.0f},
        {Status(lt::torrent_status::finished, 5), " [Lumo_20200929_Installer.zip] , 已經下載完成！！", 100.0f},
    };
    for (const auto& c : cases) {
        const StatusReport report = ComposeStatus(c.status, kProductSize);
        EXPECT_EQ(report.text, c.text);
        EXPECT_EQ(report.progress, c.progress) << c.text;
    }
}

TEST_F(StatusLine, AStorageErrorIsShownInsteadOfTheDownloadingLine)
{
    const std::string hint = "，請檢查存檔目錄的空間與權限，再按「暫停」與「繼續」";
    auto stopped = Status(lt::torrent_status::downloading, 420'000);
    // The torrent's own error wins over the message passed as the third argument, so "Permission
    // denied" is expected below.
    stopped.errc = lt::error_code(EACCES, lt::system_category());
    auto uploadOnly = Status(lt::torrent_status::downloading, 420'000);
    // Without an error code, upload mode on an unfinished download counts as a storage problem,
    // and the passed message gives the reason.
    uploadOnly.flags = lt::torrent_flags::upload_mode;
    auto seedingUploadOnly = Status(lt::torrent_status::seeding);
    // A seeding torrent only uploads anyway, so the same flag and message must leave its usual
    // line in place.
    seedingUploadOnly.flags = lt::torrent_flags::upload_mode;

    EXPECT_EQ(ComposeStatus(stopped, kProductSize, "No space left on device").text,
              "存檔錯誤：Permission denied" + hint);
    const StatusReport full = ComposeStatus(uploadOnly, kProductSize, "No space left on device");
    EXPECT_EQ(full.text, "存檔錯誤：No space left on device" + hint);
    EXPECT_EQ(full.progress, 42.0f);
    EXPECT_TRUE(full.storageProblem);
    const StatusReport seeding = ComposeStatus(seedingUploadOnly, kProductSize, "No space left on device");
    EXPECT_TRUE(seeding.text.starts_with(" 上傳:"));
    EXPECT_FALSE(seeding.storageProblem);
}

TEST_F(StatusLine, SeedingShowsUploadFigures)
{
    auto status = Status(lt::torrent_status::seeding);
    // A figure takes four characters including the point: 123'456 bytes give "123." and 2'500'000
    // give "2.50".
    status.total_upload = 123'456;
    status.upload_rate = 2'500'000;
    EXPECT_EQ(ComposeStatus(status, kProductSize).text,
              " 上傳:123.kB ， 速度:2.50MB/s  ， 檔案[ Lumo_20200929_Installer.zip ]成為種子 .......");
}

} // namespace

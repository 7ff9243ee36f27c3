// The Windows side of the platform layer, under Wine: whole files, the
// folder lock and the program's folder, all with non-ASCII paths.
#include "WindowsTestFolder.h"

#include <ErrorText.h>
#include <ExecutableFolder.h>
#include <FolderLock.h>
#include <TorrentSource.h>
#include <WholeFile.h>

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

using WholeFiles = WindowsTestFolder;

TEST_F(WholeFiles, SaveReplacesTheFileAndLoadReadsItBack)
{
    const std::string target = File("download.ses_state");
    for (const std::string content : {"first", "second, longer than the first", ""}) {
        std::error_code ec;
        ASSERT_EQ(SaveFile(target, std::vector<char>(content.begin(), content.end()), ec), 0) << ec.message();
        std::vector<char> buffer{'o', 'l', 'd'};
        ASSERT_EQ(load_file(target, buffer, ec), 0) << ec.message();
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 1) << "no temporary left";
}

TEST_F(WholeFiles, EachFailureIsReported)
{
    Write(File("too-large"), std::string(kLoadFileLimit + 1, 'x'));
    std::vector<char> buffer;
    std::error_code ec;
    EXPECT_EQ(load_file(File("missing"), buffer, ec), -1);
    EXPECT_TRUE(IsMissingFile(ec)) << ec.value();
    // A first start may find no save folder yet: Windows says so otherwise.
    EXPECT_EQ(load_file(File("no such folder\\file"), buffer, ec), -1);
    EXPECT_TRUE(IsMissingFile(ec)) << ec.value();
    EXPECT_EQ(load_file(File("too-large"), buffer, ec), -2);
    EXPECT_EQ(ec.message(), "metadata too large");
    EXPECT_EQ(SaveFile(File("no such folder/file"), {'x'}, ec), -1);
    EXPECT_TRUE(ec);
}

TEST_F(WholeFiles, LeftTemporariesOfThatFileAloneAreRemoved)
{
    for (const char* name : {"a.resume.Ab3xY9", "a.resume.short", "b.resume.Ab3xY9", "a.resume"})
        Write(File(name), "x");
    RemoveLeftTemporaries(File("a.resume"));
    for (const char* name : {"a.resume.short", "b.resume.Ab3xY9", "a.resume"})
        EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(File(name)))) << name;
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(File("a.resume.Ab3xY9"))));
}

// The engine finds the resume file it saved, whatever the folder is called.
TEST_F(WholeFiles, ResumeFilesAreFoundInAChineseFolder)
{
    const std::string folder = Utf8FromPath(m_folder);
    const std::string saved = ResumeSavePath(folder, "遊戲.zip");
    std::error_code ec;
    ASSERT_EQ(SaveFile(saved, {'d', 'e'}, ec), 0);
    EXPECT_EQ(ResumeLoadPaths(folder, "遊戲.zip").front(), saved);
}

using FolderLocks = WindowsTestFolder;

// One folder, however it is written, is locked by one holder at a time.
TEST_F(FolderLocks, TheSecondHolderOfAFolderIsTurnedAway)
{
    const std::string folder = File("下載");
    {
        const FolderLock first(folder);
        ASSERT_EQ(first.State(), FolderLock::LockState::Held);
        std::string otherSpelling = folder + "\\";
        std::transform(otherSpelling.begin(), otherSpelling.end(), otherSpelling.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        EXPECT_EQ(FolderLock(otherSpelling).State(), FolderLock::LockState::Busy);
        EXPECT_EQ(FolderLock(File("other")).State(), FolderLock::LockState::Held);
    }
    EXPECT_EQ(FolderLock(folder).State(), FolderLock::LockState::Held) << "released with its holder";
}

// True when `text` is well-formed UTF-8.
bool IsUtf8(const std::string& text)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0)
        > 0;
}

// The system's messages arrive as UTF-8 whatever the ANSI code page is
// (wine_test.sh runs this under a Chinese and a German locale too), and they
// are the system's own words, not a number.
TEST(SystemMessages, AreUtf8InEveryLocale)
{
    for (const int error : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT}) {
        const std::string text = ErrorText(std::error_code(error, std::system_category()));
        EXPECT_TRUE(IsUtf8(text)) << error;
        EXPECT_EQ(text, SystemErrorText(error));
        EXPECT_NE(text, "error " + std::to_string(error));
    }
}

TEST(ProgramFolder, IsTheExecutablesFolderWithATrailingBackslash)
{
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(folder)));
}

} // namespace

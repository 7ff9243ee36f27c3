// The Windows side of the platform layer, under Wine: whole files, the
// folder lock and the program's folder, all with non-ASCII paths; the
// interfaces' addresses.
#include "WindowsTestFolder.h"

#include <DataRanges.h>
#include <ErrorText.h>
#include <ExecutableFolder.h>
#include <FileState.h>
#include <FolderLock.h>
#include <FolderMutexName.h>
#include <NetworkInterfaces.h>
#include <SequentialFile.h>
#include <WideText.h>
#include <ShellFolder.h>
#include <WholeFile.h>
#include <persistence/ResumeFiles.h>

#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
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

// A save that fails on a full disk (wine_test.sh gives one in
// PACKFETCH_FULL_DISK) leaves no temporary file behind: it shares nothing,
// deletion included, while it is open.
TEST(FullDisk, AFailedSaveLeavesNoTemporary)
{
    const char* disk = std::getenv("PACKFETCH_FULL_DISK");
    if (disk == nullptr)
        GTEST_SKIP() << "no full disk given";
    const std::filesystem::path folder = PathFromUtf8(disk);
    std::error_code ec;
    EXPECT_EQ(SaveFile(Utf8FromPath(folder / "download.ses_state"), std::vector<char>(4 << 20, 'x'), ec), -3);
    EXPECT_EQ(ec.value(), ERROR_DISK_FULL) << ec.message();
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().u8string().find(u8"download.ses_state"), std::u8string::npos)
            << Utf8FromPath(entry.path());
}

// A payload's stamp tells apart writes 100 ns apart, as NTFS keeps them, and
// sees a write time set back: the change time moves with it, and a file
// renamed into the place of another has another identity.
TEST_F(WholeFiles, FileStatesSeeWhatSettingTimesBackHides)
{
    const std::string path = File("遊戲.zip");
    Write(path, "payload");
    const HANDLE file = CreateFileW(PathFromUtf8(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const auto at = [&](ULONGLONG steps) {
        const FILETIME time{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
        std::error_code ec;
        const FileState state = ReadFileState(path, ec);
        EXPECT_FALSE(ec) << ec.message();
        return state;
    };
    const ULONGLONG wholeSecond = 133'000'000'000'000'000ull; // in 2022
    const FileState first = at(wholeSecond);
    EXPECT_EQ(first.lastWrite, static_cast<std::int64_t>(wholeSecond));
    EXPECT_EQ(at(wholeSecond + 1).lastWrite - first.lastWrite, 1) << "100 ns steps";
    Sleep(20);
    const FileState setBack = at(wholeSecond);
    EXPECT_EQ(setBack.lastWrite, first.lastWrite);
    EXPECT_NE(setBack.statusChange, first.statusChange) << "setting the time back is a change too";
    CloseHandle(file);

    const std::string other = File("another.zip");
    Write(other, "payload");
    std::error_code ec;
    ASSERT_TRUE(MoveFileExW(PathFromUtf8(other).c_str(), PathFromUtf8(path).c_str(), MOVEFILE_REPLACE_EXISTING));
    const FileState replaced = ReadFileState(path, ec);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(replaced.size, first.size);
    EXPECT_NE(replaced.fileId, first.fileId) << "another file in its place";
}

// What stands where an installer file belongs, as the start sees it: a
// link (any reparse point) and a file with another name are told apart from a
// file of the folder's own, and never followed.
TEST_F(WholeFiles, PathEntriesTellLinksAndOtherNamesFromOwnFiles)
{
    const std::string own = File("安裝檔.bin");
    Write(own, "content");
    std::error_code ec;
    EXPECT_EQ(ReadPathEntry(own, ec).kind, PathKind::RegularFile);
    EXPECT_EQ(ReadPathEntry(own, ec).names, 1u);
    EXPECT_EQ(ReadPathEntry(File("missing"), ec).kind, PathKind::Missing);
    EXPECT_EQ(ReadPathEntry(File("missing\\file"), ec).kind, PathKind::Missing);
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(ReadPathEntry(Utf8FromPath(m_folder), ec).kind, PathKind::Folder);

    const std::string other = File("另一個名字.bin");
    ASSERT_TRUE(CreateHardLinkW(Widen(other).c_str(), Widen(own).c_str(), nullptr));
    EXPECT_EQ(ReadPathEntry(own, ec).names, 2u);

    // Wine 8 says it made the link and makes none.
    const std::string link = File("連結.bin");
    if (!CreateSymbolicLinkW(Widen(link).c_str(), Widen(own).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        || GetFileAttributesW(Widen(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic links";
    EXPECT_EQ(ReadPathEntry(link, ec).kind, PathKind::Link);
    std::error_code readError;
    const SequentialFile followed(link, readError);
    EXPECT_FALSE(followed.Opened()) << "a check reads no file through a link";
}

// A file holds data from end to end unless it is sparse; DataRanges then
// says where.
TEST_F(WholeFiles, DataRangesOfAPlainFileAreTheWholeFile)
{
    const std::string file = File("資料.bin");
    Write(file, std::string(100000, 'x'));
    std::error_code ec;
    const std::vector<ByteRange> ranges = DataRanges(file, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges.front().begin, 0);
    EXPECT_EQ(ranges.front().end, 100000);
}

using FolderLocks = WindowsTestFolder;

// One folder, however it is written, is locked by one holder at a time.
TEST_F(FolderLocks, TheSecondHolderOfAFolderIsTurnedAway)
{
    const std::string folder = File("下載");
    {
        const FolderLock first(folder);
        ASSERT_TRUE(first.Held()) << first.Failure().message();
        std::string otherSpelling = folder + "\\";
        std::transform(otherSpelling.begin(), otherSpelling.end(), otherSpelling.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
        EXPECT_TRUE(FolderLock(otherSpelling).InUse());
        EXPECT_TRUE(FolderLock(File("other")).Held());
    }
    EXPECT_TRUE(FolderLock(folder).Held()) << "released with its holder";
}

// A copy run as administrator, or by another user, made the folder's mutex
// with rights this one lacks (here a mutex no one may open): the folder is
// theirs, never shared.
TEST_F(FolderLocks, AFolderWhoseLockMayNotBeOpenedIsBusy)
{
    const std::string folder = File("下載");
    std::filesystem::create_directories(PathFromUtf8(folder));
    SECURITY_DESCRIPTOR nobody;
    ASSERT_TRUE(InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION));
    ACL noAccess;
    ASSERT_TRUE(InitializeAcl(&noAccess, sizeof noAccess, ACL_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&nobody, TRUE, &noAccess, FALSE));
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &nobody, FALSE};
    const HANDLE held = CreateMutexW(&attributes, TRUE, FolderMutexName(folder).c_str());
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(FolderLock(folder).InUse());
    CloseHandle(held);
}

// The folder chooser gives a folder only for items on a file system.
TEST_F(WholeFiles, OnlyShellItemsOnAFileSystemGiveAFolder)
{
    PIDLIST_ABSOLUTE item = nullptr;
    ASSERT_EQ(SHParseDisplayName(m_folder.c_str(), nullptr, &item, 0, nullptr), S_OK);
    EXPECT_EQ(FileSystemFolder(item), Utf8FromPath(m_folder));
    CoTaskMemFree(item);
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &item), S_OK); // "This PC"
    EXPECT_EQ(FileSystemFolder(item), std::nullopt);
    CoTaskMemFree(item);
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

// The uplink guard takes the networks of these addresses for the player's
// own: loopback's comes with its prefix.
TEST(NetworkInterfaces, ListLoopbackWithItsPrefix)
{
    const std::vector<InterfaceAddress> addresses = InterfaceAddresses();
    EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(), [](const InterfaceAddress& own) {
        return own.address == "127.0.0.1" && own.prefixLength == 8;
    }));
}

} // namespace

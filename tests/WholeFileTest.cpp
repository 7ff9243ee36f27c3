/*
 * Checks reading and replacing whole files on a real file system, and clearing away the
 * temporaries of an interrupted write. Loading and saving both return 0 on success or a negative
 * number for the kind of failure, with the reason in the error code. Each test works in its own
 * temporary folder, so counting the folder's entries shows whether a save left something behind.
 */
#include "support/TempDir.h"

#include <WholeFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(LoadFile, ReadsWholeFilesUpToTheLimit)
{
    TempDir dir;
    // The last case is exactly as long as the limit allows; one byte more is refused in the next
    // test.
    const std::pair<const char*, std::string> cases[] = {
        {"small", "d4:spam4:eggse"},
        {"empty", ""},
        {"at-limit", std::string(kLoadFileLimit, 'x')},
    };
    for (const auto& [name, content] : cases) {
        WriteFile(dir / name, content);
        // Buffer and error code start with leftovers, so the checks below prove that a successful
        // load replaces the one and clears the other, for an empty file too.
        std::vector<char> buffer{'o', 'l', 'd'};
        std::error_code ec = std::make_error_code(std::errc::io_error);
        EXPECT_EQ(load_file(dir / name, buffer, ec), 0) << name;
        EXPECT_FALSE(ec) << name;
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content) << name;
    }
}

TEST(LoadFile, ReportsEachFailure)
{
    TempDir dir;
    WriteFile(dir / "too-large", std::string(kLoadFileLimit + 1, 'x'));
    std::filesystem::create_directory(dir / "folder");
    // Neither opening a FIFO without a writer nor a link may be followed.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    // The link's target is an ordinary readable file, so only the link itself can be the reason
    // for the refusal.
    WriteFile(dir / "file", "d1:xi1ee");
    std::filesystem::create_symlink(dir / "file", dir / "link");

    // The result tells the kind of failure: -1 not opened or not a regular file, -2 over the
    // limit, -3 fewer bytes than the size promised.
    const struct {
        std::string path;
        int result;
        std::string message;
    } cases[] = {
        {dir / "missing", -1, "No such file or directory"},
        {dir / "too-large", -2, "metadata too large"},
        {dir / "folder", -1, "not a regular file"},
        {dir / "fifo", -1, "not a regular file"},
        {dir / "link", -1, "not a regular file"},
        {"/dev/null", -1, "not a regular file"},
        // A regular file that gives fewer bytes than its size: sysfs reports
        // 4096 for every attribute. The start must not take such a read as a
        // whole file.
        {"/sys/kernel/uevent_seqnum", -3, "the file ended before its size"},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer;
        std::error_code ec;
        EXPECT_EQ(load_file(c.path, buffer, ec), c.result) << c.path;
        EXPECT_EQ(ec.message(), c.message) << c.path;
    }
}

// A first start finds no state files, nor perhaps the save folder itself.
TEST(LoadFile, TellsAMissingFileFromOtherFailures)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // All three give -1, so a caller needs the error code to tell a first start from a real
    // failure.
    const struct {
        std::string path;
        bool missing;
    } cases[] = {
        {dir / "missing", true},
        {dir / "no folder/missing", true},
        {dir / "folder", false},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer;
        std::error_code ec;
        EXPECT_EQ(load_file(c.path, buffer, ec), -1) << c.path;
        EXPECT_EQ(IsMissingFile(ec), c.missing) << c.path;
    }
}

TEST(SaveFile, ReplacesTheWholeFileAndLeavesNothingElse)
{
    TempDir dir;
    const std::string target = dir / "download.ses_state";
    // The old content is longer than the new two bytes: writing over it without shortening the
    // file would leave its tail.
    WriteFile(target, "a much longer old content that must not survive");

    std::error_code ec;
    EXPECT_EQ(SaveFile(target, {'d', 'e'}, ec), 0);
    EXPECT_FALSE(ec);
    EXPECT_EQ(ReadFile(target), "de");
    // One entry, the target itself: no temporary stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

// A new file is an ordinary file of the user's (0666 less the umask), not a
// private temporary one; a replaced file keeps the mode it was given.
TEST(SaveFile, GivesNewFilesTheUsualModeAndKeepsAnExistingOne)
{
    TempDir dir;
    // The umask belongs to the whole process, so it is fixed for the saves and put back
    // afterwards. With 022, 0666 becomes 0644.
    const mode_t previousMask = ::umask(022);
    std::error_code ec;
    EXPECT_EQ(SaveFile(dir / "new", {'x'}, ec), 0);
    WriteFile(dir / "kept", "old");
    // 0640 differs from the 0644 a new file gets, so the check below can tell a kept mode from a
    // fresh one.
    fs::permissions(dir / "kept", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(SaveFile(dir / "kept", {'x'}, ec), 0);
    ::umask(previousMask);

    EXPECT_EQ(fs::status(dir / "new").permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(dir / "kept").permissions(), fs::perms(0640));
}

TEST(SaveFile, FailsWithTheSystemsReasonWithoutTouchingTheTargetOrLeavingATemporary)
{
    TempDir dir;
    // The child keeps the folder from being empty and shows afterwards that its content was left
    // alone.
    fs::create_directories(dir / "occupied/child");

    std::error_code ec;
    EXPECT_EQ(SaveFile(dir / "missing-folder/file", {'x'}, ec), -1);
    EXPECT_EQ(ec.message(), "No such file or directory");
    // The missing folder gave -1; here the writing can succeed and the replacing fails, which
    // gives -3. The single entry counted below shows that the temporary was removed after that
    // failure.
    EXPECT_EQ(SaveFile(dir / "occupied", {'x'}, ec), -3) << "a folder in the way cannot be replaced";
    EXPECT_EQ(ec.message(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(dir / "occupied/child"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

// What a killed writer left of a file goes; nothing else does.
TEST(RemoveLeftTemporaries, RemovesOnlyTheWritersTemporariesOfThatFile)
{
    TempDir dir;
    // A temporary's name is the file's own name, a dot and six letters or digits.
    const std::vector<std::string> left = {"x.resume.a1B2c3", "x.resume.ZZZZZZ"};
    // Each name misses that pattern in one way: no suffix, four characters, seven, a hyphen among
    // the six, or another file's name in front.
    const std::vector<std::string> kept = {"x.resume",        "x.resume.part", "x.resume.a1B2c3d", "x.resume.a1-2c3",
                                           "y.resume.a1B2c3", "x.zip"};
    for (const auto& names : {left, kept})
        for (const std::string& name : names)
            WriteFile(dir / name, "");
    RemoveLeftTemporaries(dir / "x.resume");
    for (const std::string& name : left)
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir / name)) << name;
}

} // namespace

#include "support/TempDir.h"

#include <WholeFile.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(LoadFile, ReadsWholeFilesUpToTheLimit)
{
    TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"small", "d4:spam4:eggse"},
        {"empty", ""},
        {"at-limit", std::string(kLoadFileLimit, 'x')},
    };
    for (const auto& [name, content] : cases) {
        WriteFile(dir / name, content);
        std::vector<char> buffer{'o', 'l', 'd'};
        lt::error_code ec = lt::errors::invalid_bencoding;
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

    const struct {
        std::string path;
        int result;
        std::string message;
    } cases[] = {
        {dir / "missing", -1, "No such file or directory"},
        {dir / "too-large", -2, "metadata too large"},
        {dir / "folder", -3, "Is a directory"},
    };
    for (const auto& c : cases) {
        std::vector<char> buffer;
        lt::error_code ec;
        EXPECT_EQ(load_file(c.path, buffer, ec), c.result) << c.path;
        EXPECT_EQ(ec.message(), c.message) << c.path;
    }
}

TEST(SaveFile, ReplacesTheWholeFileAndLeavesNothingElse)
{
    TempDir dir;
    const std::string target = dir / "download.ses_state";
    WriteFile(target, "a much longer old content that must not survive");

    EXPECT_EQ(SaveFile(target, {'d', 'e'}), 0);
    EXPECT_EQ(ReadFile(target), "de");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveFile, FailsWithoutTouchingTheTargetOrLeavingATemporary)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "occupied/child");

    EXPECT_EQ(SaveFile(dir / "missing-folder/file", {'x'}), -1);
    EXPECT_EQ(SaveFile(dir / "occupied", {'x'}), -3) << "a folder in the way cannot be replaced";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "occupied/child"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

} // namespace

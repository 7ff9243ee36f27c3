/*
 * Feeds argument lists to ParseCommandLine and checks the CommandLine it returns. Most inputs sit
 * in one table of expected results, which a single loop compares field by field; help and version
 * are checked separately, since the table has no column for them.
 */
#include <CommandLine.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<const char*> arguments;
    std::optional<std::string> savePath;
    bool headless;
    std::string error; // the start of the message, empty when none
    // Both limits default to nullopt, so rows that leave them out expect no limit to be set. That
    // differs from an explicit 0, as in "--download-limit=0".
    std::optional<int> uploadLimit = std::nullopt;
    std::optional<int> downloadLimit = std::nullopt;
};

CommandLine Parse(const std::vector<const char*>& arguments)
{
    // The parser expects the program name first and does not report it as a stray argument, so a
    // row lists only what follows it.
    std::vector<std::string> line{"packfetch"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return ParseCommandLine(line);
}

TEST(ParseCommandLine, ReadsTheOptionsAndRefusesWhatIsWrong)
{
    // A value starting with a dash is refused as a separate argument but accepted after "=", where
    // a relative folder becomes absolute. Several options besides --headless also expect headless
    // to be true.
    const Case cases[] = {
        {{}, std::nullopt, false, ""},
        {{"--save-path", "/srv/遊戲 下載"}, "/srv/遊戲 下載", false, ""},
        {{"--save-path=/srv/games", "--headless"}, "/srv/games", true, ""},
        {{"--save-path=-odd name"}, (std::filesystem::current_path() / "-odd name").string(), false, ""},
        {{"--verbose"}, std::nullopt, true, ""},
        {{"--open-folder", "--quit-when-done"}, std::nullopt, true, ""},
        {{"--save-path", "--verbose"}, std::nullopt, false, "--save-path needs a folder"},
        {{"--save-path"}, std::nullopt, false, "--save-path needs a folder"},
        {{"--save-path="}, std::nullopt, false, "--save-path needs a folder"},
        {{"--no-such-option"}, std::nullopt, false, "unknown option '--no-such-option'"},
        {{"-platform", "offscreen"}, std::nullopt, false, "unknown option '-p'"},
        {{"stray"}, std::nullopt, false, "unexpected argument 'stray'"},
        {{"--verbose=yes"}, std::nullopt, false, "unexpected value after '--verbose'"},
        {{"--", "--headless"}, std::nullopt, false, "unexpected argument '--headless'"},
        {{"--upload-limit", "50", "--download-limit=0"}, std::nullopt, true, "", 50, 0},
        {{"--download-limit", "1200"}, std::nullopt, true, "", std::nullopt, 1200},
        {{"--upload-limit", "--verbose"}, std::nullopt, false, "--upload-limit needs a whole number"},
        {{"--download-limit=5k"}, std::nullopt, false, "--download-limit needs a whole number"},
        {{"--upload-limit=-1"}, std::nullopt, false, "--upload-limit needs a whole number"},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.arguments);
        // Calling front() on an empty vector is undefined, and the first row has no arguments.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.savePath, c.savePath) << shown;
        EXPECT_EQ(line.headless, c.headless) << shown;
        EXPECT_EQ(line.uploadLimit, c.uploadLimit) << shown;
        EXPECT_EQ(line.downloadLimit, c.downloadLimit) << shown;
        // Every string starts with "", so the prefix test alone would let an unexpected error pass
        // in a row expecting none; comparing the two empty() results catches it.
        EXPECT_TRUE(line.error.starts_with(c.error) && line.error.empty() == c.error.empty())
            << shown << ": " << line.error;
    }
}

TEST(ParseCommandLine, HelpAndVersion)
{
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--version"}).version);
}

} // namespace

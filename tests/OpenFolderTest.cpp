#include "support/TempDir.h"

#include <OpenFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The browser's start is what the user sees fail: without one on the PATH,
// the caller learns why instead of nothing happening.
TEST(OpenFolder, ABrowserThatCannotStartIsReported)
{
    TempDir emptyBin;
    const char* const path = std::getenv("PATH");
    const std::string kept = path != nullptr ? path : "";
    ASSERT_EQ(setenv("PATH", emptyBin.Path().c_str(), 1), 0);
    const std::error_code failure = OpenFolderInFileBrowser(emptyBin.Path().string());
    setenv("PATH", kept.c_str(), 1);
    EXPECT_EQ(failure, std::errc::no_such_file_or_directory) << failure.message();
}

} // namespace

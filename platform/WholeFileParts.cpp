/*
 * Supplies the error codes and temporary names that whole-file reading and writing share. Each
 * public error function wraps one enum value in a std::error_code, whose category supplies the
 * text. TemporaryNameBeside makes names and RemoveLeftTemporaries recognises them by the same
 * suffix length and character set, so a change to either constant also changes which leftovers are
 * found.
 */
#include "WholeFileParts.h"
#include "WholeFile.h"
#include "Utf8Path.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>

namespace {

// Starts at 1 because an error_code with value 0 tests as no error.
enum class WholeFileError { TooLarge = 1, NotARegularFile, ShortRead };

// The errors of our own; the first worded as libtorrent words the same refusal.
class WholeFileCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "whole file"; }
    std::string message(int error) const override
    {
        switch (static_cast<WholeFileError>(error)) {
        case WholeFileError::TooLarge: return "metadata too large";
        case WholeFileError::NotARegularFile: return "not a regular file";
        case WholeFileError::ShortRead: return "the file ended before its size";
        }
        return "unknown error";
    }
};

std::error_code MakeError(WholeFileError error)
{
    // Categories compare by address, so one shared instance is needed for equal errors to compare
    // equal.
    static const WholeFileCategory category;
    return {static_cast<int>(error), category};
}

constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::string_view kSuffixCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsSuffixCharacter(char c)
{
    return kSuffixCharacters.find(c) != std::string_view::npos;
}

} // namespace

std::error_code FileTooLarge()
{
    return MakeError(WholeFileError::TooLarge);
}

std::error_code NotARegularFile()
{
    return MakeError(WholeFileError::NotARegularFile);
}

std::error_code ShortRead()
{
    return MakeError(WholeFileError::ShortRead);
}

std::string TemporaryNameBeside(const std::string& filename)
{
    static std::mt19937 random{std::random_device{}()};
    // Both bounds are inclusive, hence the size less one: 0 to 61 for 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, kSuffixCharacters.size() - 1);
    std::string temporary = filename + ".";
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i)
        temporary += kSuffixCharacters[pick(random)];
    return temporary;
}

void RemoveLeftTemporaries(const std::string& filename)
{
    const std::filesystem::path target = PathFromUtf8(filename);
    const std::string prefix = Utf8FromPath(target.filename()) + ".";
    std::error_code ec;
    // A folder that cannot be opened gives an end iterator, so nothing is removed and no error is
    // reported.
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec)) {
        const std::string name = Utf8FromPath(entry.path().filename());
        // The length test comes first, so the suffix range below is exactly six characters. For
        // "a.dat" the prefix has 6, so "a.dat.x7Kq2Z" (12) matches and "a.dat.torrent" (13) does
        // not.
        if (name.size() == prefix.size() + kTemporarySuffixLength && name.starts_with(prefix)
            && std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), IsSuffixCharacter))
            std::filesystem::remove(entry.path(), ec);
    }
}

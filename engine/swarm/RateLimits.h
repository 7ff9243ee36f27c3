#pragma once

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

// The session-wide speed limits the user chose, in bytes per second; 0 is no
// limit.
struct RateLimits {
    int upload = 0;
    int download = 0;

    bool operator==(const RateLimits&) const = default;
};

// The user tells limits in kB/s of 1000 bytes, as the status line counts
// sizes: in the window's menu, the settings file and the terminal's options.
inline constexpr int kBytesPerKilobyte = 1000;

// A limit written in kB/s: a whole number, 0 for none; nothing when `text` is
// not one. A number too large for an int is the largest there is.
inline std::optional<int> ParseKilobytes(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (last != end || text.empty() || text.front() == '-')
        return std::nullopt;
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<int>::max();
    return error == std::errc() ? std::optional(value) : std::nullopt;
}

// `kilobytes` kB/s in bytes per second, at most what an int holds.
inline int BytesPerSecondFromKilobytes(int kilobytes)
{
    constexpr int kLargest = std::numeric_limits<int>::max() / kBytesPerKilobyte;
    return kilobytes > kLargest ? std::numeric_limits<int>::max() : kilobytes * kBytesPerKilobyte;
}

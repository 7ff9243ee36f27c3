/*
 * Builds the number and time texts of the status line and fills them into patterns. FormatSize
 * scales a value and lets FormatFixed print it into a slot of the shared ring, then appends the
 * unit to that same slot. FormatDuration and FillIn return strings of their own and leave the ring
 * alone.
 */
#include "Formatters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr std::size_t kRingSize = 20;
constexpr int kSlotLength = 20;

} // namespace

std::string& FormatFixed(float value, int width, int precision)
{
    static std::array<std::string, kRingSize> ring;
    static std::size_t next = 0;

    std::string& slot = ring[next];
    next = (next + 1) % kRingSize;

    // std::to_chars, unlike printf, ignores the C locale, which a desktop
    // session sets to one with a decimal comma in many languages.
    char digits[64];
    const auto printed = std::to_chars(std::begin(digits), std::end(digits), static_cast<double>(value),
                                       std::chars_format::fixed, precision);
    // If the digits do not fit the buffer, the number counts as empty and the slot holds only
    // padding.
    const std::string_view number(digits, printed.ec == std::errc{} ? printed.ptr - digits : 0);
    slot.assign(static_cast<std::size_t>(std::max(width - static_cast<int>(number.size()), 0)), ' ');
    slot.append(number);
    // The cut keeps the leading characters, so padding on the left survives and surplus decimals
    // go; a width above 20 still yields at most 20.
    slot.resize(std::min(slot.size(), static_cast<std::size_t>(std::clamp(width, 0, kSlotLength))));
    return slot;
}

std::string& FormatSize(float value)
{
    for (const char* suffix : {"kB", "MB", "GB", "TB"}) {
        value = static_cast<float>(static_cast<double>(value) / 1000.0);
        // The division comes before the test, so kB is the smallest unit: 5,050,000 becomes 5050,
        // then 5.05, and reads "5.05MB".
        if (std::fabs(value) < 1000.0f)
            return FormatFixed(value, 4, 3).append(suffix);
    }
    value = static_cast<float>(static_cast<double>(value) / 1000.0);
    return FormatFixed(value, 4, 3).append("PB");
}

std::string FormatDuration(std::int32_t seconds)
{
    const std::int32_t hours = seconds / 3600;
    const std::int32_t rest = seconds - hours * 3600;
    const std::int32_t minutes = rest / 60;
    const std::int32_t secs = rest - minutes * 60;

    std::string text;
    if (hours > 0)
        text += std::to_string(hours) + ":";
    // A zero minutes field is written only after an hour, to keep the positions readable: 7205
    // gives "2:00:5", but 5 gives "5".
    if (minutes > 0)
        text += std::to_string(minutes) + ":";
    else if (hours > 0)
        text += "00:";
    text += secs > 0 ? std::to_string(secs) : "00";
    return text;
}

std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    constexpr std::string_view kSlot = "{}";
    std::string text;
    std::size_t from = 0;
    for (const std::string_view value : values) {
        const std::size_t slot = pattern.find(kSlot, from);
        // Surplus values are dropped; with too few, the remaining "{}" stay in the text.
        if (slot == std::string_view::npos)
            break;
        text.append(pattern.substr(from, slot - from)).append(value);
        from = slot + kSlot.size();
    }
    return text.append(pattern.substr(from));
}

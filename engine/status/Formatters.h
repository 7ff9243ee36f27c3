#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The number formatters of the status line. FormatFixed and FormatSize write
// into a ring of 20 strings shared by the whole process, so a result stays
// valid until 20 further calls have reused its slot. Window thread only.

// `value` printed as "%*.*f" prints it in the "C" locale, then cut (not
// rounded) to at most `width` characters: FormatFixed(12.345f, 4, 3) is
// "12.3", FormatFixed(123.456f, 4, 3) "123.". The decimal point is always ".".
std::string& FormatFixed(float value, int width, int precision);

// A byte count or rate in decimal units with a four-character number:
// "0.00kB", "123.kB", "1.00MB", "5.05GB". There is no unit for plain bytes.
std::string& FormatSize(float value);

// Seconds as h:m:s without leading zeros, a zero field written "00":
// 3605 gives "1:00:5", 65 gives "1:5", 0 and negative values give "00".
std::string FormatDuration(std::int32_t seconds);

// `pattern` with each "{}" replaced in order by the next of `values`; a "{}"
// inside a value stays as it is. FillIn("[{}] {}%", {"a", "5"}) is "[a] 5%".
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

/*
 * Compares formatter output with exact strings, mostly from tables whose failing row prints its
 * input; two tests also depend on the process-wide C locale and on the result slots that
 * FormatSize reuses.
 */
#include <status/Formatters.h>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct FixedCase {
    float value;
    int width;
    int precision;
    const char* expected;
};

TEST(FormatFixed, CutsToWidthWithoutRounding)
{
    // Width counts characters: 12.345 loses its last two digits, 123.456 ends at its point, and
    // the shorter 2.0 is padded on the left.
    const FixedCase cases[] = {
        {12.345f, 4, 3, "12.3"},
        {123.456f, 4, 3, "123."},
        {1.5f, 4, 3, "1.50"},
        {0.0f, 4, 3, "0.00"},
        {2.0f, 8, 1, "     2.0"},
        {-3.25f, 5, 2, "-3.25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.width, c.precision), c.expected) << c.value;
}

// The window's toolkit applies the user's locale to the C library; a German or
// French one must not turn the status line's "1.23MB" into "1,23MB".
TEST(FormatFixed, KeepsTheDecimalPointUnderALocaleWithADecimalComma)
{
    // Copied, because a later setlocale call may overwrite the string it returned.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "scripts/install-deps.sh generates de_DE.UTF-8";
    const std::string fixed = FormatFixed(12.345f, 4, 3);
    const std::string size = FormatSize(5051431151.0f);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(fixed, "12.3");
    EXPECT_EQ(size, "5.05GB");
}

TEST(FormatSize, DecimalUnitsWithAFourCharacterNumber)
{
    // kB is the smallest unit, so 999 is 0.999 cut to 0.99. 999999499 stays in MB although its
    // number rounds up to 1000 before the cut.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.00kB"},
        {999.0f, "0.99kB"},
        {1000.0f, "1.00kB"},
        {123456.0f, "123.kB"},
        {999999.0f, "999.kB"},
        {999999499.0f, "1000MB"},
        {1e9f, "1.00GB"},
        {5051431151.0f, "5.05GB"},
        {2.5e12f, "2.50TB"},
        {7.0e15f, "7.00PB"},
        {-2000.0f, "-2.0kB"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(FormatSize(value), expected) << value;
}

TEST(FormatSize, TwentyFirstCallReusesTheFirstSlot)
{
    // Held as a reference so that it shows the slot being overwritten: calls 2 to 20 leave it
    // alone, call 21 puts 5.00MB there.
    const std::string& first = FormatSize(1000.0f);
    EXPECT_EQ(first, "1.00kB");
    for (int i = 0; i < 19; ++i)
        FormatSize(2000.0f);
    EXPECT_EQ(first, "1.00kB") << "the 20th call must not touch the 1st result";
    FormatSize(5e6f);
    EXPECT_EQ(first, "5.00MB");
}

TEST(FormatDuration, HoursMinutesSecondsWithoutLeadingZeros)
{
    // A part that is zero prints as 00, others unpadded: 3605 gives 1:00:5. Negative counts give
    // 00, and hours run past 24.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00"},     {59, "59"},         {60, "1:00"},         {65, "1:5"},         {3000, "50:00"},
        {3600, "1:00:00"}, {3605, "1:00:5"}, {3661, "1:1:1"}, {25 * 3600 + 61, "25:1:1"}, {-5, "00"},
        {-3700, "00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(FormatDuration(seconds), expected) << seconds;
}

TEST(FillIn, FillsTheSlotsInOrderAndLeavesValuesAlone)
{
    EXPECT_EQ(FillIn("[{}] {}%", {"a", "5"}), "[a] 5%");
    EXPECT_EQ(FillIn("{}{}", {"{}", "x"}), "{}x") << "a slot inside a value is not filled";
    // A slot without a value stays as it is; a value without a slot is dropped.
    EXPECT_EQ(FillIn("{} and {}", {"one"}), "one and {}");
    EXPECT_EQ(FillIn("none", {"unused"}), "none");
}

} // namespace

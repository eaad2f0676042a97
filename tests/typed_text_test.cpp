/*
 * Checks how typed text becomes integers, decimals, image sizes, frame ranges and frame rates, and
 * what is said when it is refused. The plain readers, readInteger and readDecimal, refuse with an
 * empty optional, while the option readers throw a UsageError. usageMessage turns that throw into
 * a string the tests can compare. Tables drive most of the checks: a row with a value must be read
 * to it, and a row without one must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "standin/core/typed_text.h"
#include "standin/core/usage_error.h"

using standin::FrameSpan;
using standin::ImageSize;

TEST(TypedText, IntegersAreTheWholeTextWithAtMostOneSign)
{
    // The rows sit on both sides of the 32-bit limits: 2147483647 is read and 2147483648 is not,
    // while -2147483648 still fits. Leading zeros do not mean octal, so 007 is 7.
    const struct {
        const char *text;
        std::optional<int32_t> value;
    } rows[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"++5", std::nullopt},
        {"--5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"\t5", std::nullopt},
        {"5x", std::nullopt},
        {"0x10", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const auto &row : rows) {
        // The quotes make empty text and stray spaces visible in a failure.
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        // Comparing optionals checks both the value and whether there is one.
        EXPECT_EQ(standin::readInteger(row.text), row.value);
    }
}

TEST(TypedText, DecimalsAreFiniteAndTheWholeText)
{
    // 1e999 is too large for a double and must be refused rather than become infinity. A decimal
    // comma is refused as well, as is an exponent without digits.
    const struct {
        const char *text;
        std::optional<double> value;
    } rows[] = {
        {"2", 2.0},
        {"+2.5", 2.5},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"+.5", 0.5},
        {"1.5e3", 1500.0},
        {"1E-2", 0.01},
        {"29.97", 29.97},
        {"1e999", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x1p3", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-2", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"2,5", std::nullopt},
        {"1e", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        // Exact equality works because the reader must give the same nearest double as the
        // compiler does for the literal, even for 0.01.
        EXPECT_EQ(standin::readDecimal(row.text), row.value);
    }
}

// The message of the UsageError the call throws, or "" when it throws none.
template <typename Read>
std::string usageMessage(Read read)
{
    // Only UsageError is caught; another exception passes through and fails the test. A call that
    // wrongly succeeds gives "", which differs from the messages expected.
    try {
        read();
    } catch (const standin::UsageError &e) {
        return e.what();
    }
    return "";
}

TEST(TypedText, SizesAreDigitsOnEitherSideOfAnX)
{
    const std::string expected = ": expected WIDTHxHEIGHT, each 1 to 65535";
    // 0x10 is not hexadecimal here but a width of 0 and a height of 10, refused because both sides
    // start at 1. Signs are refused too, though readInteger takes them.
    const struct {
        const char *text;
        std::optional<ImageSize> size;
    } rows[] = {
        {"640x480", ImageSize{640, 480}},
        {"1X1", ImageSize{1, 1}},
        {"65535x65535", ImageSize{65535, 65535}},
        {"0640x0480", ImageSize{640, 480}},
        {"0x10", std::nullopt},
        {"10x0", std::nullopt},
        {"65536x1", std::nullopt},
        {"1x99999999999", std::nullopt},
        {"+5x5", std::nullopt},
        {"-5x5", std::nullopt},
        {"5x 5", std::nullopt},
        {"640", std::nullopt},
        {"640x", std::nullopt},
        {"x480", std::nullopt},
        {"6x4x2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        if (row.size) {
            const ImageSize got = standin::readSizeOption(row.text);
            EXPECT_EQ(got.width, row.size->width);
            EXPECT_EQ(got.height, row.size->height);
        } else {
            EXPECT_EQ(usageMessage([&] { standin::readSizeOption(row.text); }),
                      std::string("--size ") + row.text + expected);
        }
    }
}

TEST(TypedText, FrameRangesAreOneOrTwoIntegersInRisingOrder)
{
    const std::string notRange = ": expected FIRST-LAST or one frame number, as 32-bit integers";
    const std::string falling = ": the last frame comes before the first";
    // The hyphen is both separator and sign. In -20--10 the first belongs to -20, the second
    // separates and the third belongs to -10. So 1--5 is a proper pair, 1 and -5, refused for its
    // order and not its form, while 1-2-3 leaves no integer after the separator. The error pointer
    // is null where a span is expected, and is followed only where there is none.
    const struct {
        const char *text;
        std::optional<FrameSpan> span;
        const std::string *error;
    } rows[] = {
        {"0-0", FrameSpan{0, 0}, nullptr},
        {"7", FrameSpan{7, 7}, nullptr},
        {"-7", FrameSpan{-7, -7}, nullptr},
        {"1-240", FrameSpan{1, 240}, nullptr},
        {"-3-5", FrameSpan{-3, 5}, nullptr},
        {"-20--10", FrameSpan{-20, -10}, nullptr},
        {"-2147483648-2147483647", FrameSpan{INT32_MIN, INT32_MAX}, nullptr},
        {"5-2", std::nullopt, &falling},
        {"1--5", std::nullopt, &falling},
        {"1-x", std::nullopt, &notRange},
        {"0-2147483648", std::nullopt, &notRange},
        {"1-", std::nullopt, &notRange},
        {"-", std::nullopt, &notRange},
        {"", std::nullopt, &notRange},
        {" 1-2", std::nullopt, &notRange},
        {"1- 2", std::nullopt, &notRange},
        {"1-2-3", std::nullopt, &notRange},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        if (row.span) {
            const FrameSpan got = standin::readFramesOption(row.text);
            EXPECT_EQ(got.first, row.span->first);
            EXPECT_EQ(got.last, row.span->last);
        } else {
            EXPECT_EQ(usageMessage([&] { standin::readFramesOption(row.text); }),
                      std::string("--frames ") + row.text + *row.error);
        }
    }
}

TEST(TypedText, FrameNumbersAndFpsNameTheirOption)
{
    // The option's name is passed in and opens the message, so one reader can serve several
    // options.
    EXPECT_EQ(standin::readFrameNumberOption("--sequence-start", "-12"), -12);
    EXPECT_EQ(usageMessage([] { standin::readFrameNumberOption("--sequence-start", "1.5"); }),
              "--sequence-start 1.5: expected a frame number, as a 32-bit integer");

    EXPECT_EQ(standin::readFpsOption("29.97"), 29.97);
    // Text that is no number and numbers that are not above 0 share one message. Negative zero
    // equals zero, so -0 is refused with them.
    for (const char *bad : {"0", "-1", "-0", "abc", "1e999", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(usageMessage([&] { standin::readFpsOption(bad); }),
                  std::string("--fps ") + bad + ": expected a number above 0");
    }
}

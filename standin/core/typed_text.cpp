/*
 * Turns typed text into numbers, sizes and frame ranges, refusing text that is not used up to its
 * last character. readInteger and readDecimal report failure as an empty optional; the option
 * readers build on them, add their own range checks and throw the UsageError that optionError
 * words. None of them trims blanks, so a caller that allows spaces has to call withoutSpacesAround
 * first.
 */
#include "standin/core/typed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "standin/core/usage_error.h"

namespace standin {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Refuses the signs readInteger would take, so "+640x480" is no size. Empty text needs its own
// test, since all_of accepts it.
bool allDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// from_chars takes no '+' and, after one, would take "-5": the sign is ours.
bool stripPlus(std::string_view &text)
{
    if (text.empty() || text.front() != '+')
        return true;
    text.remove_prefix(1);
    // The '.' is let through for decimals such as "+.5"; for an integer, from_chars then finds no
    // digit and fails.
    return !text.empty() && (isDigit(text.front()) || text.front() == '.');
}

UsageError optionError(std::string_view option, std::string_view text, std::string_view expected)
{
    return UsageError(std::string(option) + " " + std::string(text) + ": " + std::string(expected));
}

} // namespace

std::string_view withoutSpacesAround(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

std::optional<int32_t> readInteger(std::string_view text)
{
    if (!stripPlus(text))
        return std::nullopt;
    int32_t value = 0;
    const char *end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(text.data(), end, value);
    // A stop before end means trailing characters, as in "12a"; a value beyond 32 bits sets r.ec.
    if (text.empty() || r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> readDecimal(std::string_view text)
{
    if (!stripPlus(text))
        return std::nullopt;
    double value = 0;
    const char *end = text.data() + text.size();
    std::from_chars_result r = std::from_chars(text.data(), end, value, std::chars_format::general);
    // The general format also reads "inf" and "nan", which isfinite turns away.
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

ImageSize readSizeOption(std::string_view text)
{
    // "10x20x30" splits at the first x and leaves "20x30" as the height, which is not all digits.
    // Each refusal falls through to the one throw at the end.
    const size_t x = text.find_first_of("xX");
    if (x != std::string_view::npos) {
        const std::string_view w = text.substr(0, x), h = text.substr(x + 1);
        const std::optional<int32_t> width = allDigits(w) ? readInteger(w) : std::nullopt;
        const std::optional<int32_t> height = allDigits(h) ? readInteger(h) : std::nullopt;
        if (width && height && *width >= 1 && *height >= 1 && *width <= kMaxFrameSide &&
            *height <= kMaxFrameSide)
            return {*width, *height};
    }
    throw optionError("--size", text, "expected WIDTHxHEIGHT, each 1 to 65535");
}

FrameSpan readFramesOption(std::string_view text)
{
    // The separator is looked for after the first character, so that a
    // negative first frame keeps its sign.
    const size_t dash = text.empty() ? std::string_view::npos : text.find('-', 1);
    // "-3-5" splits at index 2 into -3 and 5, and "-3--1" into -3 and -1. "7" has no separator and
    // is both ends; "5-" leaves an empty last number and is refused.
    const std::optional<int32_t> first = readInteger(text.substr(0, dash));
    const std::optional<int32_t> last =
        dash == std::string_view::npos ? first : readInteger(text.substr(dash + 1));
    if (!first || !last)
        throw optionError("--frames", text,
                          "expected FIRST-LAST or one frame number, as 32-bit integers");
    if (*last < *first)
        throw optionError("--frames", text, "the last frame comes before the first");
    return {*first, *last};
}

int32_t readFrameNumberOption(std::string_view option, std::string_view text)
{
    if (std::optional<int32_t> number = readInteger(text))
        return *number;
    throw optionError(option, text, "expected a frame number, as a 32-bit integer");
}

double readFpsOption(std::string_view text)
{
    std::optional<double> fps = readDecimal(text);
    if (!fps || !(*fps > 0))
        throw optionError("--fps", text, "expected a number above 0");
    return *fps;
}

} // namespace standin

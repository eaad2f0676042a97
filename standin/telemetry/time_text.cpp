/*
 * Turns the text of a log's time cell into seconds and says whether they count from 1970 or from
 * some other start. A caller gets a unit from timeUnitNamed or unitOfColumnName and hands it to
 * readTime, which reads the cell with readIso8601, readNumber or both. Text that does not fit
 * gives nullopt. The functions share no state, so they can be called in any order.
 */
#include "standin/telemetry/time_text.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace standin {

std::optional<TimeUnit> timeUnitNamed(std::string_view name)
{
    if (name == "s" || name == "seconds")
        return TimeUnit::seconds;
    if (name == "ms" || name == "milliseconds")
        return TimeUnit::milliseconds;
    if (name == "iso8601")
        return TimeUnit::iso8601;
    if (name == "unix")
        return TimeUnit::unixSeconds;
    if (name == "unix_ms")
        return TimeUnit::unixMilliseconds;
    if (name == "auto")
        return TimeUnit::automatic;
    return std::nullopt;
}

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the last months of the year before, which puts the leap day at
    // a year's end. 2024-05-01 gives era 5, yoe 24, doy 61 and doe 8827, so the result is 730485 +
    // 8827 - 719468 = 19844 days.
    y -= m <= 2;
    // Division truncates towards zero, so a negative year is lowered by 399 first: year -1 falls
    // in era -1 with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool digits(std::string_view text, size_t at, size_t count, int &out)
{
    // Checked before a character is read, so callers may ask past the end of the text.
    if (at + count > text.size())
        return false;
    out = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            return false;
        out = out * 10 + (text[k] - '0');
    }
    return true;
}

} // namespace

std::optional<double> readNumber(std::string_view text, bool decimalComma)
{
    text = trimmed(text);
    // The limit keeps n inside the buffer below.
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    std::array<char, 64> buffer{};
    size_t n = 0;
    for (char c : text) {
        // "1,5" becomes "1.5"; in "1,2,3" the second point stops from_chars early and the text is
        // refused below.
        if (decimalComma && c == ',')
            c = '.';
        else if (decimalComma && c == '.')
            return std::nullopt; // a point where commas are the decimal mark
        buffer[n++] = c;
    }
    const char *first = buffer.data(), *last = buffer.data() + n;
    // from_chars does not accept a leading plus.
    if (*first == '+')
        ++first;
    // from_chars takes "inf", "nan" and hex only when asked; digits must lead
    if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '-' ||
                           *first == '.'))
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    // end must reach last, so "12abc" fails. "-inf" passes the check of the first character and is
    // caught by isfinite.
    if (error != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> readIso8601(std::string_view text)
{
    text = trimmed(text);
    int year, month, day, hour, minute, second;
    // The size test comes before single characters are indexed; 19 characters cover everything up
    // to the seconds.
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != ' ') || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    size_t at = 19;
    double fraction = 0;
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        double scale = 0.1;
        size_t from = ++at;
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
        }
        if (at == from)
            return std::nullopt;
    }
    int zone = 0; // minutes east of UTC
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
            ++at;
        } else if ((text[at] == '+' || text[at] == '-') && text.size() >= at + 3) {
            int zh, zm = 0;
            const int sign = text[at] == '-' ? -1 : 1;
            if (!digits(text, at + 1, 2, zh))
                return std::nullopt;
            size_t next = at + 3;
            if (next < text.size() && text[next] == ':')
                ++next;
            if (next < text.size()) {
                if (!digits(text, next, 2, zm))
                    return std::nullopt;
                next += 2;
            }
            // "+02:00", "+0200" and "+02" give 120, and "-03:30" gives -210.
            zone = sign * (zh * 60 + zm);
            at = next;
        }
    }
    if (at != text.size())
        return std::nullopt;
    const int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Clocks east of UTC are ahead of it, so the zone is taken off: 2024-05-01 12:00:00+02:00 is
    // 19844 * 86400 + 43200 - 7200 = 1714557600.
    const int64_t whole = days * 86400 + hour * 3600 + minute * 60 + second - zone * 60;
    return static_cast<double>(whole) + fraction;
}

std::optional<ReadTime> readTime(std::string_view text, TimeUnit unit, bool decimalComma)
{
    switch (unit) {
    case TimeUnit::iso8601: {
        auto t = readIso8601(text);
        return t ? std::optional<ReadTime>({*t, true}) : std::nullopt;
    }
    case TimeUnit::automatic: {
        if (auto t = readIso8601(text))
            return ReadTime{*t, true};
        auto n = readNumber(text, decimalComma);
        if (!n)
            return std::nullopt;
        // A number past 1e11 is a Unix time in milliseconds (from 1973 on),
        // past 1e8 one in seconds; anything smaller counts from the log's start.
        if (std::abs(*n) >= 1e11)
            return ReadTime{*n / 1000, true};
        return ReadTime{*n, std::abs(*n) >= 1e8};
    }
    default:
        break;
    }
    auto n = readNumber(text, decimalComma);
    if (!n)
        return std::nullopt;
    switch (unit) {
    case TimeUnit::milliseconds:
        return ReadTime{*n / 1000, false};
    case TimeUnit::unixSeconds:
        return ReadTime{*n, true};
    case TimeUnit::unixMilliseconds:
        return ReadTime{*n / 1000, true};
    // Only seconds gets here, since automatic and iso8601 have returned above.
    default:
        return ReadTime{*n, false};
    }
}

// A name without a hint gives automatic, which leaves readTime to judge by the value. "Time (ms)"
// gives milliseconds but "params" does not, because a bare "ms" must be the whole name.
TimeUnit unitOfColumnName(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto endsWith = [&](std::string_view tail) {
        // The sizes are compared first because the subtraction would wrap for a name shorter than
        // the tail.
        return lower.size() >= tail.size() && lower.compare(lower.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith("_ms") || endsWith("(ms)") || endsWith("[ms]") || lower == "ms" ||
        endsWith("millis") || endsWith("milliseconds"))
        return TimeUnit::milliseconds;
    return TimeUnit::automatic;
}

} // namespace standin

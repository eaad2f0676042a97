// Times as logs write them: seconds, milliseconds, Unix times and ISO 8601
// dates, each read to seconds.
#ifndef STANDIN_TELEMETRY_TIME_TEXT_H
#define STANDIN_TELEMETRY_TIME_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace standin {

enum class TimeUnit {
    automatic, // ISO 8601 when it looks like a date, else seconds (Unix seconds when large)
    seconds,
    milliseconds,
    iso8601,
    unixSeconds,
    unixMilliseconds,
};

// "s", "ms", "iso8601", "unix", "unix_ms"; nothing for another name.
std::optional<TimeUnit> timeUnitNamed(std::string_view name);
constexpr const char *kTimeUnitNames = "s, ms, iso8601, unix or unix_ms";

// A plain decimal number (no hex, no inf or nan), leading and trailing
// blanks allowed; with decimalComma, a comma is the decimal point.
std::optional<double> readNumber(std::string_view text, bool decimalComma = false);

// "2024-05-01T12:00:00.25Z", "2024-05-01 12:00:00+02:00", no zone for UTC:
// Unix seconds.
std::optional<double> readIso8601(std::string_view text);

struct ReadTime {
    double seconds;
    bool absolute; // Unix seconds rather than seconds from some start
};

// A time cell in the unit given; nothing when it is not one.
std::optional<ReadTime> readTime(std::string_view text, TimeUnit unit, bool decimalComma);

// The unit a time column's name says, if it says one ("time_ms", "t (ms)").
TimeUnit unitOfColumnName(std::string_view name);

} // namespace standin

#endif

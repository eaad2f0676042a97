/*
 * Reads the telemetry that cameras write into subtitles: one table row for a block, timed by the
 * block's start. The text is cut into numbered lines, and the main loop takes a block at a time:
 * an optional counter line, the time codes, then body lines up to a blank one. The body, without
 * its markup, is searched for a date and for named numbers. Rows and column names are gathered
 * first and the table is filled afterwards, because blocks need not have the same names.
 */
#include "standin/telemetry/srt_reader.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/telemetry/time_text.h"

namespace standin {

namespace {

// The text is a view into the caller's buffer, so a Line is valid just as long as that buffer.
// Numbers count from 1, as in messages.
struct Line {
    std::string_view text;
    uint32_t number;
};

std::vector<Line> linesOf(std::string_view text)
{
    // Some editors put a UTF-8 byte order mark first. Left in place, it would be part of the first
    // line and spoil time codes standing there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<Line> lines;
    uint32_t number = 1;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Files with Windows line ends leave a carriage return here, which would keep a blank line
        // from counting as blank and so join two blocks.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back({line, number++});
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool isBlank(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// "00:01:02,345" (or with a point) in seconds.
std::optional<double> timeCode(std::string_view text)
{
    int h = 0, m = 0, s = 0, ms = 0;
    size_t at = 0;
    // Reads at most the given number of digits from at, moves at past them, and reports whether
    // there were any. The calls below share at, so their order is the order of the fields in the
    // text.
    const auto field = [&](int &out, size_t most) {
        size_t from = at;
        out = 0;
        while (at < text.size() && at - from < most && std::isdigit(static_cast<unsigned char>(text[at])))
            out = out * 10 + (text[at++] - '0');
        return at > from;
    };
    if (!field(h, 3) || at >= text.size() || text[at++] != ':' || !field(m, 2) ||
        at >= text.size() || text[at++] != ':' || !field(s, 2))
        return std::nullopt;
    if (at < text.size() && (text[at] == ',' || text[at] == '.')) {
        ++at;
        const size_t from = at;
        if (!field(ms, 3))
            return std::nullopt;
        // Scales a short fraction to milliseconds: ",5" reads as 5 from one digit and is
        // multiplied by 10 twice, giving 500.
        for (size_t k = at - from; k < 3; ++k)
            ms *= 10;
    }
    // Text left over makes the code invalid, and this also catches a fourth fraction digit.
    // Minutes and seconds stop at 59, while hours may have three digits.
    if (at != text.size() || m > 59 || s > 59)
        return std::nullopt;
    return h * 3600.0 + m * 60.0 + s + ms / 1000.0;
}

std::string lowered(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool nameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "1/500.0" or "12.3" or "33ms": the number its digits begin with, a
// fraction divided out; nothing when it does not begin with one.
std::optional<double> leadingNumber(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '.' || text[end] == '-' || text[end] == '+'))
        ++end;
    auto n = readNumber(text.substr(0, end));
    if (!n)
        return std::nullopt;
    if (end < text.size() && text[end] == '/') {
        size_t from = end + 1, stop = from;
        while (stop < text.size() && (std::isdigit(static_cast<unsigned char>(text[stop])) || text[stop] == '.'))
            ++stop;
        auto d = readNumber(text.substr(from, stop - from));
        // "1/500.0" gives 0.002. With a zero or unreadable divisor the number before the slash is
        // returned alone, so nothing is divided by zero.
        if (d && *d != 0)
            return *n / *d;
    }
    return n;
}

// The text with markup (<font ...>) taken out.
std::string withoutTags(std::string_view text)
{
    std::string out;
    bool inTag = false;
    for (char c : text) {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false;
        else if (!inTag)
            out += c;
    }
    return out;
}

// Three searches over the same text, in an order that matters: the GPS( and HOME( values are
// stored first, and the later name and value search does not replace them. The date is left as it
// was when none is found.
void readValues(const std::string &text, std::map<std::string, double> &values,
                std::optional<double> &date)
{
    // A date: 2024-05-01 12:00:00.123 or 2024.05.01 12:00:00
    for (size_t k = 0; k + 19 <= text.size(); ++k) {
        // Starts at the first digit of a word, so the tail of a longer number or name is not tried
        // as a date.
        if (!std::isdigit(static_cast<unsigned char>(text[k])) || (k > 0 && nameChar(text[k - 1])))
            continue;
        // 26 characters hold the 19 of "2024-05-01 12:00:00", a point and six digits of fraction.
        // It is a copy, so changing its points to dashes leaves the text alone for the searches
        // below.
        std::string candidate(text.substr(k, 26));
        if (candidate.size() >= 10 && candidate[4] == '.' && candidate[7] == '.')
            candidate[4] = candidate[7] = '-';
        size_t end = 19;
        while (end < candidate.size() && (candidate[end] == '.' || candidate[end] == ',' ||
                                          std::isdigit(static_cast<unsigned char>(candidate[end]))))
            ++end;
        if (auto t = readIso8601(candidate.substr(0, end))) {
            date = *t;
            break;
        }
    }
    // GPS(lon,lat,alt) and HOME(lon,lat)
    for (const auto &[key, names] : std::map<std::string, std::vector<std::string>>{
             {"GPS(", {"longitude", "latitude", "altitude"}},
             {"HOME(", {"home_longitude", "home_latitude", "home_altitude"}}}) {
        const size_t at = text.find(key);
        if (at == std::string::npos)
            continue;
        size_t from = at + key.size();
        const size_t close = text.find(')', from);
        // Names are matched by position, longitude first: GPS(12.5,41.9,80) gives longitude 12.5,
        // latitude 41.9 and altitude 80. The last value ends at the bracket, which moves from past
        // close, so a shorter list leaves the remaining names unset.
        for (size_t n = 0; n < names.size() && from < close; ++n) {
            size_t comma = std::min(text.find(',', from), close);
            if (auto v = readNumber(std::string_view(text).substr(from, comma - from)))
                values[names[n]] = *v;
            from = comma + 1;
        }
    }
    // name: value and name : value
    for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        // Works backwards from the colon, over spaces and then over the name. In "rel_alt: 1.5
        // abs_alt: 120.3" each colon finds its own name, without any separator between the pairs.
        size_t end = colon;
        while (end > 0 && text[end - 1] == ' ')
            --end;
        size_t begin = end;
        while (begin > 0 && nameChar(text[begin - 1]))
            --begin;
        if (begin == end || std::isdigit(static_cast<unsigned char>(text[begin])))
            continue; // a clock's 12:00 is not a name
        size_t value = colon + 1;
        while (value < text.size() && text[value] == ' ')
            ++value;
        if (auto v = leadingNumber(std::string_view(text).substr(value)))
            values.emplace(lowered(std::string_view(text).substr(begin, end - begin)), *v);
    }
}

} // namespace

TelemetryTable readSrtText(std::string_view text, const std::string &file)
{
    const std::vector<Line> lines = linesOf(text);
    struct Block {
        double time;
        uint32_t line;
        std::map<std::string, double> values;
    };
    std::vector<Block> blocks;
    std::vector<std::string> names;
    std::optional<double> epoch; // the absolute time of the clip's time 0
    size_t k = 0;
    while (k < lines.size()) {
        if (isBlank(lines[k].text)) {
            ++k;
            continue;
        }
        // The block's number, then its time codes.
        const Line &counter = lines[k];
        // The counter may be missing: a line that already has the arrow is taken as the time
        // codes, and k stays on it.
        if (counter.text.find("-->") == std::string_view::npos)
            ++k;
        if (k >= lines.size())
            throw HostError(placed(file, {counter.number, 1}, "a block without its time codes"));
        const Line &codes = lines[k];
        const size_t arrow = codes.text.find("-->");
        // Just the start time is used; what follows the arrow is not read.
        std::string_view start = codes.text.substr(0, arrow);
        while (!start.empty() && start.back() == ' ')
            start.remove_suffix(1);
        const auto t = arrow == std::string_view::npos ? std::nullopt : timeCode(start);
        if (!t)
            throw HostError(placed(file, {codes.number, 1},
                                   quote(std::string(codes.text)) +
                                       " is not a subtitle's time codes (00:00:01,000 --> "
                                       "00:00:02,000)"));
        std::string body;
        for (++k; k < lines.size() && !isBlank(lines[k].text); ++k)
            body += withoutTags(lines[k].text) + "\n";
        Block block{*t, codes.number, {}};
        std::optional<double> date;
        readValues(body, block.values, date);
        // The first dated block fixes the epoch: a date of 12:00:05 in a block that starts at 5
        // seconds puts time 0 at 12:00:00. This comes before the check for equal times, so a block
        // dropped there can still supply it.
        if (date && !epoch)
            epoch = *date - *t;
        if (!blocks.empty() && block.time < blocks.back().time)
            throw HostError(placed(file, {codes.number, 1},
                                   "time goes backwards: this block starts before the block on "
                                   "line " + std::to_string(blocks.back().line) +
                                       " (blocks go in rising time order)"));
        // The earlier of two blocks with the same start is kept. k is already past this block's
        // body, so the loop goes on with the next one.
        if (!blocks.empty() && block.time == blocks.back().time)
            continue;
        for (const auto &[name, value] : block.values)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        blocks.push_back(std::move(block));
    }
    if (blocks.empty())
        throw HostError(file + ": no subtitle blocks");
    TelemetryTable table;
    table.file = file;
    // Stays empty when no block had a readable date; the times are then known only relative to the
    // clip.
    table.startEpoch = epoch;
    for (const std::string &name : names)
        table.columns.push_back({name, {}, {}, {}});
    for (const Block &b : blocks) {
        table.time.push_back(b.time);
        for (TelemetryColumn &c : table.columns) {
            // A name this block lacks becomes NaN, which keeps the columns as long as the time
            // list.
            auto found = b.values.find(c.name);
            c.values.push_back(found == b.values.end() ? std::numeric_limits<double>::quiet_NaN()
                                                       : found->second);
        }
    }
    return table;
}

} // namespace standin

/*
 * Converts telemetry times to footage times and reads what that conversion needs. footageTime uses
 * the pairs of a time map when there are any, and offset and speed otherwise. readTimeMap builds
 * such pairs from text and enforces the rising order that footageTime's search and division rely
 * on.
 */
#include "standin/telemetry/time_sync.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "standin/core/host_error.h"
#include "standin/core/quote.h"
#include "standin/files/atomic_file.h"
#include "standin/telemetry/telemetry_table.h"
#include "standin/telemetry/time_text.h"

namespace standin {

double TimeSync::footageTime(double tau) const
{
    // The inverse of offset + t * speed: offset 10 and speed 2 put telemetry time 30 at footage
    // time 10.
    if (points.empty())
        return (tau - offset) / speed;
    // One pair has no slope, so it only shifts, at a rate of 1.
    if (points.size() == 1)
        return points[0].first + (tau - points[0].second);
    // The segment whose telemetry times hold tau, or the end one beyond.
    auto after = std::upper_bound(points.begin(), points.end(), tau,
                                  [](double t, const auto &p) { return t < p.second; });
    // Before the first pair the first segment is extended, and past the last pair the last one.
    // With pairs (0, 0) and (10, 20), time 30 finds no later pair, steps back to (10, 20) and
    // gives 30 * 10 / 20 = 15.
    if (after == points.begin())
        ++after;
    if (after == points.end())
        --after;
    const auto &a = *(after - 1), &b = *after;
    return a.first + (tau - a.second) * (b.first - a.first) / (b.second - a.second);
}

std::vector<std::pair<double, double>> readTimeMap(const std::filesystem::path &file)
{
    const std::string text = readWholeFile(file, "time map", size_t{16} << 20);
    const std::string name = file.string();
    std::vector<std::pair<double, double>> points;
    uint32_t line = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++line;
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view row(text.data() + start, end - start);
        // Kept because start moves on to the next line at once, while the columns in messages
        // count from this line's beginning.
        const size_t lineStart = start;
        start = end + 1;
        if (const size_t hash = row.find('#'); hash != std::string_view::npos)
            row = row.substr(0, hash);
        std::vector<std::pair<std::string_view, uint32_t>> fields;
        for (size_t k = 0; k < row.size();) {
            while (k < row.size() && (std::isspace(static_cast<unsigned char>(row[k])) || row[k] == ','))
                ++k;
            const size_t from = k;
            while (k < row.size() && !std::isspace(static_cast<unsigned char>(row[k])) && row[k] != ',')
                ++k;
            if (k > from)
                fields.emplace_back(row.substr(from, k - from),
                                    static_cast<uint32_t>(row.data() + from - text.data() - lineStart + 1));
        }
        if (fields.empty())
            continue;
        if (fields.size() != 2)
            throw HostError(placed(name, {line, fields[0].second},
                                   "a line holds two times, the footage's and the telemetry's"));
        double pair[2];
        for (int k = 0; k < 2; ++k) {
            const auto n = readNumber(fields[k].first);
            if (!n)
                throw HostError(placed(name, {line, fields[k].second},
                                       quote(std::string(fields[k].first)) + " is not a number of seconds"));
            pair[k] = *n;
        }
        // Equal times are refused too: two equal telemetry times would make footageTime divide by
        // 0. The message points at the footage time if that one fails, else at the telemetry time.
        if (!points.empty() && (pair[0] <= points.back().first || pair[1] <= points.back().second))
            throw HostError(placed(name, {line, fields[pair[0] <= points.back().first ? 0 : 1].second},
                                   "times go in rising order, both the footage's and the telemetry's"));
        points.emplace_back(pair[0], pair[1]);
    }
    if (points.empty())
        throw HostError(name + ": no pairs of times");
    return points;
}

double videoCreationTime(const std::filesystem::path &video, const std::string &tag)
{
    // A missing tag and one that cannot be read as a time end in the same error.
    if (!tag.empty())
        if (auto t = readIso8601(tag))
            return *t;
    throw HostError(video.string() + " has no creation_time for --sync creation-time (give "
                                     "--offset SECONDS instead)");
}

} // namespace standin

// Telemetry time put on the footage's time line: an offset and a rate
// (timelapse, timewarp), or a piecewise map of pairs for edited or
// variable-speed clips; and the creation time a video says it began at.
#ifndef STANDIN_TELEMETRY_TIME_SYNC_H
#define STANDIN_TELEMETRY_TIME_SYNC_H

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin {

struct TimeSync {
    // The footage at time t shows the telemetry of time offset + t * speed.
    double offset = 0;
    double speed = 1;
    // When given: pairs (footage time, telemetry time), both rising, linear
    // between them and along the first and last pair's slope beyond. It
    // takes the place of offset and speed.
    std::vector<std::pair<double, double>> points;

    // The footage time that shows telemetry time tau.
    double footageTime(double tau) const;
};

// A time map file: a footage time and a telemetry time a line, apart by
// blanks or a comma; # begins a comment. HostError "file:line:column:
// what" for a mistake, times that do not rise among them.
std::vector<std::pair<double, double>> readTimeMap(const std::filesystem::path &file);

// A video's creation_time tag as Unix seconds; HostError naming the video
// when the tag is missing or no ISO 8601 time.
double videoCreationTime(const std::filesystem::path &video, const std::string &tag);

} // namespace standin

#endif

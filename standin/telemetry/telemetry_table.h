// Telemetry as the readers leave it: one table per vehicle, a time in
// seconds for each row and numeric columns beside it.
#ifndef STANDIN_TELEMETRY_TELEMETRY_TABLE_H
#define STANDIN_TELEMETRY_TELEMETRY_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// Where a value stood in its file, for messages: "file:line:column".
struct TextPlace {
    uint32_t line = 0, column = 0; // from 1; 0 when unknown
};

struct TelemetryColumn {
    std::string name;
    std::vector<double> values; // NaN where a row has no value
    // The first value that is not a number, if any: the column cannot be
    // used as a number, and using it is an error that points here.
    std::optional<TextPlace> badPlace;
    std::string badText;
};

struct TelemetryTable {
    std::string file;    // as named on the command line, for messages
    std::string vehicle; // the id column's value, or empty
    // Seconds, rising. Readers leave Unix seconds when the log tells
    // absolute times (absolute set); once read, times count from startEpoch.
    std::vector<double> time;
    bool absolute = false;
    // The absolute time of time 0 (Unix seconds), when the log tells it.
    std::optional<double> startEpoch;
    std::vector<TelemetryColumn> columns;

    const TelemetryColumn *find(const std::string &name) const;
    std::vector<std::string> names() const;
    size_t rows() const { return time.size(); }
};

// "file:line:column: what" (line and column left out when unknown).
std::string placed(const std::string &file, TextPlace place, const std::string &what);

} // namespace standin

#endif

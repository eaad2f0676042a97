// Telemetry files read to tables, whatever their format: CSV and TSV, GPX,
// drone SRT, and through gpsbabel the rest (FIT, TCX, KML, ...). Several
// files give one table each (or one per id value); their times are put on
// one time line.
#ifndef STANDIN_TELEMETRY_TELEMETRY_SOURCE_H
#define STANDIN_TELEMETRY_TELEMETRY_SOURCE_H

#include <filesystem>
#include <string>
#include <vector>

#include "standin/telemetry/csv_reader.h"
#include "standin/telemetry/telemetry_table.h"

namespace standin {

struct SourceOptions {
    CsvOptions csv;
    // "csv", "tsv", "gpx", "srt", or a gpsbabel input format; empty: by
    // the file's extension.
    std::string format;
};

// The tables of one file, times as the file gives them. HostError
// "file:line:column: what" for a mistake.
std::vector<TelemetryTable> readTelemetryFile(const std::filesystem::path &file,
                                              const SourceOptions &options);

// Every file's tables, in order, on one time line: logs with absolute
// times count from the earliest first row among them, and keep that
// instant as their startEpoch; logs with times of their own keep them.
// Mixing the two kinds is an error.
std::vector<TelemetryTable> readTelemetryFiles(const std::vector<std::filesystem::path> &files,
                                               const SourceOptions &options);

} // namespace standin

#endif

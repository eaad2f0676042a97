/*
 * Reads telemetry files into tables and puts them on one time line. readTelemetryFile picks a
 * reader by the format named in the options, or else by the extension, with gpsbabel for what the
 * built-in readers do not take. readTelemetryFiles gathers the tables in file order, refuses a mix
 * of absolute and relative times, and shifts absolute ones to a shared start.
 */
#include "standin/telemetry/telemetry_source.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "standin/core/host_error.h"
#include "standin/core/memory_budget.h"
#include "standin/files/atomic_file.h"
#include "standin/telemetry/gpsbabel_reader.h"
#include "standin/telemetry/gpx_reader.h"
#include "standin/telemetry/srt_reader.h"

namespace standin {

namespace {

// "Flight.CSV" gives "csv", and a file without an extension gives an empty string.
std::string lowerExtension(const std::filesystem::path &file)
{
    std::string ext = file.extension().string();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext.empty() ? ext : ext.substr(1);
}

// A long log is a few hundred megabytes at most; its columns take about as
// much again as its text.
constexpr size_t kMostBytes = size_t{1} << 30;

std::string readText(const std::filesystem::path &file)
{
    // Twice the file's size is checked against the memory budget before reading, for the text and
    // its columns. When the size cannot be told, the check is skipped and the read goes ahead.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (!error)
        checkMemory(uint64_t{2} * size, "reading the telemetry " + file.string());
    return readWholeFile(file, "telemetry file", kMostBytes);
}

} // namespace

std::vector<TelemetryTable> readTelemetryFile(const std::filesystem::path &file,
                                              const SourceOptions &options)
{
    const std::string format = options.format.empty() ? lowerExtension(file) : options.format;
    const std::string name = file.string();
    if (format == "csv" || format == "tsv" || format == "txt") {
        CsvOptions csv = options.csv;
        if (format == "tsv" && !csv.separator)
            csv.separator = '\t';
        return readCsvText(readText(file), name, csv);
    }
    if (format == "gpx")
        return {readGpxText(readText(file), name)};
    if (format == "srt")
        return {readSrtText(readText(file), name)};
    // A named format goes to gpsbabel as it stands and must be tested before the lookup by
    // extension, which it overrides.
    if (!options.format.empty())
        return {readWithGpsbabel(file, options.format)};
    if (auto babel = gpsbabelFormatFor(file))
        return {readWithGpsbabel(file, *babel)};
    throw HostError(name + ": no telemetry format has the extension ." + format +
                    " (csv, tsv, gpx, srt, or one gpsbabel reads: fit, tcx, kml, igc, nmea; "
                    "format = \"...\" in the mapping's [source] names another)");
}

std::vector<TelemetryTable> readTelemetryFiles(const std::vector<std::filesystem::path> &files,
                                               const SourceOptions &options)
{
    std::vector<TelemetryTable> tables;
    for (const std::filesystem::path &file : files)
        for (TelemetryTable &t : readTelemetryFile(file, options))
            tables.push_back(std::move(t));
    const auto absolute = std::find_if(tables.begin(), tables.end(),
                                       [](const TelemetryTable &t) { return t.absolute; });
    const auto relative = std::find_if(tables.begin(), tables.end(),
                                       [](const TelemetryTable &t) { return !t.absolute; });
    if (absolute != tables.end() && relative != tables.end())
        throw HostError(relative->file + " counts its time from its own start, but " +
                        absolute->file + " tells dates and times: they share no time line");
    if (absolute == tables.end())
        return tables;
    // Times rise within a table, so its first row is its earliest; each table needs at least one
    // row here.
    double origin = absolute->time.front();
    for (const TelemetryTable &t : tables)
        origin = std::min(origin, t.time.front());
    // Logs starting at 1000 and 1010 come to start at 0 and 10, both with startEpoch 1000, which
    // keeps their distance.
    for (TelemetryTable &t : tables) {
        for (double &time : t.time)
            time -= origin;
        t.absolute = false;
        t.startEpoch = origin;
    }
    return tables;
}

} // namespace standin

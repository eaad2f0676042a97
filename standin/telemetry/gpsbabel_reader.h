// The formats gpsbabel reads (FIT, TCX, KML, IGC, NMEA, ...), through
// gpsbabel run as a child process that writes them out as GPX.
#ifndef STANDIN_TELEMETRY_GPSBABEL_READER_H
#define STANDIN_TELEMETRY_GPSBABEL_READER_H

#include <filesystem>
#include <optional>
#include <string>

#include "standin/telemetry/telemetry_table.h"

namespace standin {

// gpsbabel's input format for a file extension (".fit" is "garmin_fit"),
// or nothing for one it is not known to read.
std::optional<std::string> gpsbabelFormatFor(const std::filesystem::path &file);

// HostError when gpsbabel cannot be run or refuses the file.
TelemetryTable readWithGpsbabel(const std::filesystem::path &file, const std::string &format);

} // namespace standin

#endif

// GPX 1.0 and 1.1 tracks (and routes): every track point in file order,
// as the columns lat, lon, ele, and those of the common extensions that
// any point has (speed, course, hr, cad, atemp, power, ...), timed by
// each point's <time>.
#ifndef STANDIN_TELEMETRY_GPX_READER_H
#define STANDIN_TELEMETRY_GPX_READER_H

#include <string>
#include <string_view>

#include "standin/telemetry/telemetry_table.h"

namespace standin {

// HostError "file:line:column: what".
TelemetryTable readGpxText(std::string_view text, const std::string &file);

} // namespace standin

#endif

// The subtitle telemetry drones write beside a clip (.srt): one block per
// frame or per second, its time code on the clip's own time line, and in
// its text the camera's and the aircraft's values, in either of the two
// layouts seen:
//
//   [iso : 100] [shutter : 1/500.0] [latitude: 46.2301] [longitude: 7.3552]
//   [rel_alt: 12.300 abs_alt: 512.300]
//
//   GPS(7.3552,46.2301,17) BAROMETER:12.3  HOME(7.3550,46.2300)
//
// Each "name: number" (and "name : number", a fraction 1/500 included)
// becomes a column of that name, lowercased; GPS(lon,lat,alt) gives
// longitude, latitude and altitude, HOME(lon,lat) home_longitude and
// home_latitude. A date and time in a block (2024-05-01 12:00:00.123)
// gives the log's absolute time.
#ifndef STANDIN_TELEMETRY_SRT_READER_H
#define STANDIN_TELEMETRY_SRT_READER_H

#include <string>
#include <string_view>

#include "standin/telemetry/telemetry_table.h"

namespace standin {

// HostError "file:line:column: what".
TelemetryTable readSrtText(std::string_view text, const std::string &file);

} // namespace standin

#endif

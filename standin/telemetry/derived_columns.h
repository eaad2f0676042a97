// The columns a mapping may use beside the log's own, added to a table:
//
//   t                  the row's time, seconds
//   east, north, up    metres from the origin (the first fix, or the
//                      mapping's origin), when the log has a latitude and
//                      a longitude; up needs an altitude too
//   distance           metres along the track so far
//   ground_speed       metres a second over the ground, from successive
//                      positions
//   course             degrees clockwise from north, from successive positions
//   vertical_speed     metres a second, from up (or the altitude column)
//   acceleration       metres a second a second, from ground_speed (or a
//                      speed column)
//
// then the mapping's [rates] (a column's change a second) and [computed]
// expressions, in order, each able to use those before it. A name the log
// already has is left to the log.
#ifndef STANDIN_TELEMETRY_DERIVED_COLUMNS_H
#define STANDIN_TELEMETRY_DERIVED_COLUMNS_H

#include "standin/telemetry/mapping_file.h"
#include "standin/telemetry/telemetry_table.h"

namespace standin {

// origin: the local frame's latitude, longitude and altitude, shared by
// every table of a render so that their positions compare; set from the
// first table's first fix when the mapping gives none.
void addDerivedColumns(TelemetryTable &table, const Mapping &mapping,
                       std::optional<std::array<double, 3>> &origin);

// The change a second of each value, by central differences (one-sided at
// the ends and beside a missing value).
std::vector<double> ratePerSecond(const std::vector<double> &time, const std::vector<double> &values);

} // namespace standin

#endif

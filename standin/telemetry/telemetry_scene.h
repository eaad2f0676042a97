// Telemetry made into scene items keyed in seconds, as a mapping says:
// each row a key at the footage time that shows it, channels smoothed when
// asked, and the last value held across gaps in the log.
#ifndef STANDIN_TELEMETRY_TELEMETRY_SCENE_H
#define STANDIN_TELEMETRY_TELEMETRY_SCENE_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "standin/core/scene.h"
#include "standin/telemetry/mapping_file.h"
#include "standin/telemetry/telemetry_table.h"
#include "standin/telemetry/time_sync.h"

namespace standin {

// A gap longer than this holds the last value when neither the mapping
// nor the command line names one.
constexpr double kDefaultGapSeconds = 5;

struct TelemetryOptions {
    TimeSync sync;
    std::optional<double> smooth; // seconds; over the mapping's
    std::optional<double> gap;    // seconds; over the mapping's
};

struct TelemetryScene {
    std::vector<SceneItem> items; // keyed in seconds, in the mapping's order
    // Each log's absolute start, when it tells one (for --sync creation-time).
    std::optional<double> startEpoch;
    std::vector<std::string> warnings; // one line per log with gaps
};

// The tables as read from the files (readTelemetryFiles), the mapping's
// derived columns added. HostError for what the mapping asks of them that
// they lack.
TelemetryScene telemetryScene(std::vector<TelemetryTable> tables, const Mapping &mapping,
                              const TelemetryOptions &options);

// Reads the files and the mapping and makes the items; with the footage's
// start on the log's clock (Unix seconds, its creation time), the first
// log's own start is the footage's time 0.
TelemetryScene importTelemetry(const std::vector<std::filesystem::path> &files,
                               const std::filesystem::path &mappingFile, TelemetryOptions options,
                               std::optional<double> footageStartEpoch = std::nullopt);

// The items into a scene: the scene's own items of the same id are
// replaced, the others kept.
void mergeItems(Scene &scene, std::vector<SceneItem> items);

// A scene file of the items (hud-scene(5)), a key a line; "keys":
// "seconds" on the file when all are so keyed, else on each that is.
std::string telemetrySceneText(const std::vector<SceneItem> &items,
                               std::optional<double> fps = std::nullopt);

} // namespace standin

#endif

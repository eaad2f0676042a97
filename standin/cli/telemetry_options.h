// The telemetry options `hud render`, `hud studio` and `hud scene import`
// share: the logs, the mapping, and how their time meets the footage's.
#ifndef STANDIN_CLI_TELEMETRY_OPTIONS_H
#define STANDIN_CLI_TELEMETRY_OPTIONS_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "standin/core/scene.h"
#include "standin/telemetry/telemetry_scene.h"

namespace CLI {
class App;
}

namespace standin {

struct TelemetryArgs {
    std::vector<std::string> files;
    std::string map, offset, sync, speed, timeMap, smooth, gap;
};

struct TelemetryRequest {
    std::vector<std::filesystem::path> files;
    std::filesystem::path map;
    TelemetryOptions options;
    bool syncCreationTime = false;
};

// withFiles: --telemetry FILE (render, studio); scene import takes its
// files as arguments.
void addTelemetryOptions(CLI::App &command, TelemetryArgs &args, bool withFiles);

// Nothing when no telemetry is asked for; UsageError for options that do
// not fit together (a mapping without telemetry, --offset with --time-map).
std::optional<TelemetryRequest> telemetryRequest(const CLI::App &command, const TelemetryArgs &args);

// The items of the request, its warnings printed to standard error.
// footage: the video whose creation_time --sync creation-time reads.
std::vector<SceneItem> telemetryItems(const TelemetryRequest &request,
                                      const std::optional<std::filesystem::path> &footage);

} // namespace standin

#endif

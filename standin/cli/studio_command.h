// The `studio` subcommand of `hud`, and the hidden `studio-preview` that
// the studio starts as its preview worker.
#ifndef STANDIN_CLI_STUDIO_COMMAND_H
#define STANDIN_CLI_STUDIO_COMMAND_H

#include <string>

#include "standin/cli/telemetry_options.h"

namespace CLI {
class App;
}

namespace standin {

struct StudioArgs {
    std::string design, scene, in, frames, size, module;
    TelemetryArgs telemetry;
    std::string port;
    bool noOpen = false;
    bool force = false;
};

struct PreviewWorkerArgs {
    std::string module, scene, in, size, folder;
    double fps = 30;
    int start = 0;
};

// `hud studio FILE.hud [--scene FILE] [--in IMAGE|PATTERN] [--frames A-B]
// [--size WxH] [--port N] [--no-open] [--module PATH]`.
CLI::App *addStudioCommand(CLI::App &app, StudioArgs &args);
CLI::App *addPreviewWorkerCommand(CLI::App &app, PreviewWorkerArgs &args);

// UsageError for bad options, HostError for what goes wrong while running.
void runStudioCommand(CLI::App &studio, const StudioArgs &args);
void runPreviewWorkerCommand(CLI::App &worker, const PreviewWorkerArgs &args);

} // namespace standin

#endif

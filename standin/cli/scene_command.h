// `hud scene import`: telemetry through a mapping into a scene file.
#ifndef STANDIN_CLI_SCENE_COMMAND_H
#define STANDIN_CLI_SCENE_COMMAND_H

#include <string>

#include "standin/cli/telemetry_options.h"

namespace CLI {
class App;
}

namespace standin {

struct SceneArgs {
    TelemetryArgs telemetry;
    std::string out, in;
    bool quiet = false;
};

// Adds `scene` with its `import` subcommand; returns `import`.
CLI::App *addSceneCommand(CLI::App &app, SceneArgs &args);

void runSceneImport(CLI::App &import, const SceneArgs &args);

} // namespace standin

#endif

// The `edit` subcommand of `hud`: its options and how they become an edit.
#ifndef STANDIN_CLI_EDIT_COMMAND_H
#define STANDIN_CLI_EDIT_COMMAND_H

#include <string>

namespace CLI {
class App;
}

namespace standin {

struct EditArgs {
    std::string design, scene, script, module;
    bool dumpPanels = false;
    bool force = false;
};

// Adds `hud edit FILE.hud [--script FILE] [--scene FILE] [--dump-panels]
// [--module PATH]` to app, filling args when it is parsed.
CLI::App *addEditCommand(CLI::App &app, EditArgs &args);

// Runs the parsed command: UsageError without --script or --dump-panels,
// HostError for everything that goes wrong while editing.
void runEditCommand(CLI::App &edit, const EditArgs &args);

} // namespace standin

#endif

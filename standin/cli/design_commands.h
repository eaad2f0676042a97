// `hud show`, `hud set`, `hud new`: HUD design files through the module's
// own settings record and its stored form.
#ifndef STANDIN_CLI_DESIGN_COMMANDS_H
#define STANDIN_CLI_DESIGN_COMMANDS_H

#include <string>
#include <vector>

namespace standin {

// "name=value" lines, one per stored field, in the record's order, each
// followed by its explanation when `explain`. The blinker phases are never
// stored, so they are not shown. An empty path with `explain` shows the
// defaults. A file that is not a design is shown as load reads it, after a
// warning on standard error.
std::string showDesign(const std::string &path, bool explain = false);

// Applies every assignment, then writes the file back; UsageError for a bad
// assignment (the file is then left as it was). HostError for a file that
// is not a design, unless force.
void setDesign(const std::string &path, const std::vector<std::string> &assignments,
               bool force = false);

// Writes the default design, or with demo the built-in demo's (what
// examples/demo.hud holds); HostError if the file exists and !replace.
void newDesign(const std::string &path, bool replace, bool demo = false);

} // namespace standin

#endif

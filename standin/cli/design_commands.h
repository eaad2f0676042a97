// `hud show`, `hud set`, `hud new`: HUD design files through the module's
// own settings record and its stored form.
#ifndef STANDIN_CLI_DESIGN_COMMANDS_H
#define STANDIN_CLI_DESIGN_COMMANDS_H

#include <string>
#include <vector>

namespace standin {

// "name=value" lines, each followed by its explanation when `explain`. Each
// of `names` is a field (box[1].w, or box[i].w for the explanation alone) or
// the one design file: the fields named, else every stored field in the
// record's order, of that design, else of the defaults. The blinker phases
// are never stored, so they are not shown. A file that is not a design is
// shown as load reads it, after a warning on standard error. UsageError for
// a misspelled field or a second file.
std::string showDesign(const std::vector<std::string> &names, bool explain = false);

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

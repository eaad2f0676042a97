// hud-console --edit: the edit session of `hud edit` (the same code), with
// the panel dump and the outcome written to files in binary mode, so that
// the Windows build's files can be compared with the Linux build's.
#ifndef STANDIN_CONSOLE_CONSOLE_EDIT_H
#define STANDIN_CONSOLE_CONSOLE_EDIT_H

#include <optional>
#include <string>

namespace standin {

struct ConsoleEdit {
    std::string design, script;
    std::optional<std::string> scene, module;
    std::optional<std::string> dump; // every panel as it opens
    std::optional<std::string> log;  // the module's messages, then the outcome
};

// Plays the script; the design file is saved back as `hud edit` saves it.
// The dump and the log are written whatever the outcome. Returns the exit
// status: 0 when the script matched the panels, 1 (and the reason on
// standard error) when it did not or the edit failed.
int runConsoleEdit(const ConsoleEdit &edit);

} // namespace standin

#endif

// `hud --version`: the program's version, and what the module it would
// load says of itself (its file, interface version, servers and the
// description of a filter instance).
#ifndef STANDIN_CLI_VERSION_TEXT_H
#define STANDIN_CLI_VERSION_TEXT_H

#include <string>

namespace standin {

// Loads the module to ask it; a module that cannot be loaded is named with
// the reason, the version lines are printed all the same.
std::string versionText(const std::string &modulePath);

} // namespace standin

#endif

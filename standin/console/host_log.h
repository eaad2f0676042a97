// How hud-console writes a module's message into its log: one line, both
// texts quoted, so that the log of two builds compares byte for byte.
#ifndef STANDIN_CONSOLE_HOST_LOG_H
#define STANDIN_CONSOLE_HOST_LOG_H

#include <string>

#include "standin/core/module_host.h"
#include "standin/core/quote.h"

namespace standin {

inline std::string describeMessage(const char *kind, const HostMessage &m)
{
    return std::string("  ") + kind + " " + quote(m.first) + " " + quote(m.second) + "\n";
}

} // namespace standin

#endif

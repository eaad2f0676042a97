// The command line of `hud`: parses, runs one command, turns errors into
// one "hud: error: ..." line and the exit status (0 ok, 1 runtime error,
// 2 usage error).
#ifndef STANDIN_CLI_CLI_H
#define STANDIN_CLI_CLI_H

namespace standin {

int runCommandLine(int argc, char **argv);

} // namespace standin

#endif

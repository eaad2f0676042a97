/*
 * Runs one scripted edit session and records its outcome in the optional dump and log files. An
 * exception from the session is held as text until both are written, and then decides the exit
 * status.
 */
#include "standin/console/console_edit.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <sstream>
#include <vector>

#include "standin/console/host_log.h"
#include "standin/files/atomic_file.h"
#include "standin/panels/edit_session.h"

namespace standin {

int runConsoleEdit(const ConsoleEdit &edit)
{
    EditOptions options;
    options.design = edit.design;
    options.script = edit.script;
    options.scene = edit.scene;
    options.modulePath = edit.module;
    options.dumpPanels = edit.dump.has_value();
    std::vector<HostMessage> messages;
    // The list lives outside the try, so messages collected before a failure still reach the log.
    options.messages = &messages;

    std::ostringstream dump;
    bool wrote = false;
    std::optional<std::string> failure;
    try {
        wrote = runEdit(options, dump);
    } catch (const std::exception &e) {
        failure = e.what();
    }

    std::string log;
    for (const HostMessage &m : messages)
        log += describeMessage("error", m);
    // A failure outranks the other two outcomes; without one, wrote tells whether the session
    // saved the design.
    log += failure ? "failed: " + *failure + "\n" : wrote ? "wrote\n" : "not written\n";
    if (edit.dump)
        writeFileAtomically(*edit.dump, dump.str());
    if (edit.log)
        writeFileAtomically(*edit.log, log);
    if (failure) {
        std::fprintf(stderr, "hud-console: %s\n", failure->c_str());
        return 1;
    }
    return 0;
}

} // namespace standin

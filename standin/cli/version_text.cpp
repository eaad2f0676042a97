/*
 * Builds the version report by loading the module and appending a line for each thing learnt from
 * it. The text grows step by step, so when a HostError interrupts the loading, the lines gathered
 * so far stay and the reason follows them.
 */
#include "standin/cli/version_text.h"

#include <cstdio>

#include "standin/core/filter_instance.h"
#include "standin/core/host_error.h"
#include "standin/core/module_host.h"
#include "standin/core/quote.h"

namespace standin {

std::string versionText(const std::string &modulePath)
{
    std::string text = "hud " HUD_VERSION " (the Kelvra HUD stand-in host)\n";
    text += "module: " + modulePath + "\n";
    try {
        HostOptions options;
        options.modulePath = modulePath;
        Host host(options);
        const ModuleDescriptor &descriptor = host.module().descriptor();
        // The longest result is 0x, eight hex digits and the terminator: 11 characters of the 16.
        char sync[16];
        std::snprintf(sync, sizeof sync, "0x%08X", static_cast<unsigned>(descriptor.sysSync));
        text += "  interface version " + std::to_string(descriptor.sysVersion) +
                " (sync word " + sync + ")\n";
        // The server table has no count; an entry with a null className ends it.
        for (const ServerRecord *s = descriptor.serverDefs; s->className; ++s)
            text += "  server " + std::string(s->className) + " " + quote(s->name ? s->name : "") +
                    "\n";
        FilterInstance instance(host);
        text += "  description: " + instance.description() + "\n";
    } catch (const HostError &e) {
        text += "  not loaded: " + std::string(e.what()) + "\n";
    }
    return text;
}

} // namespace standin

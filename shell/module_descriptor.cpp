/* The one symbol the module exports. */
#include "host/lw_plugin.h"
#include "panels/main_panel.h"
#include "shell/filter_server.h"

static void *hudStartup(void)
{
    return reinterpret_cast<void *>(4); // any non-null token; never read back
}

// Startup allocates nothing, so there is nothing to release.
static void hudShutdown(void *) {}

// Both servers carry the same name and differ in their class. The descriptor holds no count, so
// the null row marks the end and new servers belong above it.
static ServerRecord hudServers[] = {
    {"ImageFilterHandler", HUD_SERVER_NAME, hudHandlerActivate},
    {"ImageFilterInterface", HUD_SERVER_NAME, hudInterfaceActivate},
    {nullptr, nullptr, nullptr},
};

extern "C" {
#if defined(_WIN32)
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
ModuleDescriptor _mod_descrip = {
    MODULE_SYNC_WORD, MODULE_INTERFACE_VERSION, MODULE_MACHINE_CODE,
    hudStartup, hudShutdown, hudServers,
};
}

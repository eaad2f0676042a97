// A stand-in plug-in module for the host's own tests. Its descriptor values
// come from compile definitions, so one source gives a good module and one
// with each fault the loader must report.
#include "host/lw_plugin.h"

#ifndef FAKE_SYNC
#define FAKE_SYNC MODULE_SYNC_WORD
#endif
#ifndef FAKE_VERSION
#define FAKE_VERSION MODULE_INTERFACE_VERSION
#endif
#ifndef FAKE_TOKEN
#define FAKE_TOKEN 1
#endif

// Looks up "Probe Service" and hands the answer back through local; the
// result is the version it was given, so a test sees both pass through.
static int32_t probeActivate(int32_t version, GlobalLookup *global, void *local, void *serverData)
{
    void **out = static_cast<void **>(local);
    out[0] = global("Probe Service", 0);
    out[1] = serverData;
    return version;
}

static void *fakeStartup(void)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(FAKE_TOKEN));
}

static void fakeShutdown(void *) {}

static ServerRecord fakeServers[] = {
    {"OtherClass", "other", nullptr},
    {"ProbeClass", "probe", probeActivate},
    {nullptr, nullptr, nullptr},
};

#ifndef FAKE_NO_DESCRIPTOR
extern "C" {
__attribute__((visibility("default"))) ModuleDescriptor _mod_descrip = {
    FAKE_SYNC, FAKE_VERSION, MODULE_MACHINE_CODE, fakeStartup, fakeShutdown, fakeServers,
};
}
#else
extern "C" {
__attribute__((visibility("default"))) ModuleDescriptor fakeUnnamed = {
    FAKE_SYNC, FAKE_VERSION, MODULE_MACHINE_CODE, fakeStartup, fakeShutdown, fakeServers,
};
}
#endif

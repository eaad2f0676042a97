#include "panels/main_panel.h"

#include "shell/module_state.h"

// Placeholder until the panels are built: reports the missing services.
extern "C" int32_t hudInterfaceActivate(int32_t, GlobalLookup *global, void *, void *)
{
    hudGlobal = global;
    hudMessages = static_cast<MessageFuncs *>(global("Info Messages", 0));
    if (!hudMessages)
        return 2;
    return 2;
}

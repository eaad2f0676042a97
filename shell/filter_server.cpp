/*
 * Connects the host's handler table to the HUD code. Activation stores the global lookup and two
 * services, then fills the table with the static functions here. An instance is one malloc'd
 * HudSettings, handed out as an opaque pointer that the later operations cast back. Load and save
 * pass it through a fixed-size text block.
 */
#include "shell/filter_server.h"

#include <stdlib.h>
#include <string.h>

#include "host/lw_abi_check.h"
#include "persist/settings_record.h"
#include "render/render_pass.h"
#include "shell/hud_settings.h"
#include "shell/module_state.h"

static void *hudCreate(void)
{
    // No error channel but the result: a failed allocation yields null.
    HudSettings *settings = static_cast<HudSettings *>(malloc(sizeof(HudSettings)));
    if (settings)
        hudSettingsDefaults(settings);
    return settings;
}

static void hudDestroy(void *instance)
{
    // Pairs with the malloc in hudCreate; free accepts the null that a failed create returned.
    free(instance);
}

static int32_t hudCopy(void *from, void *to)
{
    // The record holds no pointers, so a byte copy is complete; it includes blinkPhase, which is
    // never saved.
    memcpy(to, from, sizeof(HudSettings));
    return 0;
}

static int32_t hudLoad(void *instance, const LoadState *state)
{
    char block[HUD_RECORD_BYTES];
    // Gives defined content to any bytes that read leaves unwritten.
    memset(block, 0, sizeof block);
    state->read(state->context, block, HUD_RECORD_BYTES);
    hudReadRecord(static_cast<HudSettings *>(instance), block);
    return 0;
}

static int32_t hudSave(void *instance, const SaveState *state)
{
    char block[HUD_RECORD_BYTES];
    hudWriteRecord(static_cast<const HudSettings *>(instance), block);
    state->write(state->context, block, HUD_RECORD_BYTES);
    return 0;
}

static void hudProcessFrame(void *instance, const FrameAccess *access)
{
    hudProcess(static_cast<HudSettings *>(instance), access);
}

static int32_t hudFlags(void *)
{
    return 0;
}

static const char *hudDescription(void *)
{
    return HUD_DESCRIPTION;
}

extern "C" int32_t hudHandlerActivate(int32_t version, GlobalLookup *global, void *local,
                                      void *)
{
    hudGlobal = global;
    hudMessages = static_cast<MessageFuncs *>(global("Info Messages", 0));
    if (!hudMessages)
        return 2;
    hudItemInfo = static_cast<ItemInfo *>(global("LW Item Info", 0));
    if (!hudItemInfo)
        return 2;
    // Checked after the services, so a missing service yields 2 even when the version is wrong
    // too.
    if (version != MODULE_INTERFACE_VERSION)
        return 1;

    FilterHandler *table = static_cast<FilterHandler *>(local);
    // Reached only when every check passed; after a failure the table is untouched.
    table->create = hudCreate;
    table->destroy = hudDestroy;
    table->copy = hudCopy;
    table->load = hudLoad;
    table->save = hudSave;
    table->process = hudProcessFrame;
    table->flags = hudFlags;
    table->description = hudDescription;
    return 0;
}

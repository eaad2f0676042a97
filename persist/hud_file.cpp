#include "persist/hud_file.h"

#include <stdio.h>
#include <string.h>
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "panels/control_records.h"
#include "panels/main_panel.h"
#include "persist/settings_record.h"
#include "shell/module_state.h"

// Beside the target, so that the final rename never crosses a file system.
// A leftover of an interrupted save is simply replaced.
static const char tempSuffix[] = ".hudtmp";

static void saveFailed(void)
{
    hudMessages->error("Nope - Your save didn't work...", "(Because you clicked CANCEL? Gulp!)");
}

static void loadFailed(void)
{
    hudMessages->error("Nope - Load didn't work...", "(Because you clicked CANCEL? Hope so!)");
}

static bool replaceFile(const char *from, const char *to)
{
#if defined(_WIN32)
    // rename() refuses an existing target on Windows
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return rename(from, to) == 0;
#endif
}

/* A target that exists must be writable in place, as if it were opened for
 * writing; a missing one is created by the rename. */
static bool targetWritable(const char *name)
{
    FILE *existing = fopen(name, "rb");
    if (!existing)
        return true;
    fclose(existing);
    FILE *inPlace = fopen(name, "r+b");
    if (!inPlace)
        return false;
    fclose(inPlace);
    return true;
}

int32_t hudSaveEvent(Control *control, void *data)
{
    PanelContext *context = static_cast<PanelContext *>(data);
    char name[HUD_FILE_NAME_BYTES];
    hudGetString(control, name, HUD_FILE_NAME_BYTES);

    char block[HUD_RECORD_BYTES];
    hudWriteRecord(context->settings, block);

    // An empty name (the picker cancelled) would otherwise name the bare
    // temporary file.
    if (name[0] == '\0' || !targetWritable(name)) {
        saveFailed();
        return 0;
    }
    char temp[HUD_FILE_NAME_BYTES + sizeof tempSuffix];
    snprintf(temp, sizeof temp, "%s%s", name, tempSuffix);
    FILE *file = fopen(temp, "wb");
    if (!file) {
        saveFailed();
        return 0;
    }
    bool written = fwrite(block, 1, HUD_RECORD_BYTES, file) == HUD_RECORD_BYTES;
    bool closed = fclose(file) == 0;
    if (!written || !closed || !replaceFile(temp, name)) {
        remove(temp);
        saveFailed();
        return 0;
    }
    return 1;
}

int32_t hudLoadEvent(Control *control, void *data)
{
    PanelContext *context = static_cast<PanelContext *>(data);
    char name[HUD_FILE_NAME_BYTES];
    hudGetString(control, name, HUD_FILE_NAME_BYTES);

    FILE *file = fopen(name, "rb");
    if (!file) {
        loadFailed();
        return 0;
    }
    char block[HUD_RECORD_BYTES];
    memset(block, 0, sizeof block);
    size_t got = fread(block, 1, HUD_RECORD_BYTES, file);
    // A short file is fine (the rest reads as zero); a read error is not,
    // or a directory opened as a file would load as an empty design.
    bool failed = got < HUD_RECORD_BYTES && ferror(file);
    fclose(file);
    if (failed) {
        loadFailed();
        return 0;
    }
    hudReadRecord(context->settings, block);
    return 1;
}

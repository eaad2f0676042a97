/* The renderer's plug-in interface, as far as this module uses it.
 *
 * Everything here is a plain C record or a function-pointer table, so the
 * same declarations serve the module (which is handed these records) and
 * the stand-in host (which fills them in). Slots the module never calls are
 * kept as reserved pointers so that the slots it does call sit at their
 * fixed positions.
 *
 * Calls come one at a time on the host's thread. Pointers are 4 bytes on
 * the renderer's 32-bit Windows build; lw_abi_check.h pins the sizes and
 * offsets the two sides rely on.
 */
#ifndef HOST_LW_PLUGIN_H
#define HOST_LW_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A scene item as the host names it. The host hands out small nonzero
 * integers; 0 means "no item". Kept in a 32-bit field everywhere. */
typedef int32_t ItemId;

/* (service name, use mode 0) -> service record, or null when absent. */
typedef void *GlobalLookup(const char *serviceName, int32_t useMode);

/* (version, lookup, local, server data) -> 0 ok, 1 version unsupported,
 * 2 required service missing. "local" is the table to fill for a filter
 * server and the instance for an interface server. */
typedef int32_t ActivateFunc(int32_t version, GlobalLookup *global, void *local,
                             void *serverData);

typedef struct ServerRecord {
    const char *className;
    const char *name;
    ActivateFunc *activate;
} ServerRecord; /* the list ends with a record of three nulls */

typedef struct ModuleDescriptor {
    uint32_t sysSync;
    uint32_t sysVersion;
    uint32_t sysMachine;
    void *(*startup)(void);       /* -> non-null token */
    void (*shutdown)(void *token);
    ServerRecord *serverDefs;
} ModuleDescriptor;

enum {
    MODULE_SYNC_WORD = 0x04121994,
    MODULE_INTERFACE_VERSION = 2,
    MODULE_MACHINE_CODE = 0x300
};

/* "Info Messages". Only slot 1 is used by the module. */
typedef struct MessageFuncs {
    void (*info)(const char *line1, const char *line2);
    void (*error)(const char *line1, const char *line2);
} MessageFuncs;

enum { ITEM_TYPE_OBJECT = 0, ITEM_TYPE_LIGHT = 1, ITEM_TYPE_CAMERA = 2 };
enum { ITEM_PARAM_ROTATION = 5, ITEM_PARAM_SCALE = 6, ITEM_PARAM_WORLD_POSITION = 8 };

/* "LW Item Info". Slot 0 and slot 9 are used; 1..8 are reserved. */
typedef struct ItemInfo {
    ItemId (*firstItem)(int32_t itemType, ItemId parent);
    void (*reserved[8])(void);
    /* Fills out[3] for the item at the given time. Rotation is heading,
     * pitch, bank in radians; scale and position are X, Y, Z. */
    void (*itemParam)(ItemId item, int32_t code, double time, double out[3]);
} ItemInfo;

enum { FRAME_RED = 32, FRAME_GREEN = 33, FRAME_BLUE = 34, FRAME_ALPHA = 35 };

/* The process operation's view of one frame. The callbacks take no context:
 * the host knows which frame is being processed. */
typedef struct FrameAccess {
    int32_t width;
    int32_t height;
    int32_t frame;
    double time;
    /* (buffer code, row) -> start of that row, width bytes. */
    uint8_t *(*readLine)(int32_t bufferCode, int32_t row);
    void (*setRgb)(int32_t x, int32_t y, const uint8_t rgb[3]);
    void (*setAlpha)(int32_t x, int32_t y, uint8_t alpha);
} FrameAccess;

typedef struct SaveState {
    int32_t mode; /* never read by the module */
    void *context;
    void (*write)(void *context, const char *block, int32_t length);
} SaveState;

typedef struct LoadState {
    int32_t mode; /* never read by the module */
    void *context;
    int32_t (*read)(void *context, char *block, int32_t length);
} LoadState;

/* The instance operations a filter server's activation fills in, by slot. */
typedef struct FilterHandler {
    void *(*create)(void);
    void (*destroy)(void *instance);
    int32_t (*copy)(void *from, void *to);
    int32_t (*load)(void *instance, const LoadState *state);
    int32_t (*save)(void *instance, const SaveState *state);
    void (*process)(void *instance, const FrameAccess *access);
    int32_t (*flags)(void *instance);
    const char *(*description)(void *instance);
} FilterHandler;

#ifdef __cplusplus
}
#endif

#endif

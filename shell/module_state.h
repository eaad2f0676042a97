/* Module-wide host services, shared by both servers. Written only by the
 * two activations, read by the render pass, the live items, the HUD file
 * handlers and the item-list controls. */
#ifndef SHELL_MODULE_STATE_H
#define SHELL_MODULE_STATE_H

#include "host/lw_plugin.h"

extern GlobalLookup *hudGlobal;
extern MessageFuncs *hudMessages;
extern ItemInfo *hudItemInfo;

#endif

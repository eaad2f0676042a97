/* The filter server: its activation and the eight instance operations. */
#ifndef SHELL_FILTER_SERVER_H
#define SHELL_FILTER_SERVER_H

#include "host/lw_plugin.h"

/* Stores the lookup and the two services, checks the version, fills the
 * FilterHandler passed as local. 0 ok, 1 wrong version, 2 missing service;
 * services found before a failing step stay stored. */
extern "C" int32_t hudHandlerActivate(int32_t version, GlobalLookup *global, void *local,
                                      void *serverData);

#define HUD_DESCRIPTION "Kelvra HUD v2.5"
#define HUD_SERVER_NAME "Kelvra_HUDBETA"

#endif

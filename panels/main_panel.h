/* The interface server: the modal main settings panel of one instance. */
#ifndef PANELS_MAIN_PANEL_H
#define PANELS_MAIN_PANEL_H

#include "host/lw_panels.h"
#include "shell/hud_settings.h"

/* What every launcher handler of one opening of the main panel receives. */
struct PanelContext {
    PanelServices *services;
    Panel *mainPanel;
    HudSettings *settings;
};

/* local is the instance's HudSettings. 0 once the panel has been shown,
 * 2 when "Info Messages" or "LWPanelServices" is missing. */
extern "C" int32_t hudInterfaceActivate(int32_t version, GlobalLookup *global, void *local,
                                        void *serverData);

#endif

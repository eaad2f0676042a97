/* The interface server: the modal main settings panel of one instance. */
#ifndef PANELS_MAIN_PANEL_H
#define PANELS_MAIN_PANEL_H

#include "host/lw_panels.h"
#include "shell/hud_settings.h"

/* What every launcher handler of one opening of the main panel receives as
 * its user data. Lives from just before the main panel is created until just
 * after it is destroyed; handlers run only while the panel is open. */
struct PanelContext {
    PanelServices *services;
    Panel *mainPanel;
    HudSettings *settings;
};

/* local is the instance's HudSettings; version and server data are not
 * read. Shows the main panel and returns 0 whether it closed with OK or
 * Cancel; 2 when "Info Messages" (nothing shown) or "LWPanelServices" (a
 * message) is missing. Only OK writes the panel's own eight fields; the
 * launchers act on the record while the panel is open. */
extern "C" int32_t hudInterfaceActivate(int32_t version, GlobalLookup *global, void *local,
                                        void *serverData);

/* The launchers of "Static Items :" and "Animated Items :": each reads the
 * choice, shows that family's sub-panel, writes the family on OK and
 * redraws the main panel whatever the choice. They return 0. */
int32_t hudStaticItemsEvent(Control *control, void *context);
int32_t hudAnimatedItemsEvent(Control *control, void *context);

#endif
